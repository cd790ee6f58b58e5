// Two features at once, as a user meets them, over the simulator with the main window and
// the oscilloscope open: a capture asked for during a reconnect, a file load and a capture
// asking for the line together, an EEPROM save clicked during a load, auto-tune clicked
// while an edit's write is on its way, a continuous capture whose window is closed. Each
// of these used to let one feature silently replace the other's commands.
#include <signal.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "app/DialogWindows.h"
#include "app/FileActions.h"
#include "app/ProgressWindow.h"
#include "core/ParameterFile.h"
#include "dialogs/ParameterSettingWindow.h"
#include "model/TraceBlock.h"
#include "scope/ScopePicture.h"
#include "scope/ScopeWindow.h"
#include "tests/replug/ReplugFixture.h"
#include "tests/simsupport/RunUntil.h"

namespace ordalis::test {
namespace {

using simtest::RunUntil;

const std::vector<uint16_t> kFileWrites = {0, 1, 97, 127, 128, 135, 39, 136, 131, 133, 132, 134, 98, 99};

class Interplay : public Replug {
protected:
    ScopeWindow* scope = nullptr;
    QString esp;

    void StartWith(const std::string& model) {
        Start({"--drive", "1:" + model});
        replugArgs = {"--drive", "1:" + model};
        ASSERT_TRUE(Connected()) << sim->Output();
        scope = static_cast<ScopeWindow*>(win->dialogs().Scope);
        ShowActive(scope);
        ASSERT_TRUE(RunUntil([&] { return !session->link.AnyBusy(); }));
    }
    // A parameter file of the connected drive with Cp and Ls moved by delta, chosen by the
    // file dialog.
    int16_t fileCp = 0, fileLs = 0;
    void PrepareFile(int16_t delta) {
        esp = dir.filePath(QStringLiteral("tuned.esp"));
        const int16_t cp = session->mirror.GetI16(pid::Cp), ls = session->mirror.GetI16(pid::Ls);
        fileCp = int16_t(cp + delta);
        fileLs = int16_t(ls + delta);
        session->mirror.SetI16(pid::Cp, fileCp);
        session->mirror.SetI16(pid::Ls, fileLs);
        const ParameterFileImage image = BuildParameterFile(session->mirror, 0);
        session->mirror.SetI16(pid::Cp, cp);
        session->mirror.SetI16(pid::Ls, ls);
        QString error;
        ASSERT_TRUE(SaveBinFile(esp, image, &error)) << error.toStdString();
        otherModal = [this](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            if (!files) return int(QDialog::Rejected);
            files->selectFile(esp);
            return int(QDialog::Accepted);
        };
    }
    // The value of the last write of id the simulator took, from its frame log.
    long long LastWritten(uint16_t id) const {
        QFile f(dir.filePath(QStringLiteral("sim1.log")));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QRegularExpression write(QStringLiteral("write id=%1 .*value=(-?\\d+)").arg(id));
        long long value = -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (const auto m = write.match(QString::fromUtf8(line)); m.hasMatch()) value = m.captured(1).toLongLong();
        return value;
    }
    FileActions& Actions() const { return *win->findChild<FileActions*>(QStringLiteral("FileActions")); }
    void Click(const char* toolButton) { win->findChild<QToolButton*>(QString::fromLatin1(toolButton))->click(); }
    QPushButton* ScopeStart() const { return Find<QPushButton>(scope, "Button10"); }
    // The load's writes reached the drive, and the program is back to its poll.
    void ExpectLoadCompleted(size_t mark) {
        ASSERT_TRUE(RunUntil([&] { return !Actions().Files().Running(); }, std::chrono::seconds(20))) << Story();
        EXPECT_EQ(puller.Ids(RunQueue, CmdWrite, mark), kFileWrites) << Story();
        EXPECT_EQ(LastWritten(pid::Cp), fileCp) << "the drive holds the file's values";
        EXPECT_EQ(LastWritten(pid::Ls), fileLs);
        EXPECT_EQ(session->mirror.GetI16(pid::Cp), fileCp);
        EXPECT_EQ(session->mirror.GetI16(pid::Ls), fileLs);
        EXPECT_TRUE(RunUntil([&] { return !win->progressWindow()->isVisible(); })) << "progress window left open";
        EXPECT_TRUE(drive->IsPolling()) << "the watchdog poll stopped";
        const size_t polled = puller.sent.size();
        EXPECT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, polled).size() >= 4; })) << Story();
    }
    size_t IndexOf(uint8_t command, size_t from = 0) const {
        for (size_t i = from; i < puller.sent.size(); ++i)
            if (puller.sent[i].command == command) return i;
        return puller.sent.size();
    }
};

