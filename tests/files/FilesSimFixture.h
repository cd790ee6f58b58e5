/*
 * Starts the drive simulator and runs the main window against it. RequestLog is attached to the
 * session's link and records each sent frame as a short string. Start adds the simulator's EEPROM
 * state file to its arguments and writes a config that maps COM1 to the simulator's link. It then
 * builds the port, session, drive session and window, and waits for the reconnect. The helpers
 * answer the file dialog through the recording prompt, click tool buttons and build edited
 * parameter files. Load combines them and waits until the write-back has finished.
 */
#pragma once
// The main window against the drive simulator, with the real link, serial port and timers:
// the simulator started with the given drive and options, the program reconnecting to it,
// and the requests the link sent.
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>

#include "app/FileActions.h"
#include "app/ProgressWindow.h"
#include "core/FileTexts.h"
#include "core/ParameterFile.h"
#include "core/Texts.h"
#include "core/WriteTexts.h"
#include "link/FrameLog.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "tests/app/AppFixture.h"
#include "tests/simsupport/SimProcess.h"

namespace ordalis::test {

// Requests as the link sends them: "R:D0" for a RunQueue write of parameter 0.
class RequestLog : public FrameLog {
public:
    std::vector<std::string> sent;
    void LogFrame(const std::string& prefix, const std::string&, const uint8_t* b, size_t n, uint8_t level) override {
        // Only sent frames are kept, and only those with at least 6 bytes, because bytes 3 to 5
        // are read below.
        if (prefix.find("Send") == std::string::npos || n < 6) return;
        // The level picks a letter from "RPL", and the id is little-endian from bytes 4 and 5. For
        // example, level 0 with b[3]='D', b[4]=0x87 and b[5]=0 gives "R:D135".
        sent.push_back(std::string(1, "RPL"[level]) + ":" + char(b[3]) + std::to_string(b[4] | b[5] << 8));
    }
    std::vector<std::string> RunWrites(size_t mark = 0) const {
        std::vector<std::string> w;
        for (size_t i = mark; i < sent.size(); ++i)
            if (sent[i].rfind("R:D", 0) == 0) w.push_back(sent[i].substr(2));
        return w;
    }
    size_t PollsAfter(size_t mark) const {
        size_t n = 0;
        // Counts the entries whose letter is 'P', which is level 1.
        for (size_t i = mark; i < sent.size(); ++i) n += sent[i][0] == 'P';
        return n;
    }
};

// The fourteen RunQueue writes a load sends, in order, one for each value in the file. Tests also
// expect the gauge to reach 14.
inline const std::vector<std::string> kFileWrites = {"D0",   "D1",   "D97",  "D127", "D128", "D135", "D39",
                                              "D136", "D131", "D133", "D132", "D134", "D98",  "D99"};

class FilesSim : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cfgPath = dir.filePath(QStringLiteral("cfg.ini"));
    QString statePath = dir.filePath(QStringLiteral("eeprom.txt"));
    QString espPath = dir.filePath(QStringLiteral("tuned.esp"));
    std::unique_ptr<testing::SimProcess> sim;
    std::unique_ptr<QtSerialPort> port;
    QtTimerFactory timers;
    RecordingUiPrompt prompt;
    std::unique_ptr<Session> session;
    std::unique_ptr<DriveSession> drive;
    std::unique_ptr<MainWindow> win;
    RequestLog log;

    // The simulator with the given drive and options, and the program reconnecting to it.
    void Start(std::vector<std::string> simArgs) {
        // The state file in the temporary folder outlives Stop, so a second Start reloads the
        // saved EEPROM values.
        simArgs.insert(simArgs.end(), {"--state", statePath.toStdString()});
        sim = std::make_unique<testing::SimProcess>(std::move(simArgs));
        ASSERT_TRUE(sim->Start()) << sim->Output();
        const LinkRecord r = test::OneEntryLink(1, 115200, {1}, 0);
        QFile f(cfgPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[ports]\nCOM1=") + sim->LinkPath().c_str() + "\n[pset1]\nLastComMode=1\n[pset3]\nlinkinf=" +
                r.ToHex().c_str() + "\n");
        f.close();
        port = std::make_unique<QtSerialPort>(PortMap::FromIni(cfgPath));
        session = std::make_unique<Session>(*port, timers, prompt, 7u);
        session->link.SetFrameLog(&log);
        drive = std::make_unique<DriveSession>(*session, timers, prompt);
        win = std::make_unique<MainWindow>(*session, *drive, prompt, cfgPath);
        win->show();
        // The panel only becomes visible once the program has connected, which can take up to 20
        // s.
        ASSERT_TRUE(WaitUntil([&] { return Find<QWidget>("RzPanel1")->isVisible(); }, 20000)) << sim->Output();
        ASSERT_TRUE(Find<QWidget>("ToolBar1")->isEnabled());
        // Clears the modals recorded during startup, so each test sees only the dialogs it opened.
        prompt.modals.clear();
    }
    void Stop() {
        // Torn down in reverse order of construction, since the window holds the session and drive
        // session, and those hold the port. The simulator stops only after the port has closed.
        win.reset();
        drive.reset();
        session.reset();
        port.reset();
        if (sim) sim->Stop();
        sim.reset();
    }
    void TearDown() override { Stop(); }

    template <typename T>
    T* Find(const char* name) const {
        return win->findChild<T*>(QString::fromLatin1(name));
    }
    FileActions& Actions() const { return *Find<FileActions>("FileActions"); }
    QProgressBar* Gauge() const { return win->progressWindow()->Gauge(); }
    // Answers the next file dialog with this file name.
    void ChooseInDialog(const QString& path) {
        prompt.onModal = [path](QDialog& d) {
            auto* dialog = qobject_cast<QFileDialog*>(&d);
            // Any dialog that is not a file dialog is rejected.
            if (!dialog) return int(QDialog::Rejected);
            dialog->selectFile(path);
            return int(QDialog::Accepted);
        };
    }
    void Click(const char* button) { Find<QToolButton>(button)->click(); }
    // A file of the drive's current values with parameter id changed to value.
    void WriteFileWith(uint16_t id, uint16_t value) {
        ParameterFileImage image = BuildParameterFile(session->mirror, 0);
        // The position in kParameterFileIds gives the value's byte pair. For example, position 0
        // gives bytes 4 and 5, and position 13 gives bytes 30 and 31.
        const auto at = std::find(kParameterFileIds.begin(), kParameterFileIds.end(), id) - kParameterFileIds.begin();
        image[size_t(4 + 2 * at)] = uint8_t(value & 0xFF);
        image[size_t(5 + 2 * at)] = uint8_t(value >> 8);
        // The checksum is recomputed after the edit so that the load passes the format check.
        image[1] = FileChecksum(image);
        QString error;
        ASSERT_TRUE(SaveBinFile(espPath, image, &error)) << error.toStdString();
    }
    void WriteFileWithCp(int16_t cp) { WriteFileWith(pid::Cp, uint16_t(cp)); }
    // Loads espPath through TB_FileOpen and waits until the write-back has ended.
    void Load() {
        ChooseInDialog(espPath);
        Click("TB_FileOpen");
        // The write-back is already running when the click returns, so the wait below cannot pass
        // before it has started.
        ASSERT_TRUE(Actions().Files().Running());
        ASSERT_TRUE(WaitUntil([&] { return !Actions().Files().Running(); }, 20000)) << sim->Output();
    }
};

}  // namespace ordalis::test
