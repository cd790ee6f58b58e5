// "Export configuration…" and "Compare with file…" in the main window against the drive
// simulator: what the compare window shows, what "Write selected" sends and reports, and
// files that are refused before anything is read or written.
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include "app/ConfigActions.h"
#include "app/ConfigCompareWindow.h"
#include "app/ConfigTexts.h"
#include "core/ConfigurationFile.h"
#include "core/WholeFile.h"
#include "tests/files/FilesSimFixture.h"

namespace ordalis::test {
namespace {

// Drives the main window's configuration actions against the simulator: Answer scripts the modal
// dialogs, OpenCompare and WriteSelected trigger an action and wait for it to finish, and the
// remaining helpers read the compare window's rows and the link log.
class ConfigSim : public FilesSim {
protected:
    QString jsonPath = dir.filePath(QStringLiteral("drive.json"));
    // Set by the connection that WriteSelected makes, and never reset within a test, so it only
    // shows that some EEPROM save was reported since the first WriteSelected.
    bool eepromSaved = false;

    ConfigActions& Config() const { return *Find<ConfigActions>("ConfigActions"); }
    // Null while no compare window exists, so callers test the pointer before asking isVisible.
    ConfigCompareWindow* Compare() const { return Config().CompareWindow(); }

    // Answers the file dialogs with path, and the cross-model and EEPROM questions.
    void Answer(const QString& path, QMessageBox::StandardButton crossModel = QMessageBox::No,
                QMessageBox::StandardButton eeprom = QMessageBox::No) {
        // The lambda captures by value, so path and both buttons outlive this call and answer
        // every modal shown later in the test.
        prompt.onModal = [=](QDialog& d) {
            // A file dialog gets path selected and is accepted, whether it is the export's save
            // dialog or the compare's open dialog.
            if (auto* f = qobject_cast<QFileDialog*>(&d)) {
                f->selectFile(path);
                return int(QDialog::Accepted);
            }
            if (d.objectName() == u"ConfigCrossModel") return int(crossModel);
            if (d.objectName() == u"ConfigEepromQuestion") return int(eeprom);
            // Any other dialog is answered Rejected.
            return int(QDialog::Rejected);
        };
    }
    Configuration Current(const std::string& model = "LQ340") const {
        // The configuration is always built from the connected drive's mirror, even when another
        // model is named, as the cross-model test does with "HV120".
        return ConfigurationFromMirror(session->mirror, model, 1, QDateTime::currentDateTimeUtc());
    }
    void Save(const QString& path, const QByteArray& bytes) {
        QString error;
        // A fatal assertion here only returns from this helper; the calling test goes on.
        ASSERT_TRUE(WriteWholeFile(path, bytes, &error)) << error.toStdString();
    }
    // Changes a value of the configuration to another one the drive accepts.
    static void Change(Configuration& c, uint16_t id) {
        // Every value with this id is moved one step, up when raw + 1 is in the catalogue range,
        // otherwise down; for example a raw at its maximum of 100 becomes 99. An id that is not in
        // the configuration leaves it unchanged, and the id must be in the catalogue because its
        // entry is dereferenced.
        for (ConfigurationValue& v : c.parameters)
            if (v.id == id) v.raw = InRange(*FindCatalogueEntry(id), v.raw + 1) ? v.raw + 1 : v.raw - 1;
    }
    // No range check, so a test can store a value that the drive refuses, such as the maximum + 1.
    static void Set(Configuration& c, uint16_t id, int64_t raw) {
        for (ConfigurationValue& v : c.parameters)
            if (v.id == id) v.raw = raw;
    }
    // Opens the compare window for path; false when none opened (the read has ended).
    bool OpenCompare(const QString& path, QMessageBox::StandardButton crossModel = QMessageBox::No,
                     QMessageBox::StandardButton eeprom = QMessageBox::No) {
        // The answers must be set before the trigger because the file dialog opens inside it.
        Answer(path, crossModel, eeprom);
        Find<QAction>("MF_CompareConfig")->trigger();
        // The read is given up to 20000 ms, and the simulator's output is printed on a timeout.
        EXPECT_TRUE(WaitUntil([&] { return !Config().Reading(); }, 20000)) << sim->Output();
        // Lets a window that has just been shown become visible before it is checked.
        QApplication::processEvents();
        // False both when a question was declined and when the file was refused.
        return Compare() && Compare()->isVisible();
    }
    void WriteSelected() {
        // Connected before the click, so a save that the EEPROM question's Yes starts during the
        // write is still seen; each call adds another connection.
        QObject::connect(&Actions().Eeprom(), &EepromSave::Saved, [this] { eepromSaved = true; });
        Compare()->WriteButton()->click();
        // Waits for the whole write and its verification, up to 20000 ms.
        ASSERT_TRUE(WaitUntil([&] { return !Compare()->Writing(); }, 20000)) << sim->Output();
    }
    // Returns the row index in the window's order, or -1 when no row has this id.
    int Row(uint16_t id) const {
        const auto& rows = Compare()->Rows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].entry->id == id) return int(r);
        return -1;
    }
    QString Cell(uint16_t id, int column) const { return Compare()->Table()->item(Row(id), column)->text(); }
    bool Checkable(int row) const {
        return Compare()->Table()->item(row, ConfigCompareWindow::CheckColumn)->flags() & Qt::ItemIsUserCheckable;
    }
    // The ids keep the window's row order, so the tests compare them as ordered vectors.
    std::vector<uint16_t> RowsIn(CompareState state) const {
        std::vector<uint16_t> ids;
        for (const CompareRow& r : Compare()->Rows())
            if (r.state == state) ids.push_back(r.entry->id);
        return ids;
    }
    // Every parameter write the link sent since mark, whatever its queue: "D0".
    std::vector<std::string> Writes(size_t mark) const {
        std::vector<std::string> w;
        // Only entries whose characters 1 and 2 are ":D" count, and the first two characters are
        // dropped; an entry such as "1:D39" gives "D39".
        for (size_t i = mark; i < log.sent.size(); ++i)
            if (log.sent[i].compare(1, 2, ":D") == 0) w.push_back(log.sent[i].substr(2));
        return w;
    }
};

