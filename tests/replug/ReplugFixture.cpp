#include "tests/replug/ReplugFixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "link/qt/PortMap.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/uisupport/StoredLink.h"

namespace ordalis::test {

using simtest::RunUntil;

void PlugPuller::LogFrame(const std::string& prefix, const std::string&, const uint8_t* b, size_t n, uint8_t level) {
    if (prefix.find("Send") == std::string::npos || n < 4) return;
    const SentRequest r{level, b[3], n >= 6 ? uint16_t(b[4] | b[5] << 8) : uint16_t(0)};
    sent.push_back(r);
    if (pulled || !when || pid <= 0 || !when(r)) return;
    pulled = true;
    ::kill(pid, signalNumber);
    // A killed simulator leaves its link behind, naming a pseudo-terminal number that the
    // next one opened on this machine (another test's drive) gets: gone with the cable,
    // as a pulled adapter's device node is.
    if (signalNumber == SIGKILL) ::unlink(linkPath.c_str());
}

std::vector<uint16_t> PlugPuller::Ids(uint8_t level, uint8_t command, size_t from) const {
    std::vector<uint16_t> ids;
    for (size_t i = from; i < sent.size(); ++i)
        if (sent[i].level == level && sent[i].command == command) ids.push_back(sent[i].id);
    return ids;
}

double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

WakeUpCounter::WakeUpCounter() { QCoreApplication::instance()->installEventFilter(this); }

WakeUpCounter::~WakeUpCounter() { QCoreApplication::instance()->removeEventFilter(this); }

bool WakeUpCounter::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type t = event->type();
    const bool wakes = t == QEvent::Timer || t == QEvent::MetaCall || t == QEvent::SockAct ||
                       t == QEvent::SockClose || t == QEvent::UpdateRequest || t >= QEvent::User;
    // The tests' own polling tick (RunUntil) is no timer of the program.
    if (!wakes || receiver->objectName() == QLatin1String(simtest::kRunUntilTick)) return false;
    ++total_;
    ++byReceiver_[std::string(receiver->metaObject()->className()) + " " + receiver->objectName().toStdString() +
                  " (event " + std::to_string(int(t)) + ")"];
    return false;
}

std::string WakeUpCounter::Busiest() const {
    std::vector<std::pair<int, std::string>> counts;
    for (const auto& [name, n] : byReceiver_) counts.emplace_back(n, name);
    std::sort(counts.rbegin(), counts.rend());
    std::string text;
    for (size_t i = 0; i < counts.size() && i < 8; ++i) text += counts[i].second + ": " + std::to_string(counts[i].first) + "\n";
    return text;
}

// The program's fastest timers tick every 20 ms (the link's parser reset, the parameter
// writer's busy retry) and Qt's widget animations every 16 ms; the others (poll, progress,
// cursor blink, capture progress) are ten times slower or more. Eight timers ticking at
// 16 ms through the whole wait is far more than a program sitting still has, and yet a
// zero-interval timer or a self-queueing call, firing on every pass of the event loop,
// goes past it within milliseconds. A late Qt timer fires once, not once per interval
// missed, so a slow machine only gets fewer.
int WakeUpCounter::Allowed(qint64 elapsedMs) { return int((elapsedMs / kFastestTimerMs + 1) * kTimersAtOnce); }

void Replug::Start(std::vector<std::string> simArgs) {
    simArgs.insert(simArgs.end(), {"--log", dir.filePath(QStringLiteral("sim1.log")).toStdString()});
    sim = std::make_unique<testing::SimProcess>(std::move(simArgs));
    ASSERT_TRUE(sim->Start()) << sim->Output();
    const LinkRecord r = OneEntryLink(1, 115200, {1}, 0);
    QFile f(cfgPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[ports]\nCOM1=") + sim->LinkPath().c_str() + "\n[pset1]\nLastComMode=1\n[pset3]\nlinkinf=" +
            r.ToHex().c_str() + "\n");
    f.close();

    port = std::make_unique<QtSerialPort>(PortMap::FromIni(cfgPath));
    session = std::make_unique<Session>(*port, timers, prompt, 7u);
    session->link.SetFrameLog(&puller);
    drive = std::make_unique<DriveSession>(*session, timers, prompt);
    QObject::connect(drive.get(), &DriveSession::DriveReady, [this] { ++readies; });
    win = std::make_unique<MainWindow>(*session, *drive, prompt, cfgPath);
    prompt.onModal = [this](QDialog& d) {
        if (d.objectName() == QLatin1String("TForm9")) return HoldAndRetry(d);
        return otherModal ? otherModal(d) : int(QDialog::Rejected);
    };
    win->show();
}

