// The main window's side of files and EEPROM: the status bar's "not saved to EEPROM" and
// the question at close.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include "app/FileActions.h"
#include "app/ProgressWindow.h"
#include "core/FileTexts.h"
#include "tests/app/AppFixture.h"

namespace ordalis::test {
namespace {

class FileActionsApp : public AppFixture {
protected:
    int closed = 0;
    void Connect(const std::string& model = "LQ340") {
        Start();
        QObject::connect(win.get(), &MainWindow::Closed, [this] { ++closed; });
        port.Open();  // the connection itself is not played here
        ReadBack(model);
        win->progressWindow()->Timer1Timer();
        AnswerAll();
    }
    QLabel* NotSaved() const { return Find<QLabel>("EepromNotSaved"); }
    FileActions& Actions() const { return *Find<FileActions>("FileActions"); }
    // Answers the close question with the given button.
    void Answer(QMessageBox::StandardButton button) {
        prompt.onModal = [button](QDialog& d) { return d.objectName() == "EepromCloseQuestion" ? int(button) : 0; };
    }
};

TEST_F(FileActionsApp, StatusBarTellsOfUnsavedWorkInTheCurrentLanguage) {
    Connect();
    EXPECT_FALSE(NotSaved()->isVisibleTo(win.get()));
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1500), WriteOutcome::Queued);
    AnswerAll();
    EXPECT_TRUE(NotSaved()->isVisibleTo(win.get()));
    EXPECT_EQ(NotSaved()->text(), QStringLiteral("参数未保存到EEPROM"));
    Find<QToolButton>("TB_SaveEep")->click();
    AnswerAll();
    EXPECT_FALSE(NotSaved()->isVisibleTo(win.get()));
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1600), WriteOutcome::Queued);
    AnswerAll();
    Find("English1")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(NotSaved()->text(), QStringLiteral("Not saved to EEPROM"));
}

// Used to check only that nothing was asked with nothing unsaved.
TEST_F(FileActionsApp, CloseAsksWhileUnsaved) {
    Connect();
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1500), WriteOutcome::Queued);
    AnswerAll();
    QString question;
    QStringList buttons;
    int defaultButton = 0;
    prompt.onModal = [&](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        question = box.text();
        for (QAbstractButton* b : box.buttons()) buttons << b->text();
        defaultButton = box.standardButton(box.defaultButton());
        return int(QMessageBox::Cancel);
    };
    win->close();
    ASSERT_EQ(prompt.modals, QStringList{"EepromCloseQuestion"});
    EXPECT_EQ(question, FileTexts::kCloseQuestion.Text(0));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("否"), QStringLiteral("是")}));
    EXPECT_EQ(defaultButton, int(QMessageBox::Yes));
    EXPECT_EQ(closed, 0);
    // Saved: the window closes without a question.
    Find<QToolButton>("TB_SaveEep")->click();
    AnswerAll();
    win->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(prompt.modals.size(), 1);
}

TEST_F(FileActionsApp, CloseQuestionCancelStaysNoCloses) {
    Connect();
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1500), WriteOutcome::Queued);
    AnswerAll();
    Answer(QMessageBox::Cancel);
    win->close();
    EXPECT_EQ(prompt.modals, QStringList{"EepromCloseQuestion"});
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(win->isVisible());
    Answer(QMessageBox::No);
    win->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(prompt.modals.size(), 2);
}

TEST_F(FileActionsApp, CloseQuestionYesSavesThenCloses) {
    Connect();
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1500), WriteOutcome::Queued);
    AnswerAll();
    Answer(QMessageBox::Yes);
    win->close();
    EXPECT_EQ(closed, 0) << "not before the drive has answered";
    const auto sent = AnswerAll();
    ASSERT_FALSE(sent.empty()) << prompt.messages.join('|').toStdString();
    EXPECT_EQ(sent.front().first, CmdEeprom);
    QApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(prompt.modals, QStringList{"EepromCloseQuestion"});
}

// How the save asked for by the close question ends without closing.
enum class SaveEnd { NoAnswer, Dropped };

class ClosingSaveEnds : public FileActionsApp, public ::testing::WithParamInterface<SaveEnd> {};

// Used to: the save asked for by Yes got no answer (or a new connection dropped it), and
// the user's own save after the reconnect closed the program without a question.
TEST_P(ClosingSaveEnds, ALaterSaveDoesNotClose) {
    Connect();
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1500), WriteOutcome::Queued);
    AnswerAll();
    Answer(QMessageBox::Yes);
    win->close();
    ASSERT_EQ(prompt.modals, QStringList{"EepromCloseQuestion"});
    ASSERT_TRUE(Actions().Eeprom().Saving());
    if (GetParam() == SaveEnd::NoAnswer) {
        for (int i = 0; i < 4; ++i) timers.Advance(session->link.Queue(Lev2Queue).answerTimeout);
    } else {
        drive->Cancel();
    }
    QApplication::processEvents();
    ASSERT_FALSE(Actions().Eeprom().Saving());
    answered_ = port.written.size();  // the save stays unanswered
    // Reconnected, another change, and the user saves.
    session->link.ResetLink();  // as the connect operation does
    ReadBack("LQ340");
    win->progressWindow()->Timer1Timer();
    AnswerAll();
    ASSERT_EQ(drive->WriteParameter(pid::Cp, 1600), WriteOutcome::Queued);
    Find<QToolButton>("TB_SaveEep")->click();
    const auto sent = AnswerAll();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().first, CmdEeprom);
    QApplication::processEvents();
    EXPECT_FALSE(NotSaved()->isVisibleTo(win.get())) << "the save was answered";
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(win->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ends, ClosingSaveEnds, ::testing::Values(SaveEnd::NoAnswer, SaveEnd::Dropped));

}  // namespace
}  // namespace ordalis::test
