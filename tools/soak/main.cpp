// ordalis-soak: the real main window with the real session and serial port, connected
// through cfg.ini/[ports] to a drive (normally the simulator with injected faults), with
// the status monitor, the parameter window and the oscilloscope in continuous capture
// open for the whole run. Prompts are recorded, never shown. Each interval one line of
// figures; at the end the RSS growth, the totals and a verdict (exit 0 only when good).
//
//   ordalis-soak --link /tmp/x/ttyDRIVE [--minutes 60] [--interval 60] [--baseline 300]
//                [--max-growth-mib 64] [--address 1] [--baud 115200] [--model-wait 60]
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>

#include "app/MainWindow.h"
#include "core/CaptureSequence.h"
#include "core/CommLog.h"
#include "core/DriveSession.h"
#include "core/LinkRecord.h"
#include "core/Session.h"
#include "dialogs/CommLogWindow.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "scope/ScopeWindow.h"
#include "wizard/ConnectionFailureDialog.h"
#include "tools/soak/SoakCounters.h"

namespace ordalis::soak {
namespace {

// Command-line settings. Minutes, interval, baseline and growth are parsed as doubles, so
// fractional values such as --minutes 0.5 are accepted.
struct Options {
    QString link;
    double minutes = 60;
    double intervalSeconds = 60;
    double baselineSeconds = 300;
    double maxGrowthMiB = 8;
    int address = 1;
    int baud = 115200;
    int modelWaitSeconds = 60;
};

// Flushes after every line so each interval's figures appear as soon as they are taken, even when
// stdout is a pipe and would otherwise be block-buffered.
void Print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Index 0 is the program name, so the scan starts at 1. Every flag takes exactly one value. An
// unknown flag, a missing value or a number that does not parse rejects the whole command line.
bool ParseOptions(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // A flag given last with nothing after it fails here rather than reading past the end.
        if (i + 1 >= args.size()) return false;
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--link")) o.link = v;
        else if (a == QLatin1String("--minutes")) o.minutes = v.toDouble(&ok);
        else if (a == QLatin1String("--interval")) o.intervalSeconds = v.toDouble(&ok);
        else if (a == QLatin1String("--baseline")) o.baselineSeconds = v.toDouble(&ok);
        else if (a == QLatin1String("--max-growth-mib")) o.maxGrowthMiB = v.toDouble(&ok);
        else if (a == QLatin1String("--address")) o.address = v.toInt(&ok);
        else if (a == QLatin1String("--baud")) o.baud = v.toInt(&ok);
        else if (a == QLatin1String("--model-wait")) o.modelWaitSeconds = v.toInt(&ok);
        else return false;
        if (!ok) return false;
    }
    // Only the link, a positive run length and interval, and an address that fits the uint8_t
    // stored in the link record are checked.
    return !o.link.isEmpty() && o.minutes > 0 && o.intervalSeconds > 0 && o.address >= 0 && o.address <= 255;
}

// cfg.ini: COM1 mapped to the link, and a stored link to one drive on COM1 that the
// main window reconnects at start.
bool WriteSettings(const QString& path, const Options& o) {
    // One entry, selected along with its first address, on port 1. Port 1 is the COM1 that the
    // [ports] line below maps to the --link path.
    LinkRecord r;
    r.SetEntryCount(1);
    r.SetSelectedEntry(0);
    r.SetSelectedAddressIndex(0);
    r.SetPort(0, 1);
    r.SetBaud(0, o.baud);
    r.SetAddressCount(0, 1);
    r.SetAddress(0, 0, static_cast<uint8_t>(o.address));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("[ports]\nCOM1=" + o.link.toUtf8() + "\n[pset1]\nLastComMode=1\n[pset3]\nlinkinf=" +
            QByteArray::fromStdString(r.ToHex()) + "\n");
    // The flush result is the success value; the file closes when f goes out of scope.
    return f.flush();
}

// Runs the event loop until pred holds or deadlineMs passes. Each pass blocks for up to 50 ms
// waiting for events, so the serial port and timers keep the session moving without a busy spin.
// Pred is tested before the deadline, so a condition met at expiry still counts.
template <typename Pred>
bool WaitUntil(Pred pred, int deadlineMs) {
    QDeadlineTimer deadline(deadlineMs);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Names a capture's end for the per-reason counts and the early-end lines. "?" covers any value
// outside the listed cases.
const char* EndName(CaptureEnd why) {
    switch (why) {
        case CaptureEnd::Single: return "single";
        case CaptureEnd::Stopped: return "stopped";
        case CaptureEnd::BadAnswer: return "bad answer";
        case CaptureEnd::NoAnswer: return "no answer";
        case CaptureEnd::Replaced: return "replaced";
        case CaptureEnd::Refused: return "refused";
        case CaptureEnd::OutOfStep: return "out of step";
        case CaptureEnd::FileLoad: return "file load";
        case CaptureEnd::Dropped: return "dropped";
        case CaptureEnd::Closed: return "window closed";
    }
    return "?";
}

// Exit codes: 0 for a pass, 1 for a failed verdict, 2 when the run could not be set up.
int Run(const Options& o) {
    // The directory and cfg.ini are removed when dir goes out of scope at the end of Run.
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("cfg.ini"));
    if (!dir.isValid() || !WriteSettings(cfg, o)) {
        Print(QStringLiteral("cannot write %1").arg(cfg));
        return 2;
    }
    // The port map is read from cfg.ini, so COM1 resolves to the --link path.
    QtSerialPort port(PortMap::FromIni(cfg));
    QtTimerFactory timers;
    RecordingPrompt prompt;
    Session state(port, timers, prompt, 0x50A4u);
    DriveSession drive(state, timers, prompt);
    MainWindow window(state, drive, prompt, cfg);
    // RecordingPrompt compares each modal dialog against this pointer to count failure dialogs
    // apart from other prompts.
    prompt.failureDialog = window.failureDialog();
    // Frames are counted here and then passed on to the communication log window's own log.
    CountingFrameLog frames(CommLogOf(window.dialogs().CommLog));
    state.link.SetFrameLog(&frames);
    // Declared after frames, so it is destroyed first. That unsets the link's frame log before
    // frames goes away, and the link never keeps a pointer to a destroyed log.
    struct LogDetach {
        DriveLink& link;
        ~LogDetach() { link.SetFrameLog(nullptr); }
    } detach{state.link};

    // Started before the window is shown, so the connect time includes the main window's start-up
    // reconnect from the stored link.
    QElapsedTimer clock;
    clock.start();
    window.show();
    if (!WaitUntil([&] { return drive.CurrentState() == LinkState::Ready && drive.IsPolling(); },
                   o.modelWaitSeconds * 1000)) {
        Print(QStringLiteral("no drive read back and polled within %1 s; messages: %2")
                  .arg(o.modelWaitSeconds)
                  .arg(prompt.messages.join(QStringLiteral(" | "))));
        return 2;
    }
    Print(QStringLiteral("connected to %1 after %2 s")
              .arg(QString::fromStdString(state.mirror.ModelName()))
              .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));

