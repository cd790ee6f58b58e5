// The session's write path: writes asked for while the Lev2Queue is busy, and writes the
// drive refuses.
#include <QObject>
#include <algorithm>
#include <map>

#include "core/WriteTexts.h"
#include "tests/core/CoreFixture.h"

namespace ordalis::test {
namespace {

std::vector<std::string> Frames(const TimedPort& port, size_t from = 0) { return DecodedRequests(port, from); }

class ParameterWriteTest : public CoreTest {
protected:
    ParameterWriteTest() {
        bus.drives = {{1}};
        QObject::connect(&drive, &DriveSession::WriteRefused, [this](const RequestResult& r) {
            refused.push_back({r.id, r.code == 0 ? uint16_t{Failed} : uint16_t{r.code}});
        });
    }
    void SetUp() override { ConnectReady(); }
    std::vector<std::pair<uint16_t, uint16_t>> refused;
};

TEST_F(ParameterWriteTest, WritesWhileTheQueueIsBusyGoOutOnceWithTheLatestValue) {
    // Used to be dropped: the window and the mirror showed 1300, the drive kept 1200.
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1200), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ci, 50), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1300), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ci, 60), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ls, 200), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ls, 200), WriteOutcome::Unchanged);
    EXPECT_EQ(session.mirror.GetI16(pid::Cp), 1300);
    EXPECT_EQ(session.mirror.GetI16(pid::Ci), 60);
    Run(200);
    // In the order first asked for; each parameter once more with its latest value.
    EXPECT_EQ(Frames(port), (std::vector<std::string>{"D0=1200", "D1=60", "D0=1300", "D127=200"}));
    EXPECT_TRUE(drive.WritesIdle());
    EXPECT_EQ(bus.Find(1)->values[pid::Cp], (std::vector<uint8_t>{0x14, 0x05}));
    EXPECT_TRUE(prompt.messages.isEmpty());
}

// Used to take whatever range the caller passed: with no window check in front, Ls = 10
// (0.1 mH) went to the drive. Every write is checked against the parameter catalogue.
TEST_F(ParameterWriteTest, TheRequestPathRefusesWhatTheCatalogueRefuses) {
    const struct {
        uint16_t id;
        int64_t value;
        WriteOutcome outcome;
    } cases[] = {
        {pid::Ls, 10, WriteOutcome::OutOfRange},        {pid::Cp, -5, WriteOutcome::OutOfRange},
        {pid::PulseMode, 3, WriteOutcome::OutOfRange},  // not one of the modes
        {pid::SerialNumber, 7, WriteOutcome::Unknown},  // read-only
        {pid::Ls, 150, WriteOutcome::Queued},           {pid::StatusWord, 0x41, WriteOutcome::Queued},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "=" + std::to_string(c.value));
        const uint16_t before = session.mirror.GetU16(c.id);
        EXPECT_EQ(drive.WriteParameter(c.id, c.value), c.outcome);
        if (c.outcome == WriteOutcome::Queued) {
            expected.push_back("D" + std::to_string(c.id) + "=" + std::to_string(c.value));
        } else {
            EXPECT_EQ(session.mirror.GetU16(c.id), before) << "nothing stored";
        }
    }
    Run(200);
    EXPECT_EQ(Frames(port), expected);
}

TEST_F(ParameterWriteTest, AWriteWaitsForAnotherWindowsRequest) {
    ASSERT_NE(drive.Run(DriveCommand::MotorRead), 0u);
    EXPECT_EQ(drive.WriteParameter(pid::MicroStep, 16), WriteOutcome::Queued);
    Run(300);
    EXPECT_EQ(Frames(port), (std::vector<std::string>{"C127", "C128", "C129", "C130", "D135=16"}));
}

