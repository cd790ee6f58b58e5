// The log window: the flags its controls set, captions by language, Clear, Close, the
// memo fed by the log, and Save through a file dialog.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/CommLog.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "dialogs/CommLogWindow.h"
#include "link/Codec.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakeTimer.h"
#include "tests/uisupport/RecordingUiPrompt.h"

namespace ordalis::test {
namespace {

class CommLogWindowTest : public ::testing::Test {
protected:
    FakePort port{true};
    FakeTimerFactory timers;
    RecordingUiPrompt prompt;
    Session session{port, timers, prompt, 5};
    DriveSession drive{session, timers, prompt};
    CommLogWindow window{drive, nullptr};

    template <typename T>
    T* Find(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    std::array<bool, 3> Flags() {
        CommLog& log = window.Log();
        return {log.Flag(RunQueue), log.Flag(PollQueue), log.Flag(Lev2Queue)};
    }
    // Save, with path chosen in the file dialog.
    void SaveAs(const QString& path) {
        prompt.onModal = [path](QDialog& d) {
            auto* dialog = qobject_cast<QFileDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            dialog->selectFile(path);
            return int(QDialog::Accepted);
        };
        Find<QPushButton>("Button3")->click();
    }
    void Feed(const char* line) {
        const uint8_t bytes[3] = {0x5F, 0x01, 0x00};
        window.Log().LogFrame(std::string("12:00:00-0000  Send   "), line, bytes, 3, Lev2Queue);
    }
};

TEST_F(CommLogWindowTest, OpensLoggingTriggeredRecordsOnly) {
    EXPECT_EQ(window.objectName(), QStringLiteral("TForm3"));
    EXPECT_EQ(Flags(), (std::array<bool, 3>{false, false, false})) << "nothing before the first show";
    window.show();
    EXPECT_EQ(Flags(), (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(window.Log().Timer2().IsActive());
}

TEST_F(CommLogWindowTest, ControlsSetTheFlags) {
    window.show();
    auto* check = Find<QCheckBox>("CheckBox1");
    auto* triggered = Find<QRadioButton>("RadioButton1");
    auto* all = Find<QRadioButton>("RadioButton2");
    all->click();
    EXPECT_EQ(Flags(), (std::array<bool, 3>{true, true, true}));
    check->click();  // off
    EXPECT_EQ(Flags(), (std::array<bool, 3>{false, false, false}));
    triggered->click();  // acts while the check box is off
    EXPECT_EQ(Flags(), (std::array<bool, 3>{false, false, true}));
    all->click();
    EXPECT_EQ(Flags(), (std::array<bool, 3>{true, true, true}));
    check->click();  // on, all records selected
    EXPECT_EQ(Flags(), (std::array<bool, 3>{true, true, true}));
    Find<QPushButton>("Button2")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Flags(), (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(window.Log().Timer2().IsActive());
}

TEST_F(CommLogWindowTest, CaptionsFollowTheLanguageAtShow) {
    const struct {
        uint8_t language;
        const char* clear;
        const char* close;
    } cases[] = {{0, "清除", "关闭"}, {1, "Clear", "Close"}};
    for (const auto& c : cases) {
        session.settings.LanguageIndex = c.language;
        window.show();
        EXPECT_EQ(Find<QPushButton>("Button1")->text(), QString::fromUtf8(c.clear));
        EXPECT_EQ(Find<QPushButton>("Button2")->text(), QString::fromUtf8(c.close));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("通信日志"));
        window.close();
    }
}

TEST_F(CommLogWindowTest, MemoShowsTheFlushedLinesAndClearEmptiesIt) {
    window.show();
    Feed("Set kp");
    window.Log().Timer2Timer();
    EXPECT_EQ(window.Memo()->toPlainText(), QStringLiteral("12:00:00-0000  Send   Set kp:  5F 01 00 \n"));
    Feed("Set ki");
    Find<QPushButton>("Button1")->click();
    EXPECT_TRUE(window.Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(window.Log().Buffer().isEmpty());
}

// Real frames through the link, so that each has a meaning to decode: a write of Cp answered
// done, moved to the memo; a read of Ipeak answered 400, still buffered. The file holds every
// line as logged, followed by what its frame means.
TEST_F(CommLogWindowTest, SaveWritesMemoAndBufferWithTheirMeaning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exchange"));
    session.link.SlaveAddress = 1;
    session.link.SetFrameLog(&window.Log());
    window.show();
    uint8_t cp[2] = {0xB0, 0x04};  // 1200
    const CommandRecord write{CmdWrite, 0, 2, cp, 2, {}};  // kp
    session.link.SendLev2List(&write, 1);
    port.Inject(EncodeAnswer(1, 0, nullptr, 0));
    window.Log().Timer2Timer();
    const CommandRecord read{CmdRead, 37, 2, nullptr, 0, {}};  // Ipeak
    session.link.SendLev2List(&read, 1);
    const uint8_t ipeak[2] = {0x90, 0x01};  // 400
    port.Inject(EncodeAnswer(1, 0, ipeak, 2));
    session.link.SetFrameLog(nullptr);
    const QString logged = window.Memo()->toPlainText() + window.Log().Buffer();
    ASSERT_EQ(window.Memo()->toPlainText().count(u'\n'), 2);
    ASSERT_EQ(window.Log().Buffer().count(QStringLiteral("\r\n")), 2);

    SaveAs(path);
    EXPECT_EQ(prompt.modals, QStringList{"SaveLogDialog"});
    QFile f(path + ".txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the default extension is added";
    const QString saved = QString::fromUtf8(f.readAll());
    const struct {
        const char* frame;    // the frame's hex after its key byte, as the log shows it
        const char* meaning;  // appended to its line
    } lines[] = {
        {" 01 04 44 00 00 B0 04 ", "write 0 (kp) = 1200"},
        {" 01 00 00 ", "answer: done"},
        {" 01 02 43 25 00 ", "read 37 (Ipeak)"},
        {" 01 02 00 90 01 ", "answer: 37 (Ipeak) = 400"},
    };
    const QStringList loggedLines = logged.split(u'\n', Qt::SkipEmptyParts);
    const QStringList savedLines = saved.split(QStringLiteral("\r\n"));
    ASSERT_EQ(loggedLines.size(), 4);
    ASSERT_EQ(savedLines.size(), 5);  // CR LF after the last line too
    EXPECT_TRUE(savedLines[4].isEmpty());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i].meaning);
        const QString line = QString(loggedLines[i]).remove(u'\r');
        EXPECT_TRUE(line.contains(QString::fromLatin1(lines[i].frame))) << line.toStdString();
        EXPECT_EQ(savedLines[i].toStdString(), (line + " ; " + QString::fromLatin1(lines[i].meaning)).toStdString());
    }
    EXPECT_TRUE(prompt.messages.isEmpty());
}

// Used to give the system's English text alone in Chinese too: the cause comes first in the
// language, the system's text after it.
TEST_F(CommLogWindowTest, AFailedSaveNamesTheCauseInTheLanguage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/exchange.txt"));
    window.show();
    SaveAs(path);
    ASSERT_EQ(prompt.messages.size(), 1);
    const QString& message = prompt.messages[0];
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("通信记录 /"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("/missing/exchange.txt 无法保存: 文件夹不存在（")))
        << message.toStdString();
}

}  // namespace
}  // namespace ordalis::test
