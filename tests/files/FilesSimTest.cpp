// Parameter files and the EEPROM save in the main window against the drive simulator,
// with the real link, serial port and timers: the tool-bar actions through their file
// dialogs, the progress window, the poll, and the simulator's EEPROM state file.
#include "tests/files/FilesSimFixture.h"

namespace ordalis::test {
namespace {

TEST_F(FilesSim, LoadWritesTheFileInOrderAndEepromSaveSurvivesARestart) {
    Start({"--drive", "1:TR560"});
    const int16_t cp = int16_t(session->mirror.GetI16(pid::Cp) + 111);
    WriteFileWithCp(cp);
    const size_t mark = log.sent.size();
    Load();
    EXPECT_EQ(log.RunWrites(mark), kFileWrites);
    EXPECT_EQ(Gauge()->maximum(), 14);
    EXPECT_EQ(Gauge()->value(), 14);
    EXPECT_EQ(win->progressWindow()->Label()->text(), ProgressWindow::kWriteText.Text(0));
    ASSERT_TRUE(WaitUntil([&] { return !win->progressWindow()->isVisible(); })) << "closed by its Timer1";
    EXPECT_TRUE(drive->IsPolling());
    ASSERT_TRUE(WaitUntil([&] { return log.PollsAfter(mark + 28) >= 4; })) << "the poll runs again";
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();

    auto* notSaved = Find<QLabel>("EepromNotSaved");
    EXPECT_TRUE(notSaved->isVisibleTo(win.get()));
    EXPECT_EQ(notSaved->text(), Text(*session, FileTexts::kNotSavedStatus));
    bool saved = false;
    QObject::connect(&Actions().Eeprom(), &EepromSave::Saved, [&] { saved = true; });
    Click("TB_SaveEep");
    ASSERT_TRUE(WaitUntil([&] { return saved; })) << sim->Output();
    EXPECT_FALSE(notSaved->isVisibleTo(win.get()));
    QFile state(statePath);
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_TRUE(state.readAll().contains("\n0 " + QByteArray::number(cp) + "\n"));
    state.close();

    // A power cycle: the simulator starts again from its EEPROM image.
    Stop();
    Start({"--drive", "1:TR560"});
    EXPECT_EQ(session->mirror.GetI16(pid::Cp), cp);
    EXPECT_FALSE(Find<QLabel>("EepromNotSaved")->isVisibleTo(win.get()));
}

TEST_F(FilesSim, Hv120PollsAfterALoad) {
    Start({"--drive", "1:HV120"});
    EXPECT_FALSE(drive->IsPolling());
    WriteFileWithCp(int16_t(session->mirror.GetI16(pid::Cp) + 1));
    const size_t mark = log.sent.size();
    Load();
    EXPECT_EQ(log.RunWrites(mark), kFileWrites);
    EXPECT_TRUE(drive->IsPolling());
    ASSERT_TRUE(WaitUntil([&] { return log.PollsAfter(mark + 28) >= 4; }));
}

TEST_F(FilesSim, RefusedRecordIsReportedAndThePollRestarts) {
    // The HV120's read-back does not read parameter 97, so only the write-back meets it.
    Start({"--drive", "1:HV120", "--refuse", "1:97"});
    WriteFileWithCp(int16_t(session->mirror.GetI16(pid::Cp) + 1));
    Load();
    ASSERT_TRUE(WaitUntil([&] { return !prompt.messages.isEmpty(); }));
    EXPECT_EQ(prompt.messages,
              QStringList{Text(*session, FileTexts::kWriteBackFailed).arg(ParameterNumberAndName(0, pid::PulseMode))});
    EXPECT_FALSE(win->progressWindow()->isVisible());
    EXPECT_TRUE(drive->IsPolling());
}

// Used to: the file's value of a record the drive refused stayed in the mirror and the
// windows, so the next file save stored it and typing it again sent nothing. The drive
// refuses the read of it too: the last value known to the drive comes back.
TEST_F(FilesSim, RefusedRecordLeavesTheLastValueKnownToTheDrive) {
    Start({"--drive", "1:HV120", "--refuse", "1:131"});
    const uint16_t known = session->mirror.GetU16(pid::Res1Amplitude);
    const uint16_t inFile = uint16_t(known + 7);
    WriteFileWith(pid::Res1Amplitude, inFile);
    Load();
    ASSERT_TRUE(WaitUntil([&] { return !prompt.messages.isEmpty(); }));
    EXPECT_EQ(prompt.messages,
              QStringList{Text(*session, FileTexts::kWriteBackFailed).arg(ParameterNumberAndName(0, pid::Res1Amplitude))});
    ASSERT_TRUE(WaitUntil([&] { return drive->WritesIdle(); })) << "the read-back of 131 ended";
    EXPECT_EQ(session->mirror.GetU16(pid::Res1Amplitude), known);
    EXPECT_EQ(drive->WriteParameter(pid::Res1Amplitude, inFile), WriteOutcome::Queued);
}

TEST_F(FilesSim, FileDialogsAddTheExtensionAndReportBadFiles) {
    Start({"--drive", "1:LQ340"});
    const QString typed = dir.filePath(QStringLiteral("typed"));
    ChooseInDialog(typed);
    Click("TB_SaveFile");
    EXPECT_EQ(prompt.modals, QStringList{"SaveDialog1"});
    ASSERT_TRUE(QFile::exists(typed + ".esp")) << prompt.messages.join('|').toStdString() << " "
                                               << QDir(dir.path()).entryList().join(',').toStdString();
    EXPECT_EQ(QFileInfo(typed + ".esp").size(), 32);
    ChooseInDialog(dir.filePath(QStringLiteral("nothing-here.esp")));
    const size_t mark = log.sent.size();
    Click("TB_FileOpen");
    EXPECT_EQ(prompt.messages, QStringList{Text(*session, FileTexts::kFormatError)});
    EXPECT_TRUE(log.RunWrites(mark).empty());
    EXPECT_EQ(log.sent.size() - log.PollsAfter(mark), mark) << "nothing but the poll went out";
}

}  // namespace
}  // namespace ordalis::test
