// The drive windows against the drive simulator over a pseudo-terminal, with the real
// link, serial port and timers: the frames each control sends, the monitor following the
// drive, the auto-tune's answers, a refused write and writes while the Lev2Queue is busy.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/DriveSession.h"
#include "core/Session.h"
#include "core/WriteTexts.h"
#include "dialogs/DipSwitchPicture.h"
#include "dialogs/Led.h"
#include "dialogs/ParameterSettingWindow.h"
#include "dialogs/PulseInputWindow.h"
#include "dialogs/StatusMonitorWindow.h"
#include "link/Codec.h"
#include "link/FrameLog.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/simsupport/SimProcess.h"
#include "tests/uisupport/RecordingUiPrompt.h"

namespace ordalis::test {
namespace {

using simtest::RunUntil;
using Frames = std::vector<std::string>;

// Requests on the Lev2Queue as "D99=7", "C99", "H0".
class Lev2Log : public FrameLog {
public:
    // Decoded text of each request sent on the Lev2Queue, in the order sent; polls travel on the
    // RunQueue and so never land here.
    Frames sent;
    // Only frames on the Lev2Queue whose prefix contains "Send" are kept; replies, other queues
    // and frames DecodePlainRequest cannot read are dropped without trace.
    void LogFrame(const std::string& prefix, const std::string&, const uint8_t* b, size_t n, uint8_t level) override {
        if (level != Lev2Queue || prefix.find("Send") == std::string::npos) return;
        if (const auto r = DecodePlainRequest(b, n)) sent.push_back(RequestText(*r));
    }
    // Returns what was gathered and empties the list, so each check sees only the requests since
    // the previous Take.
    Frames Take() { return std::exchange(sent, {}); }
};

// Each test calls Connect with its own simulator arguments; the objects are built in Connect and
// torn down in TearDown, dependants first.
class DialogsSim : public ::testing::Test {
protected:
    // Holds the generated port map for the life of the test.
    QTemporaryDir dir;
    std::unique_ptr<testing::SimProcess> sim;
    std::unique_ptr<QtSerialPort> port;
    QtTimerFactory timers;
    RecordingUiPrompt prompt;
    std::unique_ptr<Session> session;
    std::unique_ptr<DriveSession> drive;
    Lev2Log log;
    // Texts passed by DriveSession::ReadBackFailed, gathered in arrival order.
    QStringList readBackFailed;