void Replug::TearDown() {
    win.reset();
    drive.reset();
    session.reset();
    port.reset();
    if (sim) sim->Stop();
}

bool Replug::Connected() {
    // The tool bar is enabled once the progress window has closed after the read-back.
    return RunUntil([&] { return readies == 1 && drive->IsPolling() && Find(win.get(), "ToolBar1")->isEnabled(); },
                    std::chrono::seconds(30));
}

void Replug::PullAt(int signalNumber, std::function<bool(const SentRequest&)> when) {
    puller.pulled = false;
    puller.signalNumber = signalNumber;
    puller.pid = sim->Pid();
    puller.linkPath = sim->LinkPath();
    puller.when = std::move(when);
}

// The dialog stays up as long as a user takes to read it; meanwhile the program must
// sit still. Then the drive comes back on the same path and the user presses Retry.
// With realDialog the dialog's own modal loop runs (as the user sees it), otherwise a
// plain event loop stands in for it.
int Replug::HoldAndRetry(QDialog& dialog) {
    if (holding_) return QDialog::Rejected;  // a second dialog while the first waits: counted, not answered
    holding_ = true;
    const size_t sentBefore = puller.sent.size();
    auto wakeUps = std::make_unique<WakeUpCounter>();
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const auto measure = [&] {
        heldMs = wall.elapsed();
        heldCpuShare = (ProcessCpuSeconds() - cpuBefore) / (double(heldMs) / 1000.0);
        sentWhileHeld = int(puller.sent.size() - sentBefore);
        wakeUpsWhileHeld = wakeUps->Total();
        busiestWhileHeld = wakeUps->Busiest();
        wakeUps.reset();
    };
    int result = QDialog::Accepted;
    if (realDialog) {
        QTimer::singleShot(kHoldMs, &dialog, [&] {
            measure();
            PlugBackIn();
            dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        });
        result = dialog.exec();
    } else {
        QEventLoop loop;
        QTimer::singleShot(kHoldMs, &loop, &QEventLoop::quit);
        loop.exec();
        measure();
        PlugBackIn();
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    }
    holding_ = false;
    return result;
}

void Replug::PlugBackIn() {
    sim->WaitExit(std::chrono::seconds(10));
    std::vector<std::string> args = replugArgs;
    args.insert(args.end(), {"--log", dir.filePath(QStringLiteral("sim2.log")).toStdString()});
    sim->SetArgs(args);
    replugged = sim->Start();
    if (afterReplug) afterReplug();
}

bool Replug::ReconnectedAfterRetry(int readiesBefore) {
    return RunUntil([&] { return FailureDialogs() >= 1 && readies > readiesBefore && drive->IsPolling(); },
                    std::chrono::seconds(40));
}

std::string Replug::Story() {
    return "modals: " + prompt.modals.join(',').toStdString() + "\nmessages: " + prompt.messages.join('|').toStdString() +
           "\npulled: " + std::to_string(puller.pulled) + ", replugged: " + std::to_string(replugged) +
           ", read-backs: " + std::to_string(readies) + ", polling: " + std::to_string(drive->IsPolling()) + "\n" +
           "requests: " + Requests() + "\n" + sim->Output();
}

// "R:C55 P:C137 L:D0 ...", the last 60 requests sent.
std::string Replug::Requests() const {
    std::string text;
    for (size_t i = puller.sent.size() > 60 ? puller.sent.size() - 60 : 0; i < puller.sent.size(); ++i) {
        const SentRequest& r = puller.sent[i];
        text += std::string(1, "RPL"[r.level % 3]) + ":" + char(r.command) + std::to_string(r.id) + " ";
    }
    return text;
}

QString Replug::ReplugLog() const {
    QFile f(dir.filePath(QStringLiteral("sim2.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Replug::ExpectQuietWait(const char* scenario) {
    ASSERT_GE(heldMs, 0) << "the failure dialog never waited";
    std::printf("[ figures ] %s: CPU while the failure dialog waited %.1f %% of one core over %lld ms, "
                "%d wake-ups\n",
                scenario, heldCpuShare * 100.0, static_cast<long long>(heldMs), wakeUpsWhileHeld);
    RecordProperty("cpu_percent_while_waiting", int(heldCpuShare * 100.0 + 0.5));
    RecordProperty("wake_ups_while_waiting", wakeUpsWhileHeld);
    EXPECT_EQ(sentWhileHeld, 0) << "requests sent while the dialog waited\n" << Requests();
    EXPECT_LE(wakeUpsWhileHeld, WakeUpCounter::Allowed(heldMs)) << "busiest receivers:\n" << busiestWhileHeld;
}

void Replug::ShowActive(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

}  // namespace ordalis::test