// An exported file compared with the same drive straight away gives all rows Equal, leaves nothing
// to write and sends no parameter write.
TEST_F(ConfigSim, ExportThenCompareWithTheSameDriveIsAllEqual) {
    Start({"--drive", "1:LQ340"});
    Answer(jsonPath);
    Find<QAction>("MF_ExportConfig")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(jsonPath); }, 20000)) << sim->Output();
    EXPECT_EQ(prompt.modals, QStringList{"ConfigSaveDialog"});
    QFile f(jsonPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Configuration read;
    QString error;
    ASSERT_TRUE(ReadConfiguration(f.readAll(), &read, &error)) << error.toStdString();
    EXPECT_EQ(read.model, "LQ340");
    EXPECT_EQ(read.parameters.size(), ConfigurationSettings("LQ340").size());

    // Taken before the compare, so any write that opening the compare window sends would show up
    // in Writes(mark).
    const size_t mark = log.sent.size();
    ASSERT_TRUE(OpenCompare(jsonPath));
    EXPECT_EQ(RowsIn(CompareState::Equal).size(), Compare()->Rows().size());
    EXPECT_FALSE(Compare()->WriteButton()->isEnabled());
    EXPECT_TRUE(Writes(mark).empty());
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

// Used to stay open with its old differences after a new connection: "Write selected"
// then wrote them into whatever drive was read back, another model included.
TEST_F(ConfigSim, ANewReadBackClosesTheCompareWindow) {
    Start({"--drive", "1:LQ340"});
    Answer(jsonPath);
    Find<QAction>("MF_ExportConfig")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(jsonPath); }, 20000)) << sim->Output();
    ASSERT_TRUE(OpenCompare(jsonPath));
    // A new connection and its read-back must close a compare window that is still open.
    drive->ConnectDrive(1, 115200, 1);
    ASSERT_TRUE(WaitUntil([&] { return drive->DriveReadBack(); }, 20000)) << sim->Output();
    EXPECT_FALSE(Compare() && Compare()->isVisible());
}