    DialogWindows& w = window.dialogs();
    // These three windows stay open for the whole run.
    for (QWidget* shown : {w.StatusMonitor, w.ParameterSetting, w.Scope}) shown->show();
    // qobject_cast yields null when the Scope widget is not a ScopeWindow; the run then stops with
    // code 2.
    auto* scope = qobject_cast<ScopeWindow*>(w.Scope);
    if (!scope) {
        Print(QStringLiteral("the oscilloscope window is not built"));
        return 2;
    }
    CaptureSequence& capture = scope->Capture();
    uint64_t captures = 0;
    std::map<QString, int> aborts;
    // The window's own picture handler is kept and chained, so pictures are still drawn while
    // completed captures are counted.
    auto drawn = capture.OnPicture;
    capture.OnPicture = [&](const CaptureResult& r) {
        ++captures;
        if (drawn) drawn(r);
    };
    auto* single = scope->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* startButton = scope->findChild<QPushButton*>(QStringLiteral("Button10"));
    // Both the check box and the sequence are set to continuous capture.
    single->setChecked(false);
    capture.SetSingle(false);
    // Set once the run is ending, so a pending restart no longer presses Start.
    bool ending = false;
    // A capture ended by the link (an answer lost beyond the retries, a refused request)
    // is counted and started again, as a user would press Start once more.
    QTimer restart;
    restart.setSingleShot(true);
    restart.setInterval(1000);
    QObject::connect(&restart, &QTimer::timeout, [&] {
        // Does nothing after the end of the run or while a capture is already in progress.
        if (ending || capture.Phase() != CapturePhase::Idle) return;
        startButton->click();
        // If the click left the sequence Idle, the start did not take, and it is tried again a
        // second later.
        if (capture.Phase() == CapturePhase::Idle) restart.start();
    });
    auto ended = capture.OnEnded;
    capture.OnEnded = [&](CaptureEnd why) {
        if (ended) ended(why);
        // Single and Stopped are normal ends; every other reason is counted by name, in a map that
        // orders the summary alphabetically.
        if (why == CaptureEnd::Single || why == CaptureEnd::Stopped) return;
        ++aborts[QString::fromLatin1(EndName(why))];
        // When it happened, to set beside the simulator's log and the machine's load.
        Print(QStringLiteral("%1 s: capture ended early (%2)")
                  .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
                  .arg(QString::fromLatin1(EndName(why))));
        restart.start();
    };
    // The first Start is held back for up to 20 s until the recorder's capacity is known.
    if (!WaitUntil([&] { return state.trace.MaxSamples > 0; }, 20000)) {
        Print(QStringLiteral("the recorder's capacity was never read"));
        return 2;
    }
    // The first start goes through the same timer as restarts, so a start that does not take is
    // retried every second.
    restart.start(0);