    // Starts the simulator and connects to its drive at address 1, 115200 baud.
    void Connect(std::vector<std::string> simArgs) {
        // An ASSERT here returns from Connect only, so a failed start leaves the rest unbuilt.
        sim = std::make_unique<testing::SimProcess>(std::move(simArgs));
        ASSERT_TRUE(sim->Start()) << sim->Output();
        const QString cfg = dir.filePath(QStringLiteral("cfg.ini"));
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Maps COM1 to the simulator's pseudo-terminal, so the serial port opens the simulator's
        // end of the link.
        f.write(QByteArray("[ports]\nCOM1=") + sim->LinkPath().c_str() + "\n");
        f.close();
        port = std::make_unique<QtSerialPort>(PortMap::FromIni(cfg));
        session = std::make_unique<Session>(*port, timers, prompt, 7u);
        // Attached before the DriveSession exists, so even the connect's own requests pass through
        // the log.
        session->link.SetFrameLog(&log);
        drive = std::make_unique<DriveSession>(*session, timers, prompt);
        // The lambda holds this; the connection ends when drive is reset first in TearDown.
        QObject::connect(drive.get(), &DriveSession::ReadBackFailed, [this](const QString& t) { readBackFailed << t; });
        drive->ConnectDrive(1, 115200, 1);
    }
    // False if RunUntil gives up before the session starts polling.
    bool Polling() { return RunUntil([&] { return drive->IsPolling(); }); }
    // Reverse order of building: the drive session uses the session, which uses the port; the
    // simulator is stopped only once nothing talks to it.
    void TearDown() override {
        drive.reset();
        session.reset();
        port.reset();
        if (sim) sim->Stop();
    }
    static void Show(QWidget& w) {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Unlike the fixture's Click this runs no event loop afterwards; the tests wait with RunUntil
    // or Settled instead.
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }
    // Select all and Backspace empty the box, so the typed text replaces it and passes the box's
    // key filter; Return commits it.
    static void Enter(QLineEdit* box, const QString& text) {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Both must hold: a write can still wait in the drive session while the queue is free, or be
    // on the queue while the session is idle.
    bool Settled() { return RunUntil([&] { return drive->WritesIdle() && !session->link.Queue(Lev2Queue).busy; }); }
    // Reads a parameter from the simulator on the RunQueue.
    int Read(uint16_t id) {
        // The answer fills these two bytes, low byte first: {0x0F, 0x00} reads as 15.
        uint8_t value[2] = {};
        int status = -1;
        const CommandRecord read{CmdRead, id, 2, value, sizeof value, [&](uint16_t s, const uint8_t*, uint8_t) {
                                     // Sent is an intermediate state; only the first later status
                                     // ends the wait.
                                     if (s != Sent) status = s;
                                 }};
        session->link.SendRunList(&read, 1);
        // -1 stands for a timeout or any status other than Answered.
        if (!RunUntil([&] { return status >= 0; }) || status != Answered) return -1;
        return value[0] | value[1] << 8;
    }
};

TEST_F(DialogsSim, MonitorFollowsTheDriveAndFreeMotorWritesTheWordWithBitSix) {
    Connect({"--drive", "1:LQ340", "--param", "1:137=0x0001", "--param", "1:139=0x0615", "--param", "1:20=4800"});
    ASSERT_TRUE(Polling()) << sim->Output();
    StatusMonitorWindow window(*drive, nullptr);
    Show(window);
    // Waits until a poll has carried parameter 137's bit 0 to the window.
    ASSERT_TRUE(RunUntil([&] { return window.FaultLed(0)->Color() == Led::kRed; })) << sim->Output();
    EXPECT_EQ(window.FaultLed(6)->Color(), Led::kGreen);  // software disable
    for (int c : {1, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(window.Switches()->ColumnOn(c), c == 4 || c == 7) << c;
    EXPECT_TRUE(window.Switches()->ColumnOn(5));
    EXPECT_EQ(window.InputLed(0)->Color(), Led::kRed);    // bit 8 clear
    EXPECT_EQ(window.InputLed(1)->Color(), Led::kGreen);  // bit 9
    EXPECT_EQ(window.InputLed(2)->Color(), Led::kGreen);  // bit 10
    // 4800 in parameter 20 shows as about 48.
    EXPECT_NEAR(window.VoltageBox()->text().toDouble(), 48.0, 1.0);
    EXPECT_FALSE(window.TemperatureBox()->text().isEmpty());

    log.Take();
    // Free Motor ORs bit 6 into the status word: 0x0001 | 0x0040 = 65, bit 0 kept.
    Click(window.findChild<QPushButton*>("Button2"));  // Free Motor
    ASSERT_TRUE(RunUntil([&] { return window.FaultLed(6)->Color() == Led::kRed; })) << sim->Output();
    EXPECT_EQ(log.Take(), Frames{"D137=65"});
    EXPECT_EQ(window.FaultLed(0)->Color(), Led::kRed);  // the other bit kept
    // Clear writes the whole word as 0, so both bits go.
    Click(window.findChild<QPushButton*>("Button3"));  // Clear
    ASSERT_TRUE(RunUntil([&] { return window.FaultLed(0)->Color() == Led::kGreen; }));
    EXPECT_EQ(window.FaultLed(6)->Color(), Led::kGreen);
    EXPECT_EQ(log.Take(), Frames{"D137=0"});
    // Neither button may raise a prompt.
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

TEST_F(DialogsSim, OtherFaultCodeAndItsClearing) {
    Connect({"--drive", "1:TR560"});
    ASSERT_TRUE(Polling()) << sim->Output();
    StatusMonitorWindow window(*drive, nullptr);
    Show(window);
    // A fault that appears while connected: written here as the drive would raise it.
    ASSERT_EQ(drive->WriteParameter(pid::StatusWord, 0x0800, WriteMode::Always), WriteOutcome::Queued);
    // Bit 11 of the status word (0x0800) lights fault LED 8.
    ASSERT_TRUE(RunUntil([&] { return window.FaultLed(8)->Color() == Led::kRed; })) << sim->Output();
    EXPECT_EQ(window.FaultCodeLabel()->text(), "0000");
    Click(window.findChild<QPushButton*>("Button3"));
    ASSERT_TRUE(RunUntil([&] { return window.FaultLed(8)->Color() == Led::kGreen; }));
    // After Clear the code label is emptied rather than showing 0000.
    EXPECT_EQ(window.FaultCodeLabel()->text(), "");
}

TEST_F(DialogsSim, ParameterBoxesAndAutoTune) {
    Connect({"--drive", "1:LQ560"});
    ASSERT_TRUE(Polling()) << sim->Output();
    ParameterSettingWindow window(*drive, nullptr);
    Show(window);
    log.Take();
    // The four boxes are committed one after another without waiting, and the log shows each write
    // once in order.
    Enter(window.Box(0), "16");
    Enter(window.Box(1), "3000");
    Enter(window.Box(2), "60");
    Enter(window.Box(3), "1200");
    // 60 percent of 65535 is 39321.
    ASSERT_TRUE(Settled());
    // 39321 goes out as the 16 bits 0x9999, shown signed.
    EXPECT_EQ(log.Take(), (Frames{"D135=16", "D39=3000", "D136=-26215", "D0=1200"}));
    // Read gives back the unsigned value the simulator stored.
    EXPECT_EQ(Read(pid::IdleCurrent), 39321);
    // A micro-step of 16 gives 800, as the fixture's 4 gives 200.
    EXPECT_EQ(window.StepsLabel()->text(), "800 Pulse/rev");

    // Answered, then again while the tuning runs (the drive's code 11), then refused
    // while the motor is disabled (code 10).
    auto* tune = window.findChild<QPushButton*>("Button2");
    // The first request is answered; Settled waits for it before the second.
    tune->click();
    ASSERT_TRUE(Settled());
    tune->click();
    ASSERT_TRUE(RunUntil([&] { return !prompt.messages.isEmpty(); })) << sim->Output();
    EXPECT_EQ(prompt.messages, QStringList{"Come back Error code 000B"});
    prompt.messages.clear();
    // Sets bit 6, the bit Free Motor sets, so the drive refuses the next tune.
    ASSERT_EQ(drive->WriteParameter(pid::StatusWord, 0x0040, WriteMode::Always), WriteOutcome::Queued);
    ASSERT_TRUE(Settled());
    tune->click();
    ASSERT_TRUE(RunUntil([&] { return !prompt.messages.isEmpty(); })) << sim->Output();
    // No language was chosen in this test, so the refusal comes in Chinese.
    EXPECT_EQ(prompt.messages, QStringList{QString::fromUtf8("驱动器禁能或异常，不能执行该项操作")});
    // One H0 per click, with the status-word write between the second and third.
    EXPECT_EQ(log.Take(), (Frames{"H0", "H0", "D137=64", "H0"}));
}

TEST_F(DialogsSim, WritesWhileTheQueueIsBusyAllReachTheDrive) {
    Connect({"--drive", "1:LQ340", "--param", "1:99=0x0003", "--param", "1:97=2"});
    ASSERT_TRUE(Polling()) << sim->Output();
    PulseInputWindow window(*drive, nullptr);
    Show(window);
    log.Take();
    // Three choices before the first write is answered.
    Click(window.Radio(4));  // falling edge: 99 = 0x0007, sent at once
    Click(window.Radio(1));  // CW&CCW: 97 = 1, waits
    Click(window.Radio(6));  // low level: 99 = 0x000F, waits
    ASSERT_TRUE(Settled());
    EXPECT_EQ(log.Take(), (Frames{"D99=7", "D97=1", "D99=15"}));
    // Read asks the simulator itself, so this checks the drive and not just the mirror.
    EXPECT_EQ(Read(pid::PulseOptions), 0x000F);
    EXPECT_EQ(Read(pid::PulseMode), 1);
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(DialogsSim, ARefusedWriteIsToldAndTheControlShowsTheDrivesValue) {
    // The drive refuses writes of 99; it reads back as 0x0003.
    Connect({"--drive", "1:LQ340", "--refuse-write", "1:99", "--param", "1:99=3"});
    ASSERT_TRUE(Polling()) << sim->Output();
    PulseInputWindow window(*drive, nullptr);
    Show(window);
    log.Take();
    Click(window.Radio(4));
    ASSERT_TRUE(RunUntil([&] { return !prompt.messages.isEmpty(); })) << sim->Output();
    // Failed, not a drive code, as the request ends after its re-sends.
    EXPECT_EQ(prompt.messages, QStringList{WriteRefusedText(0, pid::PulseOptions, Failed)});
    ASSERT_TRUE(Settled());
    const Frames sent = log.Take();
    std::vector<std::string> requests;  // without the poll's reads
    for (const std::string& f : sent)
        if (f.find("99") != std::string::npos) requests.push_back(f);
    // The refused write goes out four times, then one read fetches the drive's value.
    EXPECT_EQ(requests, (Frames{"D99=7", "D99=7", "D99=7", "D99=7", "C99"}));
    EXPECT_TRUE(window.Radio(3)->isChecked());  // back to the last value known to the drive
    // The mirror takes the value read back, not the refused one.
    EXPECT_EQ(session->mirror.GetU16(pid::PulseOptions), 0x0003);
}

}  // namespace
}  // namespace ordalis::test
