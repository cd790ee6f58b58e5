/*
 * Starts the main window on the fixture's fake port and prompt, and checks what start-up does with
 * the settings file. It checks which language is read and whether a stored link brings the note
 * and a reconnect or an empty one brings the wizard after a one-second delay. It also checks what
 * is written back when the window closes. Further tests follow the single note dialog across
 * language switches and check which object owns the log window.
 */
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "app/NoteDialog.h"
#include "tests/app/AppFixture.h"
#include "core/DriveSession.h"

namespace ordalis::test {
namespace {

using Startup = AppFixture;

// Without a settings file the menu is Chinese, the wizard waits on a one-second single-shot timer
// and nothing is written until the window closes.
TEST_F(Startup, FirstStartOpensWizardAfterOneSecondAndWritesDefaultsAtClose) {
    Start();
    EXPECT_EQ(win->currentMenu()->objectName(), "ChnMenu_Admin");
    EXPECT_TRUE(prompt.modals.isEmpty());
    QTimer* delay = win->selComModeDelay();
    EXPECT_EQ(delay->objectName(), "SelComModeDelay");
    EXPECT_TRUE(delay->isActive());
    EXPECT_TRUE(delay->isSingleShot());
    EXPECT_EQ(delay->interval(), 1000);
    EXPECT_FALSE(QFile::exists(cfgPath));

    ASSERT_TRUE(WaitUntil([&] { return !prompt.modals.isEmpty(); }));  // the real timer fires
    EXPECT_EQ(prompt.modals, QStringList{"TForm2"});
    EXPECT_FALSE(delay->isActive());

    win->close();
    const QByteArray text = ReadCfg();
    EXPECT_TRUE(text.contains("[pset0]\r\nLauguageMode=0\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("[pset1]\r\nLastComMode=0\r\n")) << text.constData();
    // The default link record is written in full: FFFF followed by 340 zeros.
    EXPECT_TRUE(text.contains("[pset3]\r\nlinkinf=FFFF" + QByteArray(340, '0') + "\r\n")) << text.constData();
    // Written in the order linkinf, LastComMode, LauguageMode.
    EXPECT_LT(text.indexOf("linkinf"), text.indexOf("LastComMode"));
    EXPECT_LT(text.indexOf("LastComMode"), text.indexOf("LauguageMode"));
}

TEST_F(Startup, EnglishFromTheFile) {
    WriteCfg("[pset0]\nLauguageMode=1\n");
    Start();
    EXPECT_EQ(win->currentMenu()->objectName(), "EngMenu_User");
    EXPECT_EQ(Find<QToolButton>("TB_Osc")->toolTip(), "Osc");
    EXPECT_EQ(Find<QToolButton>("TB_SaveEep")->toolTip(), "Save Parameter To EEPROM");
    win->close();
    EXPECT_TRUE(ReadCfg().contains("LauguageMode=1\n"));
}

TEST_F(Startup, UnknownLanguageValueIsChinese) {
    // Language value 5 is taken as Chinese.
    WriteCfg("[pset0]\nLauguageMode=5\n");
    Start();
    EXPECT_EQ(win->currentMenu()->objectName(), "ChnMenu_Admin");
    EXPECT_EQ(Find<QToolButton>("TB_Osc")->toolTip(), "示波器");
}

TEST_F(Startup, ShortLinkRecordGivesDefaultAndTheWizard) {
    // The stored record is cut to 342 hex characters, so it is rejected, the default record is
    // used and the wizard delay starts.
    const std::string hex = StoredLink().ToHex().substr(0, 342);
    WriteCfg(QByteArray("[pset1]\nLastComMode=1\n[pset3]\nlinkinf=") + hex.c_str() + "\n");
    Start();
    EXPECT_EQ(session->settings.linkRecord.bytes, LinkRecord::Default().bytes);
    EXPECT_TRUE(win->selComModeDelay()->isActive());
    EXPECT_TRUE(prompt.modals.isEmpty());
}

TEST_F(Startup, StoredLinkShowsNoteThenReconnects) {
    WriteStoredLink();
    // Runs inside Start, because the note comes up during start-up; the port must not have been
    // opened yet at that point.
    prompt.onModal = [this](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TForm10");
        EXPECT_EQ(port.openCount, 0) << "the connection starts after the note closes";
        return int(QDialog::Accepted);
    };
    Start();
    EXPECT_FALSE(win->selComModeDelay()->isActive());
    EXPECT_EQ(prompt.modals, QStringList{"TForm10"});
    EXPECT_EQ(port.CommName(), "COM1");
    EXPECT_EQ(session->link.SlaveAddress, 0xA);
    ASSERT_FALSE(port.baudHistory.empty());
    EXPECT_EQ(port.baudHistory.front(), 110);  // the wake-up byte
    EXPECT_TRUE(drive->IsConnecting());
    ASSERT_EQ(Find<QTreeWidget>("TreeView1")->topLevelItemCount(), 1);
    EXPECT_EQ(Find<QTreeWidget>("TreeView1")->topLevelItem(0)->text(0), "连接");
}

// The note before each reconnect, at start-up in Chinese and after each language switch:
// one dialog, its texts set anew at each showing.
TEST_F(Startup, NoteDialogTranslatesItself) {
    struct Note {
        const char* caption;
        const char* firstLine;  // the note is two texts joined by a line break (CR LF)
        const char* secondLine;
        const char* button;
    };
    const Note chinese{"注意", "当软件与驱动器间连接成功后,如遇到紧急情况,请按\"F8\"快捷键,使电机脱机!",
                       " 按\"确定\"后进入连接", "确定"};
    const Note english{"Please Note",
                       "After a successful connection between the software and drive, such as in case of emergency, ",
                       "please press the \"F8\" key, the motor off ", "OK"};
    struct Shown {
        const QDialog* dialog;
        QString caption, note, button;
    };
    std::vector<Shown> shown;
    // Shows the dialog as exec would, so texts set on showing are in place, then records caption,
    // label and button text.
    prompt.onModal = [&](QDialog& d) {
        d.show();  // what exec does first
        shown.push_back({&d, d.windowTitle(), d.findChild<QLabel*>("Label1")->text(),
                         d.findChild<QPushButton*>("Button1")->text()});
        d.hide();
        return int(QDialog::Accepted);
    };
    WriteStoredLink(0);
    Start();
    Find("English1")->trigger();
    QApplication::processEvents();
    Find("Chinese1")->trigger();
    QApplication::processEvents();
    // Start-up in Chinese, then after switching to English, then after switching back.
    const Note* expected[] = {&chinese, &english, &chinese};
    ASSERT_EQ(shown.size(), std::size(expected));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const Note& n = *expected[i];
        // Every showing reuses the dialog object of the first one.
        EXPECT_EQ(shown[i].dialog, shown[0].dialog);
        EXPECT_EQ(shown[i].caption.toStdString(), n.caption);
        // The label shows the CR LF as one line break.
        EXPECT_EQ(shown[i].note.toStdString(), std::string(n.firstLine) + "\n" + n.secondLine);
        EXPECT_EQ(shown[i].button.toStdString(), n.button);
    }
}

// Used to be created with the main window as its parent, which kept it above the main
// window like a dialog.
TEST_F(Startup, TheLogWindowIsATopLevelWindowOfItsOwn) {
    Start();
    // QPointer turns null when the widget is deleted, which the end of the test checks.
    QPointer<QWidget> log = win->dialogs().CommLog;
    ASSERT_FALSE(log.isNull());
    EXPECT_EQ(log->objectName(), "TForm3");
    EXPECT_FALSE(log->isVisible());
    EXPECT_EQ(log->parentWidget(), nullptr);
    log->show();
    ASSERT_NE(log->windowHandle(), nullptr);
    // No transient parent, so the window system does not keep the log above the main window.
    EXPECT_EQ(log->windowHandle()->transientParent(), nullptr);
    win.reset();
    EXPECT_TRUE(log.isNull()) << "the main window takes it along";
}

TEST_F(Startup, DamagedSelectionDoesNotReadPastTheRecord) {
    LinkRecord r = StoredLink();
    // Index 200 lies beyond the record's addresses; start-up then opens no port and falls back to
    // the wizard delay.
    r.SetSelectedAddressIndex(200);
    WriteCfg(QByteArray("[pset1]\nLastComMode=1\n[pset3]\nlinkinf=") + r.ToHex().c_str() + "\n");
    Start();
    EXPECT_EQ(port.openCount, 0);
    EXPECT_TRUE(win->selComModeDelay()->isActive());
}

TEST_F(Startup, UnwritableSettingsFileIsReported) {
    // A path inside a folder that does not exist, so writing at close fails and is reported once,
    // naming the path.
    cfgPath = dir.filePath("no-such-folder/cfg.ini");
    Start();
    win->close();
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(cfgPath)) << prompt.messages[0].toStdString();
}

}  // namespace
}  // namespace ordalis::test
