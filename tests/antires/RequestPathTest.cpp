// The request path over the real link, with a drive that answers when the test says: how
// each request ends, and a capture whose sample request is refused.
#include <QApplication>
#include <algorithm>

#include "core/CaptureSequence.h"
#include "tests/antires/DriveWindowFixture.h"

namespace ordalis::test {
namespace {

class RequestPathTest : public DriveWindowTest {
protected:
    std::vector<std::pair<RequestId, RequestResult>> ended;
    QObject watch;
    RequestPathTest() {
        QObject::connect(&drive, &DriveAccess::RequestDone, &watch,
                         [this](RequestId id, const RequestResult& r) { ended.push_back({id, r}); });
    }
    // How request id ended; fails unless it ended exactly once.
    RequestResult EndOf(RequestId id) {
        QApplication::processEvents();
        int n = 0;
        RequestResult result;
        for (const auto& [i, r] : ended)
            if (i == id) {
                ++n;
                result = r;
            }
        EXPECT_EQ(n, 1) << "request " << id;
        return result;
    }
};

TEST_F(RequestPathTest, EveryRequestEndsOnceDoneRefusedNoAnswerOrDropped) {
    const RequestId done = drive.Run(DriveCommand::MotorRead);
    AnswerAll();
    EXPECT_EQ(EndOf(done).outcome, Outcome::Done);

    // The drive refuses the third record (encoder lines) with its code 6; the list goes on.
    const RequestId refused = drive.Run(DriveCommand::MotorRead);
    Answer();
    Answer();
    Answer(6);
    AnswerAll();
    const RequestResult r = EndOf(refused);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.id, pid::EncoderLines);

    // Error answers to every re-send: refused with code 0.
    const RequestId errors = drive.Run(DriveCommand::AutoTune);
    for (int i = 0; i < 4; ++i) Answer(1);
    EXPECT_EQ(EndOf(errors).outcome, Outcome::Refused);
    EXPECT_EQ(EndOf(errors).code, 0);

    // A new connection drops the request on the wire and the one waiting behind it.
    const RequestId onTheWire = drive.Run(DriveCommand::AutoTune);
    const RequestId waiting = drive.Run(DriveCommand::MotorRead);
    Connect();
    EXPECT_EQ(EndOf(onTheWire).outcome, Outcome::Dropped);
    EXPECT_EQ(EndOf(waiting).outcome, Outcome::Dropped);

    // No answer: the request hears it, the one behind it is dropped, the link is lost once.
    const RequestId unanswered = drive.Run(DriveCommand::AutoTune);
    const RequestId behind = drive.Run(DriveCommand::MotorRead);
    Silence();
    EXPECT_EQ(EndOf(unanswered).outcome, Outcome::NoAnswer);
    EXPECT_EQ(EndOf(behind).outcome, Outcome::Dropped);
    EXPECT_EQ(linkLost, 1);
    EXPECT_EQ(drive.Run(DriveCommand::MotorRead), 0u);
    EXPECT_EQ(drive.WhyNotTaken(), NotTaken::NotReady);
}

// A file loaded after slider moves: the file's values are the last asked for, so they are
// what the drive and the mirror end with.
TEST_F(RequestPathTest, AFilesWriteBackSupersedesWritesOfItsParameters) {
    ASSERT_EQ(drive.WriteParameter(pid::Res1Amplitude, 5), WriteOutcome::Queued);
    ASSERT_EQ(drive.WriteParameter(pid::Res1Phase, 300), WriteOutcome::Queued);
    EXPECT_EQ(Sent(), Sends{"D131=5"});
    session.mirror.SetU16(pid::Res1Amplitude, 1310);  // as the file's values are applied
    session.mirror.SetU16(pid::Res1Phase, 1320);
    ASSERT_TRUE(drive.StartWriteBack(session.lists.WriteBackList));
    for (int i = 0; i < 100 && scripted.Waiting(); ++i) {
        Answer();
        timers.Advance(100);
        QApplication::processEvents();
    }
    const Sends sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "D132=300"), 0);
    EXPECT_EQ(scripted.params[pid::Res1Amplitude], 1310);
    EXPECT_EQ(scripted.params[pid::Res1Phase], 1320);
    EXPECT_EQ(session.mirror.GetU16(pid::Res1Amplitude), 1310);
    EXPECT_EQ(session.mirror.GetU16(pid::Res1Phase), 1320);
}

// Used to: a sample request ended by the drive's code or by error answers let the RunQueue
// start its list over: a stray TraceStatus write and more reads after the capture ended.
TEST_F(RequestPathTest, ARefusedSampleRequestEndsTheCaptureWithNothingMoreSent) {
    for (const uint8_t code : {uint8_t{5}, uint8_t{1}}) {
        SCOPED_TRACE(int(code));
        CaptureSequence capture(drive.Capture());
        std::vector<CaptureEnd> ends;
        capture.OnEnded = [&](CaptureEnd e) { ends.push_back(e); };
        TraceBlock& trace = drive.Capture().Trace();
        trace.MaxSamples = 100;
        trace.SampleResolution = 62500;
        trace.TraceVariable[0] = 1;
        capture.MaxSamplesDone(Answered);
        capture.SetSingle(true);
        ASSERT_EQ(capture.Start(), StartResult::Started);
        Answer();  // the recorder started; the status is asked 100 ms later
        timers.Advance(100);
        QApplication::processEvents();
        trace.TraceStatus = TraceStatusComplete;
        Answer();  // complete: the samples are asked at once
        Sent();
        ASSERT_TRUE(scripted.Waiting());
        for (int i = 0; i < 4 && scripted.Waiting(); ++i) Answer(code);
        EXPECT_EQ(ends, std::vector<CaptureEnd>{CaptureEnd::Refused});
        // Only the re-sends of the sample request (100 samples from 0) that got error answers.
        EXPECT_EQ(Sent(), code == 1 ? Sends(3, "T16=0x640000") : Sends{});
        for (int i = 0; i < 10; ++i) {
            timers.Advance(100);
            QApplication::processEvents();
        }
        EXPECT_FALSE(scripted.Waiting());
        EXPECT_EQ(Sent(), Sends{});
        EXPECT_FALSE(session.link.Queue(RunQueue).busy);
    }
}

}  // namespace
}  // namespace ordalis::test
