// The session's side of a window's drive command: values are stored only when the
// command is taken, it waits its turn behind a write, and the generator's running state
// follows the drive's answers.
#include "tests/antires/DriveWindowFixture.h"

namespace ordalis::test {
namespace {

using DriveCommands = DriveWindowTest;

TEST_F(DriveCommands, StoresAndSendsInTurnOrStoresNothing) {
    EXPECT_EQ(drive.WriteParameter(pid::Res1Amplitude, 7), WriteOutcome::Queued);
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
    drive.WriteParameter(pid::Res1Amplitude, 9);
    Silence();
    ASSERT_TRUE(session.link.IsLinkLost());
    EXPECT_EQ(drive.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, 5}, {pid::WorkMode, WorkModeGeneratorOff}}), 0u);
    EXPECT_EQ(drive.WhyNotTaken(), NotTaken::NotReady);
    EXPECT_EQ(session.mirror.GetI32(pid::GeneratorSpeed), -40000);
}

// The running state used to follow what was queued: a switch the drive refused left the
// status bar saying the generator ran (or stopped). It follows the drive's answers, is told
// once per change, and the refusal is reported.
TEST_F(DriveCommands, GeneratorStateFollowsTheDrivesAnswers) {
    std::vector<bool> told;
    QObject::connect(&drive, &DriveSession::GeneratorRunningChanged, [&](bool on) { told.push_back(on); });
    auto generator = [&](int16_t mode) {
        return drive.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, 100}, {pid::WorkMode, mode}});
    };
    ASSERT_NE(generator(WorkModeGeneratorOn), 0u);
    EXPECT_FALSE(drive.GeneratorRunning()) << "queued, not answered";
    AnswerAll();
    EXPECT_TRUE(drive.GeneratorRunning());
    generator(WorkModeGeneratorOn);
    AnswerAll();
    EXPECT_EQ(told, (std::vector<bool>{true}));

    // The drive refuses the switch-off: it still runs, and the user is told.
    generator(WorkModeGeneratorOff);
    EXPECT_TRUE(drive.GeneratorRunning());
    Answer();   // speed
    Answer(5);  // work mode refused
    AnswerAll();
    QApplication::processEvents();
    EXPECT_TRUE(drive.GeneratorRunning());
    EXPECT_EQ(told, (std::vector<bool>{true}));
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains("160")) << prompt.messages[0].toStdString();

    generator(WorkModeGeneratorOff);
    AnswerAll();
    EXPECT_FALSE(drive.GeneratorRunning());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ordalis::test
