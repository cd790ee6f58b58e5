#pragma once
// The program as main() builds it, connected to the drive simulator over a pseudo-terminal
// with the simulator's frame log, and the typist's checks: the wire against the window's
// range table, the messages against each box's rule.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#include "app/MainWindow.h"
#include "app/ProgressWindow.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "model/ParameterMirror.h"
#include "tests/hostile/EntryRules.h"
#include "tests/hostile/Typist.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/simsupport/SimProcess.h"
#include "tests/uisupport/RecordingUiPrompt.h"
#include "tests/uisupport/StoredLink.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ordalis::test {

using simtest::RunUntil;

inline uint32_t EnvNumber(const char* name, uint32_t fallback) {
    bool ok = false;
    const uint32_t v = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? v : fallback;
}

// Random rounds per window set, after the sweep of every box; ORDALIS_HOSTILE_ROUNDS
// runs longer or shorter.
inline int Rounds() { return static_cast<int>(EnvNumber("ORDALIS_HOSTILE_ROUNDS", 300)); }

// The simulator's frame log, read on from where the last call stopped.
class FrameLogTail {
public:
    void Open(const QString& path) { path_ = path; }
    QStringList NewLines() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        f.seek(offset_);
        const QByteArray data = f.readAll();
        const qsizetype end = data.lastIndexOf('\n');
        if (end < 0) return {};
        offset_ += end + 1;
        return QString::fromUtf8(data.left(end)).split(u'\n');
    }

private:
    QString path_;
    qint64 offset_ = 0;
};

// The simulator's options that set drive 1's parameters.
inline std::vector<std::string> DriveValues(const std::vector<std::pair<uint16_t, int>>& values) {
    std::vector<std::string> args;
    for (const auto& [id, value] : values) {
        args.push_back("--param");
        args.push_back("1:" + std::to_string(id) + "=" + std::to_string(value));
    }
    return args;
}

