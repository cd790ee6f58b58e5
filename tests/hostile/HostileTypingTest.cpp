// Hostile typing in every box of every window, with the program connected to the drive
// simulator: random keys, pastes of odd texts and focus changes. Nothing may crash, no
// write frame the simulator logs may leave its window's range, and each refused entry
// shows one message while an accepted or unchanged one shows none.
//
// ORDALIS_HOSTILE_SEED=N replays a run (the seed is printed with every failure);
// ORDALIS_HOSTILE_ROUNDS=N runs longer than the default.
#include "dialogs/ParameterSettingWindow.h"
#include "tests/hostile/HostileFixture.h"

namespace ordalis::test {
namespace {

// Smoothing on and the speed generator running, so that their boxes (the smoothing time
// constant, the speed scale) are enabled for typing.
const std::vector<std::pair<uint16_t, int>> kEveryBoxEnabled = {{pid::PulseOptions, 2},
                                                                {pid::WorkMode, WorkModeGeneratorOn}};

TEST_F(HostileTyping, LqDriveWindows) {
    ASSERT_NO_FATAL_FAILURE(Start("LQ340", DriveValues(kEveryBoxEnabled)));
    Type(EnvNumber("ORDALIS_HOSTILE_SEED", 4711), Rounds(), {}, HiddenParameterRows());
}

TEST_F(HostileTyping, TrDriveWindows) {
    ASSERT_NO_FATAL_FAILURE(Start("TR560", DriveValues(kEveryBoxEnabled)));
    Type(EnvNumber("ORDALIS_HOSTILE_SEED", 4711) + 1, Rounds(), {}, HiddenParameterRows());
}

// A drive holding values the boxes' keys cannot type or their checks would refuse: the
// boxes show them, and leaving them untouched is no entry at all. The speed generator
// runs, so a smaller scale writes a lower speed; a parameter window with every row shown
// (Ci, Ls, Rs) is typed into as well.
TEST_F(HostileTyping, DriveWithOddValues) {
    ASSERT_NO_FATAL_FAILURE(Start("LQ560", DriveValues({{pid::Cp, -5},
                                                        {pid::IdleDelay, -1},
                                                        {pid::Ls, -25},
                                                        {pid::Rs, 0},
                                                        {pid::MicroStep, 0},
                                                        {pid::PulseOptions, 2},
                                                        {pid::Vp, -32768},
                                                        {pid::Res1Amplitude, 65535},
                                                        {pid::WorkMode, 14},
                                                        {pid::GeneratorSpeed, 233334}})));
    ParameterSettingWindow allRows(*drive, nullptr, 0);
    allRows.show();
    Type(EnvNumber("ORDALIS_HOSTILE_SEED", 4711) + 3, Rounds(), {&allRows}, HiddenParameterRows());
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
    const int rounds = Rounds();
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
    for (const auto& [w, line] : NewWrites()) {
        const WireRule* rule = FindWireRule(QStringLiteral("TForm6"), w.id);
        EXPECT_TRUE(rule && InRange(*rule, w.value)) << "seed " << seed << ": " << line.toStdString();
        if (w.id == pid::BaudRate) rates << QString::number(w.value);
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
