// The drive's cable pulled (the simulator killed, terminated or unplugged by itself) in
// the middle of the read-back, the status poll, a parameter-file write-back and a
// continuous capture, then plugged back in on the same link path. Each time the program
// shows one failure dialog, sits still while it waits, and Retry brings the drive and
// every open window back, with what the user typed and has not sent still in its box.
#include <signal.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/DialogWindows.h"
#include "app/FileActions.h"
#include "app/ProgressWindow.h"
#include "core/ParameterFile.h"
#include "dialogs/Led.h"
#include "dialogs/ParameterSettingWindow.h"
#include "wizard/ConnectionFailureDialog.h"
#include "dialogs/StatusMonitorWindow.h"
#include "model/TraceBlock.h"
#include "scope/ScopePicture.h"
#include "scope/ScopeWindow.h"
#include "tests/replug/ReplugFixture.h"
#include "tests/simsupport/RunUntil.h"

namespace ordalis::test {
namespace {

using simtest::RunUntil;

// Accepts the n-th read of the read-back (the reads after the model name's, parameter 55).
std::function<bool(const SentRequest&)> NthReadBackRead(int n) {
    return [n, seen = -1](const SentRequest& r) mutable {
        if (r.level != RunQueue || r.command != CmdRead) return false;
        if (r.id == 55) seen = 0;
        else if (seen >= 0) ++seen;
        return seen == n;
    };
}

// Accepts the first request of this command and id on the RunQueue.
std::function<bool(const SentRequest&)> FirstRun(uint8_t command, uint16_t id) {
    return [command, id](const SentRequest& r) { return r.level == RunQueue && r.command == command && r.id == id; };
}

struct ReadBackCut {
    const char* name;
    int signalNumber;  // 0: the simulator unplugs itself (--fault unplug-after)
    int at;            // read-back read (or answers, for unplug-after); < 0: the probe
    uint8_t probeCommand = 0;
    uint16_t probeId = 0;
};

void PrintTo(const ReadBackCut& cut, std::ostream* os) { *os << cut.name; }

class ReplugReadBack : public Replug, public ::testing::WithParamInterface<ReadBackCut> {};

TEST_P(ReplugReadBack, OneDialogAQuietWaitAndRetryReadsTheDriveBack) {
    const ReadBackCut cut = GetParam();
    std::vector<std::string> args = {"--drive", "1:TR560"};
    // The simulator closes the line 20 ms after its last answer: answers 5 ms late keep
    // the cut inside the read-back.
    if (cut.signalNumber == 0) args.insert(args.end(), {"--fault", "delay=5,unplug-after=" + std::to_string(cut.at)});
    replugArgs = {"--drive", "1:TR560", "--param", "1:0=1234"};
    Start(args);
    if (cut.signalNumber != 0)
        PullAt(cut.signalNumber, cut.at < 0 ? FirstRun(cut.probeCommand, cut.probeId) : NthReadBackRead(cut.at));

    ASSERT_TRUE(ReconnectedAfterRetry(0)) << Story();
    EXPECT_TRUE(replugged) << sim->Output();
    EXPECT_EQ(FailureDialogs(), 1) << prompt.modals.join(',').toStdString();
    ExpectQuietWait(cut.name);
    // The first drive never finished its read-back; the mirror holds the second one's.
    EXPECT_EQ(readies, 1) << Story();
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), 1234);
    // The panel and tool bar come back once the progress window has closed.
    EXPECT_TRUE(RunUntil([&] { return Find(win.get(), "RzPanel1")->isVisible(); }));
    EXPECT_TRUE(Find(win.get(), "ToolBar1")->isEnabled());
    EXPECT_FALSE(win->progressWindow()->isVisible());
    // The poll runs on the new drive.
    const size_t mark = puller.sent.size();
    ASSERT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, mark).size() >= 4; })) << sim->Output();
    EXPECT_EQ(FailureDialogs(), 1);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cuts, ReplugReadBack,
                         ::testing::Values(ReadBackCut{"read-back, SIGKILL", SIGKILL, 10},
                                           ReadBackCut{"read-back, SIGTERM", SIGTERM, 25},
                                           ReadBackCut{"read-back, unplugged", 0, 3 + 8},
                                           ReadBackCut{"probe, baud write, SIGKILL", SIGKILL, -1, CmdWrite, 53},
                                           ReadBackCut{"probe, model read, SIGKILL", SIGKILL, -1, CmdRead, 55}),
                         [](const auto& info) {
                             const ReadBackCut& c = info.param;
                             const std::string how = c.signalNumber == SIGKILL   ? "Killed"
                                                     : c.signalNumber == SIGTERM ? "Terminated"
                                                                                 : "Unplugged";
                             return how + (c.at >= 0 ? "" : c.probeCommand == CmdWrite ? "AtBaudWrite" : "AtModelRead");
                         });