TEST_F(ConfigSim, ThreeChangedValuesAreWrittenVerifiedAndSaved) {
    Start({"--drive", "1:LQ340"});
    Configuration file = Current();
    for (uint16_t id : {pid::Cp, pid::IdleDelay, pid::Smoothing}) Change(file, id);
    Save(jsonPath, WriteConfiguration(file));
    // No to the cross-model question, which a file of the same model does not ask, and Yes to the
    // EEPROM question after the write.
    ASSERT_TRUE(OpenCompare(jsonPath, QMessageBox::No, QMessageBox::Yes));
    const std::vector<uint16_t> differ = {pid::Cp, pid::IdleDelay, pid::Smoothing};
    ASSERT_EQ(RowsIn(CompareState::Differs), differ);
    // The differing rows come before the others and are checked by default.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Row(differ[size_t(r)]), r) << "differences first";
        EXPECT_EQ(Compare()->Table()->item(r, ConfigCompareWindow::CheckColumn)->checkState(), Qt::Checked);
    }
    const size_t mark = log.sent.size();
    WriteSelected();
    // Only the three checked rows are written, in row order.
    EXPECT_EQ(Writes(mark), (std::vector<std::string>{"D0", "D39", "D98"}));
    for (uint16_t id : differ) {
        EXPECT_EQ(Cell(id, ConfigCompareWindow::StateColumn), ConfigTexts::kVerified.Text(0)) << id;
        // Looks up the file's raw value for id, which the mirror holds once the write has been
        // verified.
        EXPECT_EQ(MirrorValue(session->mirror, id), file.parameters[size_t(std::find_if(file.parameters.begin(),
            file.parameters.end(), [id](const ConfigurationValue& v) { return v.id == id; }) - file.parameters.begin())].raw);
    }
    // The EEPROM question comes after the write, as the last modal.
    EXPECT_EQ(prompt.modals.back(), QStringLiteral("ConfigEepromQuestion"));
    ASSERT_TRUE(WaitUntil([&] { return eepromSaved; })) << "Yes runs the tool bar's EEPROM save";
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
}

TEST_F(ConfigSim, OutOfRangeValueIsShownAndNotWritten) {
    Start({"--drive", "1:LQ340"});
    Configuration file = Current();
    Change(file, pid::Cp);
    // One above the catalogue maximum: the row shows the range and cannot be checked, so only Cp
    // is written.
    Set(file, pid::Ls, FindCatalogueEntry(pid::Ls)->range.max + 1);
    Save(jsonPath, WriteConfiguration(file));
    ASSERT_TRUE(OpenCompare(jsonPath));
    EXPECT_EQ(RowsIn(CompareState::OutOfRange), std::vector<uint16_t>{pid::Ls});
    EXPECT_FALSE(Checkable(Row(pid::Ls)));
    EXPECT_EQ(Cell(pid::Ls, ConfigCompareWindow::StateColumn),
              ConfigTexts::kOutOfRange.Text(0).arg(RangeDescription(*FindCatalogueEntry(pid::Ls))));
    const size_t mark = log.sent.size();
    WriteSelected();
    EXPECT_EQ(Writes(mark), std::vector<std::string>{"D0"});
}