TEST_F(ParameterWriteTest, ARefusedWriteIsReportedPutBackAndReadBack) {
    struct Case {
        uint8_t answer;   // the drive's code for the write
        uint16_t status;  // what the report names
        int writes;       // the write and its re-sends
    };
    for (const Case c : {Case{4, 4, 1}, Case{10, 10, 1}, Case{1, Failed, 4}}) {
        SCOPED_TRACE(c.answer);
        refused.clear();
        prompt.messages.clear();
        FakeDrive& d = *bus.Find(1);
        d.refuseWriteId = pid::MicroStep;
        d.refuseWriteCode = c.answer;
        d.values[pid::MicroStep] = {32, 0};
        session.mirror.SetU16(pid::MicroStep, 32);
        std::vector<uint16_t> restored;
        QObject watch;
        QObject::connect(&drive, &DriveAccess::ValueRestored, &watch, [&](uint16_t id) {
            restored.push_back(id);
            restored.push_back(session.mirror.GetU16(id));
        });
        const size_t from = port.written.size();
        EXPECT_EQ(drive.WriteParameter(pid::MicroStep, 16), WriteOutcome::Queued);
        EXPECT_EQ(session.mirror.GetU16(pid::MicroStep), 16);
        d.values[pid::MicroStep] = {40, 0};  // what the drive holds, told by the read-back
        Run(300);
        std::vector<std::string> expected(c.writes, "D135=16");
        expected.push_back("C135");
        EXPECT_EQ(Frames(port, from), expected);
        EXPECT_EQ(refused, (std::vector<std::pair<uint16_t, uint16_t>>{{pid::MicroStep, c.status}}));
        // First the last value known to the drive, then the value it reports.
        EXPECT_EQ(restored, (std::vector<uint16_t>{135, 32, 135, 40}));
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_EQ(prompt.messages[0], WriteRefusedText(0, pid::MicroStep, c.status));
        EXPECT_TRUE(prompt.messages[0].contains(c.status == Failed ? QStringLiteral("代码 1 ") : QString::number(c.status)));
        EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("135（内部细分数）")));
    }
}

// A window that shows each result itself (the configuration compare): its write and read
// end with RequestDone; a refusal is put back and read back but not reported a second time.
TEST_F(ParameterWriteTest, RequestedWritesAndReadsEndWithTheirOutcome) {
    std::map<RequestId, RequestResult> ended;
    QObject watch;
    QObject::connect(&drive, &DriveAccess::RequestDone, &watch,
                     [&](RequestId id, const RequestResult& r) { ended[id] = r; });
    FakeDrive& d = *bus.Find(1);
    d.refuseWriteId = pid::MicroStep;
    d.refuseWriteCode = 6;
    d.values[pid::MicroStep] = {32, 0};
    session.mirror.SetU16(pid::MicroStep, 32);
    session.mirror.SetI16(pid::Cp, 900);
    EXPECT_EQ(drive.WriteParameter(pid::Ci, 77), WriteOutcome::Queued);   // on its way
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 950), WriteOutcome::Queued);  // waiting: replaced
    const RequestId cp = drive.WriteRequest(pid::Cp, 1000);
    const RequestId step = drive.WriteRequest(pid::MicroStep, 16);
    const RequestId same = drive.WriteRequest(pid::Ci, 77);
    EXPECT_EQ(drive.WriteRequest(pid::Ls, 10), 0u) << "outside the catalogue's range";
    EXPECT_EQ(drive.WriteRequest(pid::SerialNumber, 1), 0u) << "read-only";
    EXPECT_EQ(drive.WriteRequest(pid::Pp, 5), 0u) << "an HV120's parameter on an LQ340";
    const RequestId read = drive.ReadRequest(pid::Cp);
    ASSERT_NE(cp, 0u);
    ASSERT_NE(step, 0u);
    ASSERT_NE(same, 0u);
    ASSERT_NE(read, 0u);
    Run(400);
    EXPECT_EQ(ended[cp].outcome, Outcome::Done);
    EXPECT_EQ(ended[step].outcome, Outcome::Refused);
    EXPECT_EQ(ended[step].code, 6);
    EXPECT_EQ(ended[same].outcome, Outcome::Done) << "sent although equal";
    EXPECT_EQ(ended[read].outcome, Outcome::Done);
    EXPECT_EQ(Frames(port), (std::vector<std::string>{"D1=77", "D0=1000", "D135=16", "D1=77", "C0", "C135"}));
    EXPECT_EQ(session.mirror.GetI16(pid::Cp), 1000);
    EXPECT_EQ(session.mirror.GetU16(pid::MicroStep), 32) << "the drive's value again";
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('\n').toStdString();
}

// Used to be removed without an end when a parameter file's write-back took over the
// parameter: the compare window waited for it for ever.
TEST_F(ParameterWriteTest, ARequestedWriteAFileLoadTakesOverEndsAsDropped) {
    std::map<RequestId, RequestResult> ended;
    QObject watch;
    QObject::connect(&drive, &DriveAccess::RequestDone, &watch,
                     [&](RequestId id, const RequestResult& r) { ended[id] = r; });
    EXPECT_EQ(drive.WriteParameter(pid::Vp, 77), WriteOutcome::Queued);  // on its way
    const RequestId cp = drive.WriteRequest(pid::Cp, 1000);              // waiting
    ASSERT_NE(cp, 0u);
    ASSERT_TRUE(drive.StartWriteBack(session.lists.WriteBackList));
    Run(2000);
    ASSERT_EQ(ended.count(cp), 1u);
    EXPECT_EQ(ended[cp].outcome, Outcome::Dropped);
}