    std::vector<Sample> samples;
    // Polls are answered frames on the poll queue; the verdict treats no rise between the last two
    // samples as a stalled poll.
    auto take = [&] {
        Sample s;
        s.seconds = double(clock.elapsed()) / 1000.0;
        s.rssKiB = ResidentKiB();
        s.cpuSeconds = CpuSeconds();
        s.captures = captures;
        s.polls = frames.answered[PollQueue];
        s.unanswered = frames.Unanswered();
        s.dialogs = prompt.failures;
        samples.push_back(s);
        Print(FormatLine(s));
    };
    // An opening sample at connect time, so samples is never empty when it is judged.
    take();
    QTimer tick;
    // Seconds to milliseconds, e.g. 60 → 60000.
    tick.setInterval(static_cast<int>(o.intervalSeconds * 1000));
    QObject::connect(&tick, &QTimer::timeout, take);
    tick.start();
    // After the run length (60 minutes → 3 600 000 ms), the tick is stopped and a final sample
    // taken. Ending is set before the loop quits.
    QTimer::singleShot(static_cast<int>(o.minutes * 60000), [&] {
        tick.stop();
        take();
        ending = true;
        QCoreApplication::quit();
    });
    QApplication::exec();
    // Runs after the loop has returned; ending is already set, so no restart follows.
    capture.Stop();

    Limits limits;
    // The baseline is capped at half the run (minutes × 30 s). A 5-minute run with --baseline 300
    // measures growth from 150 s, so samples after the baseline exist.
    limits.baselineSeconds = std::min(o.baselineSeconds, o.minutes * 30);
    // MiB to KiB, e.g. 8 → 8192.
    limits.maxGrowthKiB = static_cast<long>(o.maxGrowthMiB * 1024);
    const Verdict v = Judge(samples, prompt.failures, UnexpectedMessages(prompt.messages), limits);
    const Sample& last = samples.back();
    Print(QStringLiteral("---"));
    Print(QStringLiteral("rss at %1 s: %2 MiB, at the end (%3 s): %4 MiB, growth %5 MiB/hour")
              .arg(v.baselineSeconds, 0, 'f', 0)
              .arg(double(v.baselineKiB) / 1024.0, 0, 'f', 1)
              .arg(last.seconds, 0, 'f', 0)
              .arg(double(last.rssKiB) / 1024.0, 0, 'f', 1)
              .arg(v.growthKiBPerHour / 1024.0, 0, 'f', 2));
    // CPU share of one core: 61.3 s over 600 s gives 10.2 %. A zero-length run prints 0.
    Print(QStringLiteral("cpu %1 s over %2 s (%3 %)")
              .arg(last.cpuSeconds, 0, 'f', 1)
              .arg(last.seconds, 0, 'f', 0)
              .arg(last.seconds > 0 ? 100.0 * last.cpuSeconds / last.seconds : 0.0, 0, 'f', 1));
    Print(QStringLiteral("frames sent run/poll/lev2 %1/%2/%3, answered %4/%5/%6, unanswered %7")
              .arg(frames.sent[0]).arg(frames.sent[1]).arg(frames.sent[2])
              .arg(frames.answered[0]).arg(frames.answered[1]).arg(frames.answered[2])
              .arg(frames.Unanswered()));
    QStringList abortText;
    for (const auto& [why, n] : aborts) abortText << QStringLiteral("%1 %2").arg(why).arg(n);
    Print(QStringLiteral("captures completed %1, ended early: %2")
              .arg(captures)
              .arg(abortText.isEmpty() ? QStringLiteral("none") : abortText.join(QStringLiteral(", "))));
    Print(QStringLiteral("failure dialogs %1, other messages %2%3")
              .arg(prompt.failures)
              .arg(prompt.messages.size())
              .arg(prompt.messages.isEmpty() ? QString() : QStringLiteral(": ") + prompt.messages.join(QStringLiteral(" | "))));
    // The process exit code follows the verdict.
    Print(v.ok ? QStringLiteral("verdict: PASS") : QStringLiteral("verdict: FAIL (%1)").arg(v.reasons.join(QStringLiteral("; "))));
    return v.ok ? 0 : 1;
}

}  // namespace
}  // namespace ordalis::soak

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Only the end-of-run timer quits the loop; closing a window does not.
    QApplication::setQuitOnLastWindowClosed(false);
    ordalis::soak::Options o;
    if (!ordalis::soak::ParseOptions(QCoreApplication::arguments(), o)) {
        std::fputs("usage: ordalis-soak --link PATH [--minutes N] [--interval S] [--baseline S] [--max-growth-mib N]\n"
                   "                    [--address A] [--baud B] [--model-wait S]\n",
                   stderr);
        return 2;
    }
    return ordalis::soak::Run(o);
}