TEST_F(ConfigSim, RefusedWriteShowsTheCodeAndTheDriveKeepsItsValue) {
    // The simulator is told to refuse writes of D98, which is Smoothing, so the Cp write still
    // succeeds.
    Start({"--drive", "1:LQ340", "--refuse-write", "1:98"});
    const int64_t kept = MirrorValue(session->mirror, pid::Smoothing);
    Configuration file = Current();
    Change(file, pid::Cp);
    Change(file, pid::Smoothing);
    Save(jsonPath, WriteConfiguration(file));
    ASSERT_TRUE(OpenCompare(jsonPath));
    WriteSelected();
    EXPECT_EQ(MirrorValue(session->mirror, pid::Smoothing), kept);
    // The state cell shows the drive's code 132 and the value the drive kept, and the drive column
    // is put back to that value.
    EXPECT_EQ(Cell(pid::Smoothing, ConfigCompareWindow::StateColumn),
              ConfigTexts::kRefusedKeeps.Text(0).arg(132).arg(ShownValue(*FindCatalogueEntry(pid::Smoothing), kept)));
    EXPECT_EQ(Cell(pid::Smoothing, ConfigCompareWindow::DriveColumn),
              ShownValue(*FindCatalogueEntry(pid::Smoothing), kept));
    EXPECT_EQ(Cell(pid::Cp, ConfigCompareWindow::StateColumn), ConfigTexts::kVerified.Text(0));
    // The refusal appears only in the table, without a message box.
    EXPECT_TRUE(prompt.messages.isEmpty()) << "the window shows the refusal: " << prompt.messages.join('|').toStdString();
}

TEST_F(ConfigSim, CrossModelFileIsComparedOnlyWhenConfirmedAndOffersTheDrivesParameters) {
    Start({"--drive", "1:LQ340"});
    Configuration file = Current("HV120");
    // Every HV120 setting is changed, so each one that the LQ340 also has becomes a difference.
    for (const ConfigurationValue& v : Current("HV120").parameters) Change(file, v.id);
    Save(jsonPath, WriteConfiguration(file));
    // Answering No to the cross-model question opens no window.
    EXPECT_FALSE(OpenCompare(jsonPath, QMessageBox::No));
    EXPECT_EQ(prompt.modals.back(), QStringLiteral("ConfigCrossModel"));

    ASSERT_TRUE(OpenCompare(jsonPath, QMessageBox::Yes));
    const std::vector<uint16_t> notOnModel = RowsIn(CompareState::NotOnModel);
    EXPECT_FALSE(notOnModel.empty()) << "the HV120's own settings";
    for (int r = 0; r < int(Compare()->Rows().size()); ++r) {
        const CompareRow& row = Compare()->Rows()[size_t(r)];
        // A row is checkable exactly when it differs, and every checkable row is a setting of the
        // LQ340.
        EXPECT_EQ(Checkable(r), row.state == CompareState::Differs) << row.entry->id;
        EXPECT_TRUE(!Checkable(r) || ModelHas(*row.entry, "LQ340")) << row.entry->id;
    }
    const size_t mark = log.sent.size();
    WriteSelected();
    const std::vector<std::string> writes = Writes(mark);
    EXPECT_FALSE(writes.empty());
    // None of the HV120-only settings is written.
    for (uint16_t id : notOnModel) EXPECT_EQ(std::count(writes.begin(), writes.end(), "D" + std::to_string(id)), 0) << id;
}

TEST_F(ConfigSim, ParameterFileShowsWhatItWouldChange) {
    Start({"--drive", "1:LQ340"});
    // A parameter file (espPath) that differs from the drive only in Smoothing, one above the
    // drive's value.
    WriteFileWith(pid::Smoothing, uint16_t(session->mirror.GetU16(pid::Smoothing) + 1));
    ASSERT_TRUE(OpenCompare(espPath));
    EXPECT_EQ(RowsIn(CompareState::Differs), std::vector<uint16_t>{pid::Smoothing});
    // Every other id in the parameter file compares Equal.
    EXPECT_EQ(RowsIn(CompareState::Equal).size(), kParameterFileIds.size() - 1);
    Compare()->close();
    QApplication::processEvents();
    // Another model code: the parameter file's own message.
    session->mirror.SetU16(pid::ModelCode, uint16_t(session->mirror.GetU16(pid::ModelCode) + 1));
    EXPECT_FALSE(OpenCompare(espPath));
    EXPECT_EQ(prompt.messages, QStringList{Text(*session, FileTexts::kModelMismatch)});
}