TEST_F(ParameterWriteTest, RefusalTextNamesParameterAndCodeInBothLanguages) {
    EXPECT_EQ(WriteRefusedText(1, pid::PulseOptions, 6),
              "The drive refused the write of parameter 99 (pulse input options) (code 6) and keeps its old value.");
    EXPECT_EQ(WriteRefusedText(0, pid::Smoothing, 6),
              QString::fromUtf8("驱动器拒绝写入参数 98（平滑时间常数）（代码 6），驱动器保留原值。"));
    // Used to say "code 132", the program's own status for error answers to every re-send;
    // the only code such an answer carries is the drive's 1 ("send again").
    EXPECT_EQ(WriteRefusedText(1, pid::Cp, Failed),
              "The drive refused the write of parameter 0 (Cp): it answered the write and every re-send with an "
              "error (code 1 or a damaged answer), and keeps its old value.");
    EXPECT_EQ(WriteRefusedText(0, pid::Cp, Failed),
              QString::fromUtf8("驱动器拒绝写入参数 0（Cp）：对该写入及每次重发都回答错误（代码 1 或答复损坏），驱动器保留原值。"));
    EXPECT_EQ(ReadRefusedText(1, pid::Ls, 0),
              "The drive refused the read of parameter 127 (Ls): it answered the read and every re-send with an "
              "error (code 1 or a damaged answer).");
    EXPECT_EQ(ReadRefusedText(0, pid::Ls, 0),
              QString::fromUtf8("驱动器拒绝读取参数 127（Ls）：对该读取及每次重发都回答错误（代码 1 或答复损坏）。"));
    EXPECT_EQ(ReadRefusedText(1, pid::Ls, 7), "The drive refused the read of parameter 127 (Ls) (code 7).");
    // A parameter no window edits goes by its log name, or by its number alone.
    EXPECT_EQ(ParameterDisplayName(1, 42), "KvelLit");
    EXPECT_TRUE(WriteRefusedText(1, 2, 5).contains("parameter 2 (code 5)"));
}

TEST_F(ParameterWriteTest, AlwaysWritesEvenAnEqualValue) {
    session.mirror.SetU16(pid::StatusWord, 0);
    EXPECT_EQ(drive.WriteParameter(pid::StatusWord, 0, WriteMode::Always), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::StatusWord, 0x41, WriteMode::Always), WriteOutcome::Queued);
    Run(100);
    EXPECT_EQ(Frames(port), (std::vector<std::string>{"D137=0", "D137=65"}));
}

TEST_F(ParameterWriteTest, APollAnswerDoesNotUndoAWaitingWrite) {
    bus.Find(1)->values[pid::Cp] = {0xE8, 0x03};  // 1000 on the drive
    session.mirror.SetI16(pid::Cp, 1000);
    std::vector<int16_t> shown;
    PollRegistration poll =
        drive.RegisterPoll(PollKind::Parameters, [&] { shown.push_back(session.mirror.GetI16(pid::Cp)); });
    // Other requests go first, so the write waits while the poll reads Cp (one poll record
    // goes out between two requests).
    ASSERT_NE(drive.Run(DriveCommand::MotorRead), 0u);
    EXPECT_EQ(drive.WriteParameter(pid::Ci, 60), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ls, 200), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1200), WriteOutcome::Queued);
    drive.RdErrorIntvalTimer();
    Run(300);
    const auto frames = Frames(port);
    const auto read = std::find(frames.begin(), frames.end(), "C0");
    const auto write = std::find(frames.begin(), frames.end(), "D0=1200");
    ASSERT_TRUE(read < write && write != frames.end());
    EXPECT_EQ(shown, std::vector<int16_t>{1200});
    EXPECT_EQ(session.mirror.GetI16(pid::Cp), 1200);
    EXPECT_EQ(bus.Find(1)->values[pid::Cp], (std::vector<uint8_t>{0xB0, 0x04}));
}

TEST_F(ParameterWriteTest, ANewConnectionOrALostLinkDropsWaitingWrites) {
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1200), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Ci, 50), WriteOutcome::Queued);
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1300), WriteOutcome::Queued);
    bus.drives.clear();  // the first write's answer is already on its way
    Run(1000);
    EXPECT_TRUE(session.link.IsLinkLost());
    EXPECT_TRUE(drive.WritesIdle());
    EXPECT_EQ(Frames(port), (std::vector<std::string>{"D0=1200", "D1=50", "D1=50", "D1=50", "D1=50"}));
    EXPECT_EQ(linkLost, 1);

    bus.drives = {{1}};
    drive.ConnectDrive(1, 9600, 1);
    EXPECT_EQ(drive.WriteParameter(pid::Cp, 1400), WriteOutcome::NotSent);
    EXPECT_TRUE(drive.WritesIdle());
}

}  // namespace
}  // namespace ordalis::test
