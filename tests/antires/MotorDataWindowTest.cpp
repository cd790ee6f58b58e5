// The motor-parameter window asks for the motor data on every showing and fills its edits
// when the request is done.
#include <QLineEdit>
#include <QTest>

#include "dialogs/MotorDataWindow.h"
#include "tests/antires/DriveWindowFixture.h"

namespace ordalis::test {
namespace {

// The member initializer runs after the fixture's constructor has connected, so each test starts
// with the poll at rest and Sent() empty.
class MotorData : public DriveWindowTest {
protected:
    QWidget* win = CreateMotorDataWindow(drive, &owner);

    QString Text(const char* edit) const { return Find<QLineEdit>(win, edit)->text(); }
    // Hiding first makes every call a fresh showing, even when the window is already visible, and
    // each showing starts a motor read.
    void Show() {
        win->hide();
        win->show();
        QApplication::processEvents();
    }
};

// The texts expected here: Ls and Rs at one hundredth (250 gives 2.5, 1234 gives 12.34), and
// Edit13 at four times the encoder lines (1000 gives 4000, 2500 gives 10000), shown read-only.
TEST_F(MotorData, EveryShowingReadsTheMotorAndFillsTheEdits) {
    scripted.params = {{pid::Ls, 250}, {pid::Rs, 75}, {pid::EncoderLines, 1000}, {pid::PolePairs, 50}};
    Show();
    AnswerAll();
    // Every showing sends the same four reads, in this order.
    EXPECT_EQ(Sent(), (Sends{"C127", "C128", "C129", "C130"}));
    EXPECT_EQ(Text("Edit9"), QStringLiteral("2.5"));
    EXPECT_EQ(Text("Edit10"), QStringLiteral("0.75"));
    EXPECT_EQ(Text("Edit11"), QStringLiteral("50"));
    EXPECT_EQ(Text("Edit12"), QStringLiteral("1000"));
    EXPECT_EQ(Text("Edit13"), QStringLiteral("4000"));
    EXPECT_FALSE(Find<QLineEdit>(win, "Edit13")->isEnabled());

    scripted.params[pid::EncoderLines] = 2500;
    scripted.params[pid::Ls] = 1234;
    Show();
    AnswerAll();
    EXPECT_EQ(Sent(), (Sends{"C127", "C128", "C129", "C130"}));
    EXPECT_EQ(Text("Edit9"), QStringLiteral("12.34"));
    EXPECT_EQ(Text("Edit13"), QStringLiteral("10000"));
}

// Edits outside the four the read fills keep what they hold, and Edit1 stays empty.
TEST_F(MotorData, EditsTheDriveDoesNotFillAreLeftAlone) {
    Find<QLineEdit>(win, "Edit3")->setText(QStringLiteral("0.48"));
    Show();
    AnswerAll();
    EXPECT_EQ(Text("Edit3"), QStringLiteral("0.48"));
    EXPECT_EQ(Text("Edit1"), QString());
}

// Records one to three are answered, the encoder lines with 7 among them. Because the fourth goes
// unanswered, nothing is filled and Edit12 keeps 1000.
TEST_F(MotorData, NoAnswerKeepsTheEarlierTextsAndOpensTheFailureDialog) {
    scripted.params = {{pid::EncoderLines, 1000}};
    Show();
    AnswerAll();
    ASSERT_EQ(Text("Edit12"), QStringLiteral("1000"));
    scripted.params[pid::EncoderLines] = 7;
    Show();
    Answer();
    Answer();
    Answer();
    Silence();  // the last record goes unanswered
    EXPECT_EQ(linkLost, 1);
    EXPECT_EQ(Text("Edit12"), QStringLiteral("1000"));
}

// The write holds the link, so only D0=5 is out until it is answered; the four reads follow.
TEST_F(MotorData, AReadAskedWhileAnotherWriteIsOnItsWayGoesOutAfterIt) {
    ASSERT_EQ(drive.WriteParameter(pid::Cp, 5), WriteOutcome::Queued);
    Show();
    EXPECT_EQ(Sent(), Sends{"D0=5"});
    Answer();
    AnswerAll();
    EXPECT_EQ(Sent(), (Sends{"C127", "C128", "C129", "C130"}));
}

// Used to drop the drive's refusal without a word.
TEST_F(MotorData, ARefusedReadIsToldAndTheEditsKeepWhatTheyShowed) {
    scripted.params[pid::EncoderLines] = 1000;
    Show();
    AnswerAll();
    ASSERT_EQ(Text("Edit12"), QStringLiteral("1000"));
    // Language 1 makes the message English, which the text check below relies on.
    session.settings.LanguageIndex = 1;
    scripted.params[pid::EncoderLines] = 7;
    Show();
    Answer();
    Answer();
    Answer(6);  // the encoder lines
    AnswerAll();
    QApplication::processEvents();
    ASSERT_EQ(prompt.messages.size(), 1);
    // 129 is the id of the third request, the one refused with code 6.
    EXPECT_TRUE(prompt.messages[0].contains("refused the read of parameter 129")) << prompt.messages[0].toStdString();
    EXPECT_EQ(Text("Edit12"), QStringLiteral("1000"));
}

}  // namespace
}  // namespace ordalis::test