// A hand-edited or foreign file: a message naming the problem, nothing read or written.
TEST_F(ConfigSim, MalformedFileIsNamedAndNothingIsWritten) {
    Start({"--drive", "1:LQ340"});
    Configuration changed = Current();
    Change(changed, pid::Cp);
    const QByteArray good = WriteConfiguration(changed);
    QByteArray noRaw = good, textRaw = good, twice = good;
    // The first "raw": its number, up to the comma after it.
    const qsizetype raw = good.indexOf("\"raw\"");
    const qsizetype end = good.indexOf(',', raw);
    noRaw.replace(raw, end - raw, "\"rawx\": 0");
    textRaw.replace(raw, end - raw, "\"raw\": \"12\"");
    // Puts a second "model" key in front of the first one.
    twice.replace("\"model\"", "\"model\": \"LQ340\",\n    \"model\"");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* detail;
    } cases[] = {
        {"missing.json", noRaw, "key \"raw\" is missing"},
        {"type.json", textRaw, "\"raw\" must be a whole number"},
        {"twice.json", twice, "key \"model\" is given twice"},
        {"junk.json", QByteArray(10 << 20, 'x'), "no configuration is larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        Save(path, c.bytes);
        // Cleared so that each case must give exactly one message of its own.
        prompt.messages.clear();
        const size_t mark = log.sent.size();
        EXPECT_FALSE(OpenCompare(path));
        ASSERT_EQ(prompt.messages.size(), 1);
        // The message names the file on its first line and the problem after the line break.
        EXPECT_TRUE(prompt.messages[0].startsWith(ConfigTexts::kBadFile.Text(0).arg(QString::fromLatin1(c.name)) + '\n'))
            << prompt.messages[0].toStdString();
        EXPECT_TRUE(prompt.messages[0].contains(QString::fromLatin1(c.detail))) << prompt.messages[0].toStdString();
        EXPECT_TRUE(Writes(mark).empty());
    }
}

}  // namespace
}  // namespace ordalis::test

namespace ordalis::test {
namespace {

// Pictures and sample files for a look (not a test): the compare window with differences in
// both languages and the exported JSON of an LQ340 and an HV120, into $ORDALIS_SHOTS_DIR.
// Run with --gtest_also_run_disabled_tests --gtest_filter='ConfigSim.DISABLED_*'.
TEST_F(ConfigSim, DISABLED_ShotsAndSamples) {
    // Falls back to /tmp when the variable is unset.
    const QString out = qEnvironmentVariable("ORDALIS_SHOTS_DIR", QStringLiteral("/tmp"));
    for (const char* model : {"LQ340", "HV120"}) {
        Start({"--drive", std::string("1:") + model});
        const QString path = QDir(out).filePath(QStringLiteral("cfg-%1.json").arg(QString::fromLatin1(model)));
        QFile::remove(path);
        Answer(path);
        Find<QAction>("MF_ExportConfig")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(path); }, 20000));
        // For the HV120 only the export is wanted, so the loop ends here.
        if (std::string(model) == "HV120") break;
        Configuration file = Current();
        for (uint16_t id : {pid::Cp, pid::IdleDelay, pid::Smoothing}) Change(file, id);
        // Together with the three changed values, this gives both writable differences and an
        // out-of-range row in the pictures.
        Set(file, pid::Ls, FindCatalogueEntry(pid::Ls)->range.max + 1);
        Save(jsonPath, WriteConfiguration(file));
        ASSERT_TRUE(OpenCompare(jsonPath));
        const auto shoot = [&](const char* name) {
            for (uint8_t lang : {0, 1}) {
                session->settings.LanguageIndex = lang;
                // Hiding and showing again makes the window appear in the language just set before
                // it is grabbed, as config-compare-0.png and config-compare-1.png, for example.
                Compare()->hide();
                Compare()->show();
                QApplication::processEvents();
                Compare()->grab().save(QDir(out).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(lang)));
            }
            // Put back to 0, so the steps that follow run in the first language.
            session->settings.LanguageIndex = 0;
        };
        shoot("config-compare");
        WriteSelected();
        shoot("config-written");
        // Stops the LQ340's simulator before the HV120 is started on the next pass.
        Stop();
    }
}

}  // namespace
}  // namespace ordalis::test