TEST_F(Replug, PollWithMonitorAndParameterWindowOpen) {
    Start({"--drive", "1:TR560"});
    replugArgs = {"--drive", "1:TR560", "--param", "1:137=0x0001"};
    ASSERT_TRUE(Connected()) << sim->Output();
    auto* monitor = static_cast<StatusMonitorWindow*>(win->dialogs().StatusMonitor);
    auto* params = static_cast<ParameterSettingWindow*>(win->dialogs().ParameterSetting);
    ShowActive(monitor);
    ASSERT_TRUE(RunUntil([&] { return monitor->FaultLed(0)->Color() == Led::kGreen; })) << sim->Output();
    ShowActive(params);
    // Typed into Cp and not sent: the box keeps the focus.
    QLineEdit* cp = params->Box(3);
    cp->setFocus(Qt::MouseFocusReason);
    cp->selectAll();
    QTest::keyClicks(cp, QStringLiteral("2345"));
    ASSERT_EQ(cp->text(), QStringLiteral("2345"));

    const size_t mark = puller.sent.size();
    PullAt(SIGKILL, [](const SentRequest& r) { return r.level == PollQueue; });
    ASSERT_TRUE(ReconnectedAfterRetry(1)) << Story();
    EXPECT_TRUE(puller.pulled);
    EXPECT_TRUE(replugged);
    EXPECT_EQ(FailureDialogs(), 1) << prompt.modals.join(',').toStdString();
    ExpectQuietWait("status poll, SIGKILL");
    EXPECT_GT(puller.Ids(PollQueue, CmdRead, mark).size(), 0u);

    // The monitor follows the new drive, whose fault bit is set.
    EXPECT_TRUE(monitor->isVisible());
    ASSERT_TRUE(RunUntil([&] { return monitor->FaultLed(0)->Color() == Led::kRed; })) << sim->Output();
    // The typed entry survived the reconnect and its read-back; Enter sends it to the
    // drive that is plugged in now.
    EXPECT_EQ(cp->text(), QStringLiteral("2345"));
    QTest::keyClick(cp, Qt::Key_Return);
    ASSERT_TRUE(RunUntil([&] { return ReplugLog().contains(QStringLiteral("write id=0 ")); })) << sim->Output();
    EXPECT_TRUE(RunUntil([&] { return session->mirror.GetI16(pid::Cp) == 2345; }));
    EXPECT_TRUE(ReplugLog().contains(QStringLiteral("value=2345"))) << ReplugLog().toStdString();
    EXPECT_EQ(FailureDialogs(), 1);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// Retry into a drive whose cable goes again during the read-back: one dialog per pull,
// and the third plug-in connects.
TEST_F(Replug, PulledAgainDuringTheRetrysReadBack) {
    Start({"--drive", "1:TR560"});
    replugArgs = {"--drive", "1:TR560"};
    ASSERT_TRUE(Connected()) << sim->Output();
    int plugIns = 0;
    afterReplug = [&] {
        if (++plugIns == 1) PullAt(SIGKILL, NthReadBackRead(5));
    };
    PullAt(SIGKILL, [](const SentRequest& r) { return r.level == PollQueue; });
    ASSERT_TRUE(RunUntil([&] { return plugIns == 2 && readies == 2 && drive->IsPolling(); },
                         std::chrono::seconds(60)))
        << Story();
    EXPECT_EQ(FailureDialogs(), 2) << Story();
    ExpectQuietWait("read-back of the retry, SIGKILL");
    const size_t mark = puller.sent.size();
    EXPECT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, mark).size() >= 6; })) << Story();
    EXPECT_EQ(FailureDialogs(), 2);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// The failure dialog's own modal loop, as the user sees it, waits as quietly.
