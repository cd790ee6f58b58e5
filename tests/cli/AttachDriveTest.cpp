// The session's attach, the command-line tool's connection: a drive reached at the rate it
// runs at, nothing else on the bus changed, one opened port for a line of drives.
#include "tests/core/CoreFixture.h"

namespace ordalis::test {
namespace {

using Strings = std::vector<std::string>;

class AttachTest : public CoreTest {
protected:
    bool Has(const std::string& what) const {
        for (const std::string& e : port.events)
            if (e.find(what) != std::string::npos) return true;
        return false;
    }
};

TEST_F(AttachTest, TriesEachRateWithoutWakeUpOrRateWrite) {
    bus.drives = {{1, 38400}, {3, 19200}};
    drive.AttachDrive(1, {9600, 38400}, 1, false);
    Run(1000);
    EXPECT_EQ(drive.CurrentState(), LinkState::Ready);
    EXPECT_EQ(session.mirror.ModelName(), "LQ340");
    EXPECT_EQ(port.BaudRate(), 38400);
    EXPECT_FALSE(Has("baud 110")) << "no wake-up";
    EXPECT_FALSE(Has("D53")) << "no rate write";
    EXPECT_EQ(bus.Find(1)->baud, 38400);
    EXPECT_EQ(bus.Find(3)->baud, 19200);
    // Time-out and re-sends as they were before the short probes.
    EXPECT_EQ(session.link.Queue(RunQueue).answerTimeout, 200);
    EXPECT_EQ(session.link.Queue(RunQueue).timeoutRetryLimit, 3);
}

TEST_F(AttachTest, ALineOfDrivesIsReadBackOverOnePortOpenedOnce) {
    bus.drives = {{1, 115200}, {2, 115200}, {3, 19200}};
    int done = 0;
    QObject::connect(&drive, &DriveSession::ReadBackDone, [&](const QString&) { ++done; });
    for (uint8_t address : {1, 2, 3}) {
        SCOPED_TRACE(address);
        drive.AttachDrive(4, {115200, 19200}, address, true);
        for (int i = 0; i < 100 && drive.CurrentState() != LinkState::Ready; ++i) Run(100);
        EXPECT_EQ(drive.CurrentState(), LinkState::Ready);
        EXPECT_EQ(done, address) << "each read-back counts from 0";
    }
    EXPECT_EQ(std::count(port.events.begin(), port.events.end(), std::string("0 open")), 1);
    EXPECT_FALSE(Has("close"));
}

TEST_F(AttachTest, NoAnswerAtAnyRateIsALostLink) {
    bus.drives = {{1, 57600}};
    drive.AttachDrive(1, {9600, 19200}, 1, false);
    Run(2000);
    EXPECT_EQ(drive.CurrentState(), LinkState::Lost);
    EXPECT_EQ(linkLost, 1);
}

}  // namespace
}  // namespace ordalis::test