class HostileTyping : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<testing::SimProcess> sim;
    std::unique_ptr<QtSerialPort> port;
    QtTimerFactory timers;
    RecordingUiPrompt prompt;
    std::unique_ptr<Session> session;
    std::unique_ptr<DriveSession> drive;
    std::unique_ptr<MainWindow> win;
    FrameLogTail frames;
    int writesSeen = 0;

    // The program with a stored link to the simulator's drive at address 1, connected and
    // polling, its model's settings read back.
    // simArgs: more options for the simulator, such as the drive's parameter values.
    void Start(const std::string& model, std::vector<std::string> simArgs = {}) {
        const std::string log = dir.filePath(QStringLiteral("frames.log")).toStdString();
        simArgs.insert(simArgs.end(), {"--drive", "1:" + model, "--log", log});
        sim = std::make_unique<testing::SimProcess>(std::move(simArgs));
        ASSERT_TRUE(sim->Start()) << sim->Output();
        frames.Open(QString::fromStdString(log));
        const QString cfg = dir.filePath(QStringLiteral("cfg.ini"));
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[ports]\nCOM1=") + sim->LinkPath().c_str() + "\n[pset1]\nLastComMode=1\n[pset3]\nlinkinf=" +
                OneEntryLink(1, 115200, {1}, 0).ToHex().c_str() + "\n");
        f.close();
        port = std::make_unique<QtSerialPort>(PortMap::FromIni(cfg));
        session = std::make_unique<Session>(*port, timers, prompt, 7u);
        drive = std::make_unique<DriveSession>(*session, timers, prompt);
        win = std::make_unique<MainWindow>(*session, *drive, prompt, cfg);
        win->show();
        ASSERT_TRUE(RunUntil([&] { return drive->IsPolling(); })) << sim->Output();
        // The read-back's progress window closes on its own a moment later.
        ASSERT_TRUE(RunUntil([&] { return !win->progressWindow()->isVisible(); }));
        frames.NewLines();  // the connection's own writes (the line speed) are not typing
        ASSERT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join('|').toStdString();
        prompt.modals.clear();  // the note at start
    }
    void TearDown() override {
        win.reset();
        drive.reset();
        session.reset();
        port.reset();
        if (sim) sim->Stop();
    }

    // Every window of the program shown, as the menus show them.
    std::vector<QWidget*> ShowAllWindows() {
        DialogWindows& d = win->dialogs();
        std::vector<QWidget*> windows{win.get()};
        for (QWidget* w : {d.StatusMonitor, d.PulseInput, d.ParameterSetting, d.AntiResonance, d.MotorData,
                           d.Properties, d.Scope, d.TraceVarSelect, d.CommLog}) {
            w->show();
            EXPECT_TRUE(Typist::Activate(w)) << w->objectName().toStdString();
            windows.push_back(w);
        }
        return windows;
    }

    void Settle() {
        // Whatever a step queued has been answered; messages deferred by a handler are shown.
        EXPECT_TRUE(RunUntil([&] { return drive->WritesIdle() && !session->link.Queue(Lev2Queue).busy; }))
            << sim->Output();
        QTest::qWait(1);
    }

    // The write frames the simulator logged since the last call; a logged write the parse
    // cannot read fails the test.
    std::vector<std::pair<LoggedWrite, QString>> NewWrites() {
        std::vector<std::pair<LoggedWrite, QString>> writes;
        for (const QString& line : frames.NewLines()) {
            if (const std::optional<LoggedWrite> w = ParseLoggedWrite(line))
                writes.emplace_back(*w, line);
            else
                EXPECT_FALSE(NamesWrite(line)) << "a logged write the test cannot read: " << line.toStdString();
        }
        writesSeen += static_cast<int>(writes.size());
        return writes;
    }

    // Every write the simulator received since the last call lies in the range of the
    // window whose box was typed into.
    void CheckWire(const QString& window, const QString& trail, uint32_t seed) {
        for (const auto& [w, line] : NewWrites()) {
            const WireRule* rule = FindWireRule(window, w.id);
            EXPECT_TRUE(rule && InRange(*rule, w.value))
                << "seed " << seed << ": " << window.toStdString() << " wrote " << line.toStdString()
                << "\nlast steps:\n" << trail.toStdString();
        }
    }

    Typist::Hooks Hooks(uint32_t seed) {
        return {[this] { Settle(); },
                [this, seed](const QString& window, const QString& trail) { CheckWire(window, trail, seed); }};
    }
    // Shows a modal dialog as a window of its own and types into it.
    void TypeInto(QDialog& d, uint32_t seed, int rounds) {
        d.show();
        ASSERT_TRUE(Typist::Activate(&d)) << d.objectName().toStdString();
        Typist typist(seed, prompt, Hooks(seed));
        typist.Collect({&d});
        typist.Run(rounds);
        prompt.messages.clear();
    }

    // A box with a rule that the typing cannot reach in a test's windows, and why.
    struct Unreachable {
        QWidget* window;
        const char* box;
        const char* reason;
    };

    // The Ci, Ls and Rs rows of the program's parameter window.
    std::vector<Unreachable> HiddenParameterRows() {
        std::vector<Unreachable> rows;
        for (const char* box : {"Edit5", "Edit6", "Edit7"})
            rows.push_back({win->dialogs().ParameterSetting, box, "the program's feature level hides the row"});
        return rows;
    }

    // extra: windows typed into besides the program's own, shown already. Every box with a
    // rule, but those named unreachable, must take a refused and an accepted entry, and
    // something must reach the wire.
    void Type(uint32_t seed, int rounds, const std::vector<QWidget*>& extra = {},
              const std::vector<Unreachable>& unreachable = {}) {
        Typist typist(seed, prompt, Hooks(seed));
        std::vector<QWidget*> windows = ShowAllWindows();
        windows.insert(windows.end(), extra.begin(), extra.end());
        typist.Collect(windows);
        // The boxes the table judges are all found; a box renamed or gone fails here.
        const QStringList found = typist.BoxNames();
        for (const char* name : {"TForm13.Edit1", "TForm14.Edit1", "TForm14.Edit7", "TForm15.ComboBox1",
                                 "TForm5.Edit9", "TForm5.Edit18", "TForm5.ComboBox3"})
            EXPECT_TRUE(found.contains(QLatin1String(name))) << name << " not in " << found.join(' ').toStdString();
        typist.Sweep();
        typist.Run(rounds);
        std::printf("seed %u: %d rounds over %d boxes, %d entries refused, %d accepted, %d writes\n", seed, rounds,
                    typist.BoxCount(), typist.Refusals(), typist.Acceptances(), writesSeen);

        EXPECT_GT(writesSeen, 0) << "seed " << seed << ": no write frame reached the log";
        for (const Typist::Tally& t : typist.Tallies()) {
            const auto excused = std::find_if(unreachable.begin(), unreachable.end(), [&](const Unreachable& u) {
                return u.window == t.window && t.name.endsWith(u'.' + QLatin1String(u.box));
            });
            if (excused != unreachable.end()) {
                EXPECT_FALSE(t.swept) << t.name.toStdString() << " is named unreachable (" << excused->reason
                                      << ") but was reached";
                continue;
            }
            EXPECT_TRUE(t.swept) << "seed " << seed << ": " << t.name.toStdString() << " was never reachable";
            EXPECT_TRUE(t.refused > 0 && t.accepted > 0)
                << "seed " << seed << ": " << t.name.toStdString() << " took " << t.refused << " refused and "
                << t.accepted << " accepted entries";
        }
    }
};

}  // namespace ordalis::test
