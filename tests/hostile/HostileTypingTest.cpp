// Hostile typing in every box of every window, with the program connected to the drive
// simulator: random keys, pastes of odd texts and focus changes. Nothing may crash, no
// write frame the simulator logs may leave its window's range, and each refused entry
// shows one message while an accepted or unchanged one shows none.
//
// ORDALIS_HOSTILE_SEED=N replays a run (the seed is printed with every failure);
// ORDALIS_HOSTILE_ROUNDS=N runs longer than the default.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QTabWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/MainWindow.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"
#include "tests/hostile/EntryRules.h"
#include "tests/hostile/Typist.h"
#include "tests/simsupport/RunUntil.h"
#include "tests/simsupport/SimProcess.h"
#include "tests/uisupport/RecordingUiPrompt.h"
#include "tests/uisupport/StoredLink.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ordalis::test {
namespace {

using simtest::RunUntil;

uint32_t EnvNumber(const char* name, uint32_t fallback) {
    bool ok = false;
    const uint32_t v = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? v : fallback;
}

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
    void Start(const std::string& model) {
        const std::string log = dir.filePath(QStringLiteral("frames.log")).toStdString();
        sim = std::make_unique<testing::SimProcess>(std::vector<std::string>{"--drive", "1:" + model, "--log", log});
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
            windows.push_back(w);
        }
        QApplication::processEvents();
        return windows;
    }

    void Settle() {
        // Whatever a step queued has been answered; messages deferred by a handler are shown.
        EXPECT_TRUE(RunUntil([&] { return drive->WritesIdle() && !session->link.Queue(Lev2Queue).busy; }))
            << sim->Output();
        QTest::qWait(1);
    }

    // Every write the simulator received since the last call lies in the range of the
    // window whose box was typed into.
    void CheckWire(const QString& window, const QString& trail, uint32_t seed) {
        for (const QString& line : frames.NewLines()) {
            const std::optional<LoggedWrite> w = ParseLoggedWrite(line);
            if (!w) continue;
            ++writesSeen;
            const WireRule* rule = FindWireRule(window, w->id);
            EXPECT_TRUE(rule && InRange(*rule, w->value))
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
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d)) << d.objectName().toStdString();
        Typist typist(seed, prompt, Hooks(seed));
        typist.Collect({&d});
        typist.Run(rounds);
        prompt.messages.clear();
    }

    void Type(uint32_t seed, int rounds) {
        Typist typist(seed, prompt, Hooks(seed));
        typist.Collect(ShowAllWindows());
        // The boxes the table judges are all found; a box renamed or gone fails here.
        const QStringList found = typist.BoxNames();
        for (const char* name : {"TForm13.Edit1", "TForm14.Edit1", "TForm14.Edit7", "TForm15.ComboBox1",
                                 "TForm5.Edit9", "TForm5.Edit18", "TForm5.ComboBox3"})
            EXPECT_TRUE(found.contains(QLatin1String(name))) << name << " not in " << found.join(' ').toStdString();
        typist.Run(rounds);
        std::printf("seed %u: %d rounds over %d boxes, %d entries refused, %d accepted, %d writes\n", seed, rounds,
                    typist.BoxCount(), typist.Refusals(), typist.Acceptances(), writesSeen);
    }
};

TEST_F(HostileTyping, LqDriveWindows) {
    ASSERT_NO_FATAL_FAILURE(Start("LQ340"));
    Type(EnvNumber("ORDALIS_HOSTILE_SEED", 4711), static_cast<int>(EnvNumber("ORDALIS_HOSTILE_ROUNDS", 60)));
}

TEST_F(HostileTyping, TrDriveWindows) {
    ASSERT_NO_FATAL_FAILURE(Start("TR560"));
    Type(EnvNumber("ORDALIS_HOSTILE_SEED", 4711) + 1, static_cast<int>(EnvNumber("ORDALIS_HOSTILE_ROUNDS", 60)));
}

void Click(QWidget& w, const char* name) {
    auto* b = w.findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

void Select(QWidget& w, const char* list, int row) {
    auto* l = w.findChild<QListWidget*>(list);
    ASSERT_NE(l, nullptr) << list;
    l->setCurrentRow(row);
}

// The wizard's pages and the connection doctor typed into; the wizard then connects at
// the line speed its combo was left at, and nothing else goes out.
TEST_F(HostileTyping, WizardPagesAndDoctor) {
    ASSERT_NO_FATAL_FAILURE(Start("LQ340"));
    const uint32_t seed = EnvNumber("ORDALIS_HOSTILE_SEED", 4711) + 2;
    const int rounds = static_cast<int>(EnvNumber("ORDALIS_HOSTILE_ROUNDS", 60));
    QString chosenRate;
    QStringList offeredRates;
    prompt.onModal = [&](QDialog& d) {
        const QString name = d.objectName();
        TypeInto(d, seed, rounds);
        if (name == "TForm2") {
            Click(d, "UartSel");
            Click(d, "Button1");  // Next
        } else if (name == "TForm4") {
            auto* ports = d.findChild<QListWidget*>("ListBox1");
            const QList<QListWidgetItem*> com1 = ports->findItems(QStringLiteral("COM1"), Qt::MatchExactly);
            if (!com1.isEmpty()) {
                ports->setCurrentItem(com1.first());
                Click(d, "Button1");  // >>
            }
            Click(d, "Button4");  // Next
        } else if (name == "TForm6") {
            d.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
            Select(d, "ListBox1", 1);
            Click(d, "AddAddr1");
            Select(d, "ListBox2", 0);
            auto* rate = d.findChild<QComboBox*>("ComboBox1");
            for (int i = 0; i < rate->count(); ++i) offeredRates << rate->itemText(i);
            chosenRate = rate->currentText();
            Click(d, "Button5");  // OK: connect
        }
        return d.result();
    };
    win->OpenWizard();
    EXPECT_EQ(prompt.modals, (QStringList{"TForm2", "TForm4", "TForm6"}));
    ASSERT_TRUE(RunUntil([&] { return drive->IsPolling(); })) << sim->Output();
    EXPECT_EQ(session->link.SlaveAddress, 1);
    // The connection's line-speed write carries the rate the combo showed.
    QStringList rates;
    for (const QString& line : frames.NewLines()) {
        const std::optional<LoggedWrite> w = ParseLoggedWrite(line);
        if (!w) continue;
        const WireRule* rule = FindWireRule(QStringLiteral("TForm6"), w->id);
        EXPECT_TRUE(rule && InRange(*rule, w->value)) << "seed " << seed << ": " << line.toStdString();
        if (w->id == pid::BaudRate) rates << QString::number(w->value);
    }
    std::printf("seed %u: the wizard connected at %s baud\n", seed, qPrintable(chosenRate));
    EXPECT_TRUE(offeredRates.contains(chosenRate)) << chosenRate.toStdString();
    EXPECT_TRUE(rates.contains(chosenRate)) << rates.join(' ').toStdString() << " / " << chosenRate.toStdString();

    prompt.modals.clear();
    win->findChild<QAction*>(QStringLiteral("CH_MT_Doctor"))->trigger();
    EXPECT_EQ(prompt.modals, QStringList{"DoctorDialog"});
}

}  // namespace
}  // namespace ordalis::test
