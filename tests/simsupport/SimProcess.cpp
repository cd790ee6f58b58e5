/*
 * Runs the simulator binary as a child process in a fresh temporary directory and gathers its
 * standard output and error through one pipe into a single growing text. Start forks the child and
 * waits for a line reading ready. Drain pulls whatever the pipe holds, and Reap records the
 * child's end. WaitExit, Kill and Stop build on these to end the child within a deadline. A pid or
 * pipe descriptor of -1 means none, and the destructor stops the child, closes the pipe and
 * removes the directory.
 */
#include "tests/simsupport/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace ordalis::testing {

namespace {
using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point until)
{
    // Clamped at zero because poll waits forever on a negative timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}
}  // namespace

std::string SimProcess::BinaryPath() { return ORDALIS_SIM_PATH; }

SimProcess::SimProcess(std::vector<std::string> args) : args_(std::move(args))
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ordalis-sim.XXXXXX").string();
    // If mkdtemp fails, dir_ stays empty and every Start returns false.
    if (::mkdtemp(pattern.data())) dir_ = pattern;
    linkPath_ = dir_ + "/ttyDRIVE";
}

SimProcess::~SimProcess()
{
    if (pid_ > 0) Stop();
    if (outFd_ >= 0) ::close(outFd_);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool SimProcess::Start(std::chrono::milliseconds deadline)
{
    if (dir_.empty() || pid_ > 0) return false;
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of other programs; the dup2 copies in the child lack the flag,
    // so its stdout and stderr survive execv.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    // A restart: the earlier run's output stays readable, its "ready" does not count.
    if (outFd_ >= 0) {
        Drain(0);
        ::close(outFd_);
        outFd_ = -1;
    }
    if (!output_.empty() && output_.back() != '\n') output_ += '\n';
    // Marks where this run's output begins, so a ready line from an earlier run is not counted.
    const size_t from = output_.size();
    std::vector<std::string> argv = {BinaryPath(), "--link", linkPath_};
    argv.insert(argv.end(), args_.begin(), args_.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The write end is closed in the parent just above, so read sees end of file once the child
    // exits.
    outFd_ = pipeFds[0];
    ::fcntl(outFd_, F_SETFL, O_NONBLOCK);

    const auto until = Clock::now() + deadline;
    // Only a whole line counts: either right at from, where a newline was ensured before it, or
    // after a newline within this run.
    while (output_.find("ready\n", from) != from && output_.find("\nready\n", from) == std::string::npos) {
        // A child that exits before ready, including one whose execv failed with code 127, ends
        // the wait with false.
        if (Reap(false, nullptr)) return false;
        if (Clock::now() >= until) return false;
        Drain(std::min(MsLeft(until), 100));
    }
    return true;
}

void SimProcess::Drain(int timeoutMs)
{
    if (outFd_ < 0) return;
    pollfd p{outFd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(outFd_, buf, sizeof buf);
        // Zero is end of file and closes the pipe; -1 with nothing left to read ends this drain
        // and keeps the pipe open.
        if (n <= 0) {
            if (n == 0) {
                ::close(outFd_);
                outFd_ = -1;
            }
            return;
        }
        output_.append(buf, static_cast<size_t>(n));
    }
}

std::string SimProcess::Output()
{
    Drain(0);
    return output_;
}

bool SimProcess::Reap(bool block, int* status)
{
    if (pid_ <= 0) return true;
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, block ? 0 : WNOHANG);
    if (r != pid_) return false;
    pid_ = -1;
    Drain(0);
    // A child ended by a signal reports -1.
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
}

bool SimProcess::WaitExit(std::chrono::milliseconds deadline, int* status)
{
    const auto until = Clock::now() + deadline;
    while (!Reap(false, status)) {
        if (Clock::now() >= until) return false;
        Drain(std::min(MsLeft(until), 20));
        // With the pipe closed, Drain returns at once, so this sleep keeps the loop from spinning.
        if (outFd_ < 0) ::usleep(5000);  // output closed: the process is on its way out
    }
    return true;
}

bool SimProcess::Kill(int signalNumber, std::chrono::milliseconds deadline)
{
    if (pid_ <= 0 || ::kill(pid_, signalNumber) != 0) return false;
    const bool ended = WaitExit(deadline);
    // A simulator that could not clean up leaves its link naming a pseudo-terminal number
    // that the next one opened on this machine gets.
    if (ended && signalNumber == SIGKILL) ::unlink(linkPath_.c_str());
    return ended;
}

int SimProcess::Stop(std::chrono::milliseconds deadline)
{
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGTERM);
    int status = -1;
    if (WaitExit(deadline, &status)) return status;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait returns.
    Reap(true, nullptr);
    return -1;
}

}  // namespace ordalis::testing