// Used to: Start and the trace-time box queued recorder lists into the retry's read-back,
// which stopped at 3/34 for good (no poll, progress window open, nobody told); the same
// 200 ms into the baud switch. Now they are refused until the drive is read back.
TEST_F(Interplay, ScopeControlsDuringTheRetrysConnectionWaitForTheReadBack) {
    for (const LinkState at : {LinkState::ReadingBack, LinkState::SwitchingRate}) {
        SCOPED_TRACE(LinkStateName(at));
        if (!scope) StartWith("LQ340");
        const int readiesBefore = readies;
        QObject guard;
        bool clicked = false;
        const auto press = [&] {
            if (clicked) return;
            clicked = true;
            ScopeStart()->click();
            auto* time = Find<QComboBox>(scope, "ComboBox3");
            time->setCurrentIndex((time->currentIndex() + 1) % time->count());
        };
        if (at == LinkState::ReadingBack)
            QObject::connect(drive.get(), &DriveSession::ReadBackProgress, &guard, [&](int done, int) {
                if (done == 3) press();
            });
        else
            QObject::connect(drive.get(), &DriveSession::StateChanged, &guard, [&](LinkState s) {
                if (s == at && readies == readiesBefore) QTimer::singleShot(200, &guard, press);
            });
        PullAt(SIGKILL, [](const SentRequest& r) { return r.level == PollQueue; });
        ASSERT_TRUE(ReconnectedAfterRetry(readiesBefore)) << Story();
        EXPECT_TRUE(clicked);
        EXPECT_EQ(readies, readiesBefore + 1);
        EXPECT_TRUE(RunUntil([&] { return !win->progressWindow()->isVisible(); })) << "progress window left open";
        const size_t polled = puller.sent.size();
        EXPECT_TRUE(RunUntil([&] { return puller.Ids(PollQueue, CmdRead, polled).size() >= 4; })) << Story();
        EXPECT_EQ(scope->Capture().Phase(), CapturePhase::Idle);
    }
    // Once read back the oscilloscope captures as before.
    ASSERT_TRUE(RunUntil([&] { return !session->link.AnyBusy(); }));
    ScopeStart()->click();
    EXPECT_TRUE(RunUntil([&] { return scope->Picture().HasPlot(); })) << Story();
    EXPECT_EQ(FailureDialogs(), 2);
}

