#pragma once
// The program (main window, session, windows, real serial port and timers) connected to
// the drive simulator over a pseudo-terminal, with a way to pull the plug at a chosen
// request and to plug a drive back in on the same link path while the failure dialog
// waits. The recorded failure dialog holds the answer for a while, as a user reading it
// would, counts what the program sends and what wakes it meanwhile (and measures its CPU
// time, printed only), starts the simulator again and presses Retry.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "link/FrameLog.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "tests/simsupport/SimProcess.h"
#include "tests/uisupport/RecordingUiPrompt.h"

namespace ordalis::test {

// One request as the link sent it.
struct SentRequest {
    uint8_t level;  // RunQueue, PollQueue, Lev2Queue
    uint8_t command;
    uint16_t id;
};

// Records the requests and sends the simulator a signal at the first request `when`
// accepts (the cable pulled while that request is on its way).
class PlugPuller : public FrameLog {
public:
    std::vector<SentRequest> sent;
    std::function<bool(const SentRequest&)> when;
    int signalNumber = 0;
    pid_t pid = -1;
    std::string linkPath;  // removed with a SIGKILL
    bool pulled = false;

    void LogFrame(const std::string& prefix, const std::string&, const uint8_t* b, size_t n, uint8_t level) override;
    // Sent requests of one level and command from index `from` on.
    std::vector<uint16_t> Ids(uint8_t level, uint8_t command, size_t from = 0) const;
};

// CPU time (user + system) this process has used, in seconds.
double ProcessCpuSeconds();

// Counts, while installed on the application, the events that wake the main thread up on
// their own: timer events, queued calls, socket notifications, repaint requests and
// custom posted events. A program that sits still gets a few of them a second from its
// timers; one that spins (a zero-interval timer, a call that queues itself again, a
// repaint that asks for the next) gets one on every pass of the event loop.
class WakeUpCounter : public QObject {
public:
    WakeUpCounter();
    ~WakeUpCounter() override;
    int Total() const { return total_; }
    // "QTimer TForm9.Timer 12, ..." the most frequent receivers, for a failed check.
    std::string Busiest() const;
    // The most wake-ups a program whose fastest timer ticks every kFastestTimerMs can
    // have in `elapsedMs`: see the definition.
    static int Allowed(qint64 elapsedMs);
    static constexpr int kFastestTimerMs = 16;
    static constexpr int kTimersAtOnce = 8;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    int total_ = 0;
    std::map<std::string, int> byReceiver_;
};

class Replug : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cfgPath = dir.filePath(QStringLiteral("cfg.ini"));
    std::unique_ptr<testing::SimProcess> sim;
    std::unique_ptr<QtSerialPort> port;
    QtTimerFactory timers;
    RecordingUiPrompt prompt;
    std::unique_ptr<Session> session;
    std::unique_ptr<DriveSession> drive;
    std::unique_ptr<MainWindow> win;
    PlugPuller puller;
    int readies = 0;  // completed read-backs (DriveReady)

    // What the failure dialog saw while it waited.
    static constexpr int kHoldMs = 3000;
    double heldCpuShare = -1;     // CPU seconds per wall second while the dialog waited
    qint64 heldMs = -1;           // how long it waited
    int sentWhileHeld = -1;       // requests the link sent meanwhile
    int wakeUpsWhileHeld = -1;    // WakeUpCounter's count meanwhile
    std::string busiestWhileHeld;
    bool replugged = false;       // the simulator was running again when Retry was pressed
    std::vector<std::string> replugArgs;  // the drive plugged back in
    std::function<int(QDialog&)> otherModal;  // answers the other modal dialogs (file dialogs)
    bool realDialog = false;      // the failure dialog runs its own modal loop
    std::function<void()> afterReplug;  // runs once the simulator is back, before Retry

    // Starts the simulator (its frame log in sim1.log) and the program, which reconnects
    // to address 1 on COM1 at 115200 baud from its stored link.
    void Start(std::vector<std::string> simArgs);
    void TearDown() override;
    // The program's first connection has completed its read-back and polls.
    bool Connected();
    // The simulator dies by `signalNumber` at the first request `when` accepts.
    void PullAt(int signalNumber, std::function<bool(const SentRequest&)> when);
    // After the failure dialog: the drive (args, frame log in sim2.log) is plugged back
    // in and Retry pressed; true once the read-back has completed again.
    bool ReconnectedAfterRetry(int readiesBefore);
    int FailureDialogs() const { return int(prompt.modals.count(QStringLiteral("TForm9"))); }
    // What went on, for a failed check: dialogs, messages, the plug, the simulator.
    std::string Story();
    std::string Requests() const;
    // The simulator's frame log of the run after the replug.
    QString ReplugLog() const;
    // Checks that the program sat still while the dialog waited: nothing sent, and no more
    // wake-ups than its timers allow. Prints the figures (the CPU share as a measurement).
    void ExpectQuietWait(const char* scenario);

    template <typename T = QWidget>
    T* Find(QObject* parent, const char* name) const {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    // Shows a window of the main window and makes it the active one.
    static void ShowActive(QWidget* w);

private:
    int HoldAndRetry(QDialog& dialog);
    void PlugBackIn();
    bool holding_ = false;
};

}  // namespace ordalis::test