TEST_F(Replug, RealDialogWaitsQuietlyDuringAPollCut) {
    realDialog = true;
    Start({"--drive", "1:LQ340"});
    replugArgs = {"--drive", "1:LQ340"};
    ASSERT_TRUE(Connected()) << sim->Output();
    ShowActive(win->dialogs().StatusMonitor);
    PullAt(SIGTERM, [](const SentRequest& r) { return r.level == PollQueue; });
    ASSERT_TRUE(ReconnectedAfterRetry(1)) << Story();
    EXPECT_EQ(FailureDialogs(), 1) << Story();
    ExpectQuietWait("status poll, SIGTERM, the dialog's own modal loop");
    EXPECT_FALSE(win->failureDialog()->isVisible());
    const size_t mark = puller.sent.size();
    EXPECT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, mark).size() >= 10; })) << Story();
    EXPECT_EQ(FailureDialogs(), 1);
}

// A box typed into and not left, in one of the windows open when the plug goes: a line
// edit, or the editable scale combo of the anti-resonance window.
struct TypedEntry {
    QWidget* DialogWindows::*window;
    const char* box;
    const char* typed;
    uint16_t id;        // the parameter Enter writes afterwards
    const char* value;  // as the simulator logs it; nullptr: Enter sets the speed scale, writes nothing
};

// Brings every page on the way to w to the front (tabs hold their pages in a stack).
void Reveal(QWidget* w) {
    for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) stack->setCurrentWidget(p);
}

