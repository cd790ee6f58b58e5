// The session's side of a window's drive command: values are stored only when the
// command is taken, it waits its turn behind a write, and the generator's running state is
// told once per change.
#include "tests/antires/DriveWindowFixture.h"

namespace ordalis::test {
namespace {

using DriveCommands = DriveWindowTest;

TEST_F(DriveCommands, StoresAndSendsInTurnOrStoresNothing) {
    EXPECT_EQ(drive.WriteParameter(pid::Res1Amplitude, 7, {0, 65535}), WriteOutcome::Queued);
    EXPECT_EQ(Sent(), Sends{"D131=7"});
    // The Lev2Queue is busy with that write: the command waits, its values stored.
    EXPECT_NE(drive.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, -40000}, {pid::WorkMode, WorkModeGeneratorOn}}),
              0u);
    EXPECT_EQ(session.mirror.GetI32(pid::GeneratorSpeed), -40000);
    EXPECT_EQ(Sent(), Sends{});
    Answer();
    EXPECT_EQ(Sent(), Sends{"D154=-40000"});
    Answer();
    EXPECT_EQ(Sent(), Sends{"D160=14"});
    Answer();

    Silence();  // the poll's watchdog is resting: a lost link by a request of ours
    drive.WriteParameter(pid::Res1Amplitude, 9, {0, 65535});
    Silence();
    ASSERT_TRUE(session.link.IsLinkLost());
    EXPECT_EQ(drive.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, 5}, {pid::WorkMode, WorkModeGeneratorOff}}), 0u);
    EXPECT_EQ(drive.WhyNotTaken(), NotTaken::NotReady);
    EXPECT_EQ(session.mirror.GetI32(pid::GeneratorSpeed), -40000);
}

TEST_F(DriveCommands, GeneratorStateIsToldOncePerChange) {
    std::vector<bool> told;
    QObject::connect(&drive, &DriveSession::GeneratorRunningChanged, [&](bool on) { told.push_back(on); });
    for (int16_t mode : {WorkModeGeneratorOn, WorkModeGeneratorOn, WorkModeGeneratorOff}) {
        drive.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, 0}, {pid::WorkMode, mode}});
        AnswerAll();
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ordalis::test