// Used to: Start right after a load replaced the write-back (two of fourteen values
// written, the progress window at 14 % for good, no poll, and every later load refused
// with "No drive is connected!").
TEST_F(Interplay, ACaptureAskedForDuringALoadIsRefusedAndTheLoadCompletes) {
    StartWith("LQ340");
    PrepareFile(77);
    size_t mark = puller.sent.size();
    Click("TB_FileOpen");
    ScopeStart()->click();
    EXPECT_EQ(scope->Capture().Phase(), CapturePhase::Idle);
    EXPECT_TRUE(scope->StatusText().contains(QStringLiteral("参数文件"))) << scope->StatusText().toStdString();
    ExpectLoadCompleted(mark);
    EXPECT_EQ(IndexOf(CmdTrace, mark), puller.sent.size()) << "nothing of the capture went out";
    // A second load is taken as the first was.
    mark = puller.sent.size();
    Click("TB_FileOpen");
    ExpectLoadCompleted(mark);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// Used to: a load during a continuous capture left the oscilloscope at "Transferring
// samples 0 of 500" with its clock running.
TEST_F(Interplay, ALoadDuringAContinuousCaptureEndsItAtItsNextAnswerAndWrites) {
    StartWith("LQ340");
    session->settings.LanguageIndex = 1;
    Find<QCheckBox>(scope, "CheckBox1")->setChecked(false);  // continuous
    ScopeStart()->click();
    ASSERT_TRUE(RunUntil([&] { return scope->Picture().HasPlot(); })) << Story();
    ASSERT_NE(scope->Capture().Phase(), CapturePhase::Idle);
    PrepareFile(55);
    const size_t mark = puller.sent.size();
    Click("TB_FileOpen");
    // While the load waits for the capture's next answer, the motor-data window reads Ls
    // from the drive into the mirror: the file's Ls must still be what is written.
    win->dialogs().MotorData->show();
    ExpectLoadCompleted(mark);
    EXPECT_EQ(scope->Capture().Phase(), CapturePhase::Idle);
    EXPECT_EQ(scope->StatusText(), QStringLiteral("A parameter file is written into the drive: capture ended"));
    // The capture's request on its way when the load was asked for is answered, then
    // nothing more of it goes out.
    EXPECT_EQ(IndexOf(CmdTrace, IndexOf(CmdWrite, mark)), puller.sent.size()) << Story();
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// Used to: the save's 'G' went out after the second record of the write-back, twelve file
// values reached the drive after it, yet "not saved to EEPROM" was cleared.
TEST_F(Interplay, AnEepromSaveClickedDuringALoadStoresTheWholeFile) {
    StartWith("TR560");
    PrepareFile(99);
    const size_t mark = puller.sent.size();
    Click("TB_FileOpen");
    Click("TB_SaveEep");
    ExpectLoadCompleted(mark);
    ASSERT_TRUE(RunUntil([&] { return IndexOf(CmdEeprom, mark) < puller.sent.size(); })) << Story();
    const size_t save = IndexOf(CmdEeprom, mark);
    size_t lastWrite = 0;
    for (size_t i = mark; i < puller.sent.size(); ++i)
        if (puller.sent[i].level == RunQueue && puller.sent[i].command == CmdWrite) lastWrite = i;
    EXPECT_GT(save, lastWrite) << Story();
    EXPECT_TRUE(RunUntil([&] { return !Find<QLabel>(win.get(), "EepromNotSaved")->isVisibleTo(win.get()); }));
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// Used to: leaving Cp for the button queued its write, the click's auto-tune found the
// queue busy and was lost without a word.
TEST_F(Interplay, AutoTuneClickedRightAfterEditingCpGoesOutAfterTheWrite) {
    StartWith("LQ560");
    auto* para = static_cast<ParameterSettingWindow*>(win->dialogs().ParameterSetting);
    scope->close();
    ShowActive(para);
    QLineEdit* cp = para->Box(3);
    cp->setFocus(Qt::MouseFocusReason);
    cp->selectAll();
    QTest::keyClick(cp, Qt::Key_Backspace);
    QTest::keyClicks(cp, QString::number(session->mirror.GetI16(pid::Cp) + 10));
    const size_t mark = puller.sent.size();
    ASSERT_TRUE(cp->hasFocus());
    QTest::mouseClick(para->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return IndexOf(CmdStudy, mark) < puller.sent.size(); })) << Story();
    const auto writes = puller.Ids(Lev2Queue, CmdWrite, mark);
    EXPECT_EQ(writes, std::vector<uint16_t>{pid::Cp}) << Story();
    EXPECT_LT(IndexOf(CmdWrite, mark), IndexOf(CmdStudy, mark));
}

// Used to: a continuous capture kept the RunQueue busy, fetching samples, after its
// window was closed.
TEST_F(Interplay, ClosingTheOscilloscopeEndsItsContinuousCapture) {
    StartWith("LQ340");
    Find<QCheckBox>(scope, "CheckBox1")->setChecked(false);  // continuous
    ScopeStart()->click();
    ASSERT_TRUE(RunUntil([&] { return scope->Picture().HasPlot(); })) << Story();
    scope->close();
    ASSERT_TRUE(RunUntil([&] { return !session->link.Queue(RunQueue).busy; })) << Story();
    const size_t mark = puller.sent.size();
    RunUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(IndexOf(CmdTrace, mark), puller.sent.size()) << "the capture went on: " << Story();
    EXPECT_GT(puller.Ids(PollQueue, CmdRead, mark).size(), 0u);
}

}  // namespace
}  // namespace ordalis::test