// The text the user edits in a line edit or an editable combo.
QLineEdit* EditOf(QWidget* box) {
    if (auto* combo = qobject_cast<QComboBox*>(box)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(box);
}

// What the drive was doing when the plug went.
enum class Work { Poll, RetrysReadBack, WriteBack, Capture };

struct EntryCut {
    const char* name;
    Work work;
    int pulls;  // failure dialogs until the drive is back
};

std::string WorkName(Work w) {
    switch (w) {
        case Work::Poll: return "Poll";
        case Work::RetrysReadBack: return "RetrysReadBack";
        case Work::WriteBack: return "WriteBack";
        case Work::Capture: return "Capture";
    }
    return {};
}

void PrintTo(const EntryCut& cut, std::ostream* os) { *os << cut.name; }

class ReplugEntries : public Replug, public ::testing::WithParamInterface<EntryCut> {};

TEST_P(ReplugEntries, EntriesTypedAndNotSentOutliveTheReconnect) {
    const EntryCut cut = GetParam();
    const TypedEntry entries[] = {
        {&DialogWindows::ParameterSetting, "Edit4", "2345", pid::Cp, "2345"},
        {&DialogWindows::PulseInput, "Edit1", "2.5", pid::Smoothing, "25"},
        {&DialogWindows::AntiResonance, "ComboBox1", "2500", 0, nullptr},
        {&DialogWindows::Scope, "Edit11", "777", pid::Vp, "777"},
    };
    // Smoothing on, so that its box takes entries; the speed generator on, so that its
    // scale takes them.
    const std::vector<std::string> args = {"--drive", "1:TR560", "--param", "1:99=2", "--param", "1:160=14"};
    Start(args);
    replugArgs = args;
    ASSERT_TRUE(Connected()) << sim->Output();
    std::vector<QLineEdit*> edits;
    for (const TypedEntry& e : entries) {
        QWidget* window = win->dialogs().*e.window;
        ShowActive(window);
        auto* box = Find(window, e.box);
        ASSERT_TRUE(box && EditOf(box)) << e.box;
        Reveal(box);
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << e.box;
        box->setFocus(Qt::MouseFocusReason);
        EditOf(box)->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(e.typed));
        ASSERT_EQ(EditOf(box)->text(), QString::fromLatin1(e.typed));
        edits.push_back(EditOf(box));
    }

    int plugIns = 0;
    afterReplug = [&] {
        if (++plugIns == 1 && cut.work == Work::RetrysReadBack) PullAt(SIGKILL, NthReadBackRead(5));
    };
    const auto atPoll = [](const SentRequest& r) { return r.level == PollQueue; };
    switch (cut.work) {
        case Work::Poll:
        case Work::RetrysReadBack: PullAt(SIGKILL, atPoll); break;
        case Work::WriteBack: {
            const QString esp = dir.filePath(QStringLiteral("drive.esp"));
            QString error;
            ASSERT_TRUE(SaveBinFile(esp, BuildParameterFile(session->mirror, 0), &error)) << error.toStdString();
            otherModal = [esp](QDialog& d) {
                auto* files = qobject_cast<QFileDialog*>(&d);
                if (!files) return int(QDialog::Rejected);
                files->selectFile(esp);
                return int(QDialog::Accepted);
            };
            PullAt(SIGKILL, [n = 0](const SentRequest& r) mutable {
                return r.level == RunQueue && r.command == CmdWrite && ++n == 5;
            });
            win->findChild<QToolButton*>(QStringLiteral("TB_FileOpen"))->click();
            break;
        }
        case Work::Capture: {
            auto* scope = static_cast<ScopeWindow*>(win->dialogs().Scope);
            ASSERT_TRUE(RunUntil([&] { return !session->link.AnyBusy(); }));
            Find<QCheckBox>(scope, "CheckBox1")->setChecked(false);  // continuous
            Find<QPushButton>(scope, "Button10")->click();
            ASSERT_TRUE(RunUntil([&] { return scope->Picture().HasPlot(); })) << sim->Output();
            PullAt(SIGKILL, [](const SentRequest& r) { return r.command == CmdTrace && r.id == TraceId::SamplesData; });
            break;
        }
    }
    ASSERT_TRUE(RunUntil([&] { return plugIns == cut.pulls && readies == 2 && drive->IsPolling(); },
                         std::chrono::seconds(60)))
        << Story();
    EXPECT_EQ(FailureDialogs(), cut.pulls) << Story();
    ExpectQuietWait(cut.name);
    ASSERT_TRUE(RunUntil([&] { return !win->progressWindow()->isVisible(); }));
    // A few poll rounds on the new drive, which refresh the windows' other boxes.
    const size_t mark = puller.sent.size();
    ASSERT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, mark).size() >= 8; })) << Story();

    for (size_t i = 0; i < std::size(entries); ++i) {
        const TypedEntry& e = entries[i];
        EXPECT_EQ(edits[i]->text().toStdString(), e.typed) << e.box;
        QWidget* window = win->dialogs().*e.window;
        ShowActive(window);
        QWidget* box = Find(window, e.box);
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        if (!e.value) {
            EXPECT_EQ(Find<QSlider>(window, "RzTrackBar5")->maximum(), QString::fromLatin1(e.typed).toInt()) << e.box;
            continue;
        }
        const QRegularExpression written(QStringLiteral("write id=%1 .*value=%2\\b").arg(e.id).arg(e.value));
        EXPECT_TRUE(RunUntil([&] { return ReplugLog().contains(written); })) << e.box << "\n" << Story();
    }
    EXPECT_EQ(FailureDialogs(), cut.pulls);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// A read-back cut at the program's start has no window open yet: the cut in the read-back
// that Retry started, with the windows open, is the one that could lose an entry.
INSTANTIATE_TEST_SUITE_P(Cuts, ReplugEntries,
                         ::testing::Values(EntryCut{"poll with typed entries", Work::Poll, 1},
                                           EntryCut{"read-back of the retry with typed entries", Work::RetrysReadBack, 2},
                                           EntryCut{"file write-back with typed entries", Work::WriteBack, 1},
                                           EntryCut{"continuous capture with typed entries", Work::Capture, 1}),
                         [](const auto& info) { return WorkName(info.param.work); });

// A box that has the focus but was not typed into is no entry of the user's: after the
// reconnect it shows the drive plugged in now, so that leaving it writes nothing stale.
TEST_F(Replug, FocusBoxesNotTypedIntoShowTheNewDrive) {
    struct Untouched {
        QWidget* DialogWindows::*window;
        const char* edit;
        const char* shown;  // the new drive's value as the box shows it
    };
    const Untouched boxes[] = {
        {&DialogWindows::ParameterSetting, "Edit1", "40"},
        {&DialogWindows::PulseInput, "Edit1", "3"},
        {&DialogWindows::Scope, "Edit11", "1500"},
    };
    Start({"--drive", "1:TR560", "--param", "1:99=2"});
    replugArgs = {"--drive", "1:TR560", "--param", "1:99=2", "--param", "1:135=40", "--param", "1:98=30",
                  "--param", "1:70=1500"};
    ASSERT_TRUE(Connected()) << sim->Output();
    for (const Untouched& b : boxes) {
        QWidget* window = win->dialogs().*b.window;
        ShowActive(window);
        auto* box = Find<QLineEdit>(window, b.edit);
        Reveal(box);
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_NE(box->text(), QString::fromLatin1(b.shown)) << b.edit;
    }
    PullAt(SIGKILL, [](const SentRequest& r) { return r.level == PollQueue; });
    ASSERT_TRUE(ReconnectedAfterRetry(1)) << Story();
    for (const Untouched& b : boxes)
        EXPECT_EQ(Find<QLineEdit>(win->dialogs().*b.window, b.edit)->text(), QString::fromLatin1(b.shown)) << b.edit;
    EXPECT_EQ(FailureDialogs(), 1);
}

// The fourteen records of a parameter file, in the order they are written.
const std::vector<uint16_t> kFileWrites = {0, 1, 97, 127, 128, 135, 39, 136, 131, 133, 132, 134, 98, 99};

TEST_F(Replug, ParameterFileWriteBack) {
    Start({"--drive", "1:TR560"});
    replugArgs = {"--drive", "1:TR560"};
    ASSERT_TRUE(Connected()) << sim->Output();
    const QString esp = dir.filePath(QStringLiteral("tuned.esp"));
    const int16_t cp = int16_t(session->mirror.GetI16(pid::Cp) + 111);
    ParameterFileImage image = BuildParameterFile(session->mirror, 0);
    image[4] = uint8_t(cp & 0xFF);
    image[5] = uint8_t(uint16_t(cp) >> 8);
    image[1] = FileChecksum(image);
    QString error;
    ASSERT_TRUE(SaveBinFile(esp, image, &error)) << error.toStdString();
    otherModal = [esp](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        if (!files) return int(QDialog::Rejected);
        files->selectFile(esp);
        return int(QDialog::Accepted);
    };
    auto& actions = *win->findChild<FileActions*>(QStringLiteral("FileActions"));
    auto* open = win->findChild<QToolButton*>(QStringLiteral("TB_FileOpen"));

    const size_t mark = puller.sent.size();
    PullAt(SIGKILL, [n = 0](const SentRequest& r) mutable { return r.level == RunQueue && r.command == CmdWrite && ++n == 5; });
    open->click();
    ASSERT_TRUE(ReconnectedAfterRetry(1)) << Story();
    EXPECT_TRUE(puller.pulled);
    EXPECT_EQ(FailureDialogs(), 1) << prompt.modals.join(',').toStdString();
    ExpectQuietWait("file write-back, SIGKILL");
    const auto cutWrites = puller.Ids(RunQueue, CmdWrite, mark);
    ASSERT_GE(cutWrites.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(cutWrites.begin(), cutWrites.begin() + 5),
              std::vector<uint16_t>(kFileWrites.begin(), kFileWrites.begin() + 5));
    EXPECT_FALSE(actions.Files().Running());
    ASSERT_TRUE(RunUntil([&] { return !win->progressWindow()->isVisible(); }));

    // The same file loads completely into the drive plugged back in.
    const size_t again = puller.sent.size();
    open->click();
    ASSERT_TRUE(RunUntil([&] { return !actions.Files().Running(); }, std::chrono::seconds(20))) << sim->Output();
    EXPECT_EQ(puller.Ids(RunQueue, CmdWrite, again), kFileWrites);
    EXPECT_TRUE(ReplugLog().contains(QStringLiteral("write id=0 ")));
    EXPECT_TRUE(ReplugLog().contains(QStringLiteral("value=%1").arg(cp))) << ReplugLog().toStdString();
    EXPECT_EQ(FailureDialogs(), 1);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

TEST_F(Replug, ContinuousCapture) {
    Start({"--drive", "1:LQ340"});
    replugArgs = {"--drive", "1:LQ340"};
    ASSERT_TRUE(Connected()) << sim->Output();
    auto* scope = static_cast<ScopeWindow*>(win->dialogs().Scope);
    ShowActive(scope);
    ASSERT_TRUE(RunUntil([&] { return !session->link.AnyBusy(); }));
    Find<QCheckBox>(scope, "CheckBox1")->setChecked(false);  // continuous
    auto* start = Find<QPushButton>(scope, "Button10");
    start->click();
    // The first picture is drawn and the next capture is under way when the plug goes.
    ASSERT_TRUE(RunUntil([&] { return scope->Picture().HasPlot(); })) << sim->Output();
    ASSERT_NE(scope->Capture().Phase(), CapturePhase::Idle);
    PullAt(SIGKILL, [](const SentRequest& r) { return r.command == CmdTrace && r.id == TraceId::SamplesData; });

    ASSERT_TRUE(ReconnectedAfterRetry(1)) << Story();
    EXPECT_TRUE(puller.pulled);
    EXPECT_EQ(FailureDialogs(), 1) << prompt.modals.join(',').toStdString();
    ExpectQuietWait("continuous capture, SIGKILL");
    EXPECT_EQ(scope->Capture().Phase(), CapturePhase::Idle);

    // The capture runs again on the drive plugged back in.
    ASSERT_TRUE(RunUntil([&] { return !session->link.AnyBusy(); }));
    const scope::Oscope* before = scope->Picture().Plot();
    start->click();
    ASSERT_TRUE(RunUntil([&] { return scope->Picture().Plot() != before; })) << sim->Output();
    EXPECT_NE(scope->Capture().Phase(), CapturePhase::Idle) << "continuous: the next capture follows";
    EXPECT_TRUE(ReplugLog().contains(QStringLiteral("trace")));
    EXPECT_EQ(FailureDialogs(), 1);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// The quiet-wait check itself: a program that spins while the dialog waits goes past the
// bound, one whose timers merely tick stays under it.
TEST(WakeUpCounter, ASpinGoesPastTheBoundTimersTickingDoNot) {
    QObject owner;
    QElapsedTimer wall;
    // Runs the event loop until `enough` holds for the count; the count.
    const auto countUntil = [&](const std::function<bool(int)>& enough) {
        WakeUpCounter count;
        wall.start();
        RunUntil([&] { return enough(count.Total()); }, std::chrono::seconds(20));
        return count.Total();
    };
    const auto pastTheBound = [&](int n) { return n > WakeUpCounter::Allowed(wall.elapsed()); };

    QTimer ticking(&owner);  // the program's fastest kind of timer
    int ticks = 0;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(20);
    const int quiet = countUntil([&](int) { return ticks >= 10; });
    EXPECT_GE(quiet, 10) << "the counter sees the timer's events";
    EXPECT_LE(quiet, WakeUpCounter::Allowed(wall.elapsed()));
    ticking.stop();

    QTimer spinning(&owner);  // a zero-interval timer
    spinning.start(0);
    const int spun = countUntil(pastTheBound);
    EXPECT_GT(spun, WakeUpCounter::Allowed(wall.elapsed()));
    spinning.stop();

    std::function<void()> requeue = [&] { QMetaObject::invokeMethod(&owner, requeue, Qt::QueuedConnection); };
    requeue();  // a call that queues itself again
    const int queued = countUntil(pastTheBound);
    requeue = [] {};
    EXPECT_GT(queued, WakeUpCounter::Allowed(wall.elapsed()));
}

// The helper itself: a drive killed without clean-up comes back on the same path.
TEST(SimRestart, StartsAgainOnTheSameLinkPathAfterAKill) {
    testing::SimProcess sim({"--drive", "1:LQ340"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    const pid_t first = sim.Pid();
    ASSERT_TRUE(sim.Kill(SIGKILL));
    EXPECT_FALSE(sim.Running());
    // Left behind, the link would name whichever pseudo-terminal gets the number next.
    struct stat gone {};
    EXPECT_NE(::lstat(sim.LinkPath().c_str(), &gone), 0);
    sim.SetArgs({"--drive", "1:TR560"});
    ASSERT_TRUE(sim.Start()) << sim.Output();
    EXPECT_NE(sim.Pid(), first);
    // "ready" of the new run: its link already names a live pseudo-terminal.
    struct stat st {};
    EXPECT_EQ(::stat(sim.LinkPath().c_str(), &st), 0) << sim.Output();
    const std::string out = sim.Output();
    EXPECT_NE(out.find("ready"), out.rfind("ready")) << out;
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace ordalis::test
