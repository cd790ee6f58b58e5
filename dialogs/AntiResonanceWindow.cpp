/*
 * Drives a window for damping two resonance regions and for running the drive's internal speed
 * generator. Four sliders write the amplitude and phase of each region as they move. A speed
 * slider, a reverse box and an editable scale box set the generator speed, and a check box sends
 * speed and work mode in one command. FormShow fills every control from the parameter mirror with
 * loading_ set, so the value changes this causes send nothing. Restored does the same for one
 * parameter after a write that was not sent, a read-back, or a loaded file.
 */
#include "dialogs/AntiResonanceWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>

#include "core/DriveAccess.h"
#include "core/ParameterCatalogue.h"
#include "core/TextPair.h"
#include "core/UiPrompt.h"
#include "dialogs/CenterOnParent.h"
#include "dialogs/AntiResonanceSpeed.h"
#include "dialogs/HelpWindow.h"

namespace ordalis {

namespace {

constexpr int kClientWidth = 517;
constexpr int kClientHeight = 361;
// Tick interval and page step of the region sliders: one page click moves a gain or phase by 1024.
constexpr int kRegionTick = 1024;

const TextPair kCaption{"共振抑制", "Anti_Resonance"};
const TextPair kClose{"关闭", "close"};
const TextPair kHelp{"帮助", "Help"};
const TextPair kRegion1{"第一共振区抑制(电机转速在1转/秒内)",
                        "The first resonance region inhibition (motor speed in rev / sec)"};
const TextPair kRegion2{"第二共振区抑制(电机转速在2转/秒内)",
                        "Second resonance region inhibition (motor speed in 2 revolutions / sec) "};
const TextPair kGenerator{"内部转速产生（通过手动调整不同转速，观测共振区）",
                          "The internal speed generated (manually adjust speed, observation resonance area)"};
const TextPair kEnable{"使能内部转速", "Enable speed Generator"};
const TextPair kReverse{"反向运行", "Reverse"};
const TextPair kGain{"幅值", "Gain"};
const TextPair kPhase{"相位", "Phase"};
const TextPair kTickMax{"刻度最大：", "Tick Max:"};
const TextPair kSpeed{"速度：", "Speed"};
// Shown when the scale text is not a positive whole number; %1 is the text as typed.
const TextPair kBadScale{"'%1' 不是有效的刻度值（应为正整数）", "'%1' is not a valid scale (a positive whole number)"};

// The parameters of RzTrackBar1..4.
constexpr uint16_t kRegionIds[4] = {pid::Res1Amplitude, pid::Res1Phase, pid::Res2Amplitude, pid::Res2Phase};

// Exact string comparison: any other model name, including another spelling, leaves the region
// groups and the help button disabled.
bool HasResonanceCompensation(const std::string& model) {
    return model == "LQ220" || model == "LQ340" || model == "LQ560";
}

// A horizontal slider with ticks below; the caller sets its range.
QSlider* MakeSlider(QWidget* parent, const char* name, QRect geometry) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setTickPosition(QSlider::TicksBelow);
    s->setGeometry(geometry);
    return s;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

}  // namespace

// The window starts hidden. With a null help, ShowHelp makes its own help window on first use.
QWidget* CreateAntiResonanceWindow(DriveAccess& drive, QWidget* parent, QWidget* help) {
    auto* w = new AntiResonanceWindow(drive, parent);
    w->SetHelpWindow(help);
    w->hide();
    return w;
}

AntiResonanceWindow::AntiResonanceWindow(DriveAccess& drive, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      drive_(drive) {
    setObjectName(QStringLiteral("TForm15"));
    // The controls are placed at fixed pixel positions, so the window cannot be resized.
    setFixedSize(kClientWidth, kClientHeight);

    groupBox3_ = new QGroupBox(this);
    groupBox3_->setObjectName(QStringLiteral("GroupBox3"));
    groupBox3_->setGeometry(8, 4, 501, 112);
    generatorBox_ = new QCheckBox(groupBox3_);
    generatorBox_->setObjectName(QStringLiteral("CheckBox1"));
    generatorBox_->setGeometry(12, 22, 190, 22);
    reverseBox_ = new QCheckBox(groupBox3_);
    reverseBox_->setObjectName(QStringLiteral("CheckBox2"));
    reverseBox_->setGeometry(210, 22, 100, 22);
    // labels_ holds the region rows at 0..3, the speed label at 4 and the tick-max label at 5;
    // Translate and SetGeneratorControlsEnabled rely on these indices.
    labels_[5] = MakeLabel(groupBox3_, "Label6", {312, 22, 70, 22});
    labels_[5]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scaleBox_ = new QComboBox(groupBox3_);
    scaleBox_->setObjectName(QStringLiteral("ComboBox1"));
    // Editable with NoInsert: a typed scale is applied but never added to the list.
    scaleBox_->setEditable(true);
    scaleBox_->setInsertPolicy(QComboBox::NoInsert);
    // The items follow antires::kScales in order, so a box index is also an index into kScales, as
    // FormShow uses it.
    for (int s : antires::kScales) scaleBox_->addItem(QString::number(s));
    scaleBox_->setGeometry(386, 21, 70, 24);
    rpmLabel_ = MakeLabel(groupBox3_, "Label8", {460, 22, 34, 22});
    rpmLabel_->setText(QStringLiteral("RPM"));
    labels_[4] = MakeLabel(groupBox3_, "Label5", {12, 58, 60, 22});
    speedSlider_ = MakeSlider(groupBox3_, "RzTrackBar5", {74, 54, 300, 34});
    speedText_ = MakeLabel(groupBox3_, "Label7", {384, 50, 112, 40});

    // Builds one region group with two rows. first 0 gives region 1 (sliders RzTrackBar1 and 2);
    // first 2 gives region 2 (RzTrackBar3 and 4). Row tops are 20 and 54.
    auto region = [this](QGroupBox*& box, const char* name, int y, int first) {
        box = new QGroupBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(8, y, 501, 92);
        for (int row = 0; row < 2; ++row) {
            const int i = first + row;
            const int top = 20 + row * 34;
            labels_[i] = MakeLabel(box, QStringLiteral("Label%1").arg(i + 1).toLatin1().constData(), {12, top + 4, 50, 22});
            regionSliders_[i] =
                MakeSlider(box, QStringLiteral("RzTrackBar%1").arg(i + 1).toLatin1().constData(), {64, top, 340, 32});
            // The slider spans what the parameter takes, so every position is accepted.
            const ValueRange range = FindCatalogueEntry(kRegionIds[i])->range;
            // Each id in kRegionIds needs a catalogue entry, because the result is dereferenced.
            // The range's limits are cast to int for the slider.
            regionSliders_[i]->setRange(static_cast<int>(range.min), static_cast<int>(range.max));
            regionSliders_[i]->setTickInterval(kRegionTick);
            regionSliders_[i]->setPageStep(kRegionTick);
            regionEdits_[i] = new QLineEdit(box);
            regionEdits_[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
            regionEdits_[i]->setReadOnly(true);
            regionEdits_[i]->setGeometry(414, top + 4, 72, 24);
            // i is captured by value, so each slider reports its own index into kRegionIds.
            connect(regionSliders_[i], &QSlider::valueChanged, this,
                    [this, i](int position) { RegionSliderChange(i, position); });
        }
    };
    region(groupBox1_, "GroupBox1", 120, 0);
    region(groupBox2_, "GroupBox2", 216, 2);

    helpButton_ = new QPushButton(this);
    helpButton_->setObjectName(QStringLiteral("Button2"));
    helpButton_->setGeometry(150, 320, 92, 28);
    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("Button1"));
    closeButton_->setGeometry(275, 320, 92, 28);

    connect(speedSlider_, &QSlider::valueChanged, this, &AntiResonanceWindow::SpeedSliderChange);
    connect(generatorBox_, &QCheckBox::clicked, this, &AntiResonanceWindow::GeneratorClick);
    connect(reverseBox_, &QCheckBox::clicked, this, &AntiResonanceWindow::ReverseClick);
    // A choice from the list applies at once; a typed scale once it is complete.
    connect(scaleBox_, &QComboBox::activated, this, [this](int index) { ScaleChosen(scaleBox_->itemText(index)); });
    // editingFinished comes with Return or with loss of focus. A typed scale is applied only then,
    // never on each keystroke.
    connect(scaleBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] { ScaleChosen(scaleBox_->currentText()); });
    connect(helpButton_, &QPushButton::clicked, this, &AntiResonanceWindow::ShowHelp);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    // A refused write read back, and a loaded file's gains and phases, show in the sliders.
    connect(&drive_, &DriveAccess::ValueRestored, this, &AntiResonanceWindow::Restored);
    // A loaded file refreshes only the four region sliders. Work mode and generator speed are not
    // refreshed here.
    connect(&drive_, &DriveAccess::MirrorLoaded, this, [this] {
        for (uint16_t id : kRegionIds) Restored(id);
    });

    // The slider gets the first scale as its maximum, so it has a range before the first FormShow.
    SetScale(antires::kScales[0]);
    Translate();
}

AntiResonanceWindow::~AntiResonanceWindow() = default;

void AntiResonanceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show from the program, not one from the window system such as restoring from
    // minimized, re-centres the window and reloads it from the mirror.
    if (event->spontaneous()) return;
    CenterOnParent(this);
    FormShow();
}

void AntiResonanceWindow::Translate() {
    const uint8_t lang = drive_.Language();
    setWindowTitle(kCaption.Text(lang));
    closeButton_->setText(kClose.Text(lang));
    helpButton_->setText(kHelp.Text(lang));
    groupBox1_->setTitle(kRegion1.Text(lang));
    groupBox2_->setTitle(kRegion2.Text(lang));
    groupBox3_->setTitle(kGenerator.Text(lang));
    generatorBox_->setText(kEnable.Text(lang));
    reverseBox_->setText(kReverse.Text(lang));
    // Labels 0 and 2 are the first rows (gain) of the two groups; 1 and 3 are the phase rows.
    for (int i : {0, 2}) labels_[i]->setText(kGain.Text(lang));
    for (int i : {1, 3}) labels_[i]->setText(kPhase.Text(lang));
    labels_[5]->setText(kTickMax.Text(lang));
    labels_[4]->setText(kSpeed.Text(lang));
}

void AntiResonanceWindow::FormShow() {
    Translate();
    // While loading_ is set, the setValue and setChecked calls below still emit signals, but the
    // slots return before writing anything.
    loading_ = true;
    const ParameterMirror& m = drive_.Mirror();

    // Any work mode other than WorkModeGeneratorOn shows the generator as off.
    const bool on = m.GetI16(pid::WorkMode) == WorkModeGeneratorOn;
    generatorBox_->setChecked(on);
    SetGeneratorControlsEnabled(on);

    const antires::GeneratorSpeed speed = antires::SpeedFromDrive(m.GetI32(pid::GeneratorSpeed));
    reverseBox_->setChecked(speed.reverse);
    // The scale is set before the speed, because QSlider clamps setValue to its current maximum;
    // the old maximum could cut the speed short.
    const int scale = antires::ScaleIndexFor(speed.rpm);
    scaleBox_->setCurrentIndex(scale);
    SetScale(antires::kScales[static_cast<size_t>(scale)]);
    speedSlider_->setValue(speed.rpm);
    // Above the largest scale the slider stands at its end; the text keeps the true speed,
    // and nothing is sent for it until the user moves the slider.
    speedText_->setText(antires::SpeedText(speed.rpm));

    for (int i = 0; i < kRegionSliders; ++i) {
        // Read unsigned, so positions are 0..65535, matching the slider range taken from the
        // catalogue.
        const int position = m.GetU16(kRegionIds[i]);
        regionSliders_[i]->setValue(position);
        regionEdits_[i]->setText(QString::number(position));
    }
    loading_ = false;

    // This applies after loading: other models keep the generator controls but cannot edit the
    // regions or open help.
    const bool compensation = HasResonanceCompensation(m.ModelName());
    groupBox1_->setEnabled(compensation);
    groupBox2_->setEnabled(compensation);
    helpButton_->setEnabled(compensation);
}

// The generator check box itself is not in this list; it stays enabled so the generator can be
// turned on again.
void AntiResonanceWindow::SetGeneratorControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{labels_[4], labels_[5], speedText_, rpmLabel_, scaleBox_,
                                                      speedSlider_, reverseBox_})
        w->setEnabled(on);
}

void AntiResonanceWindow::SetScale(int maximum) {
    // Tick and page step are a tenth of the maximum and at least 1; e.g. a maximum of 3000 gives
    // 300, and 5 gives 1.
    speedSlider_->setTickInterval(std::max(1, maximum / 10));
    speedSlider_->setPageStep(std::max(1, maximum / 10));
    // A position above the new maximum moves down to it, and that change writes the lower speed.
    speedSlider_->setMaximum(maximum);
}

// The edit follows every position, also while loading; only sending is skipped then.
void AntiResonanceWindow::RegionSliderChange(int index, int position) {
    regionEdits_[static_cast<size_t>(index)]->setText(QString::number(position));
    // While loading, the position came from the mirror and is not written back to the drive.
    if (loading_) return;
    // No drive read back: nothing is stored or sent, and the slider shows the drive again.
    if (drive_.WriteParameter(kRegionIds[index], position) == WriteOutcome::NotSent)
        Restored(kRegionIds[index]);
}

void AntiResonanceWindow::SpeedSliderChange(int position) {
    // The speed text is not updated while loading; FormShow and Restored set it themselves,
    // because the true speed can exceed the slider's maximum.
    if (loading_) return;
    speedText_->setText(antires::SpeedText(position));
    SendSpeed();
}

void AntiResonanceWindow::GeneratorClick(bool checked) {
    if (loading_) return;
    // The controls follow the box at once; if the command is not taken, SendGenerator sets them
    // back from the mirror.
    SetGeneratorControlsEnabled(checked);
    SendGenerator();
}

// Reverse only flips the sign inside SpeedToDrive; with the generator off nothing is sent, and the
// box takes effect with the next generator command.
void AntiResonanceWindow::ReverseClick() {
    if (loading_) return;
    SendSpeed();
}

void AntiResonanceWindow::ScaleChosen(const QString& text) {
    bool ok = false;
    // Base-10 parse of the trimmed text; " 1500 " gives 1500, while "1.5", "0" or "-20" are
    // rejected.
    const int maximum = text.trimmed().toInt(&ok);
    if (!ok || maximum <= 0) {
        drive_.Prompt().ShowText(kBadScale.Text(drive_.Language()).arg(text));
        // After a rejected entry the edit shows the slider's current maximum, the last scale
        // accepted.
        scaleBox_->setEditText(QString::number(speedSlider_->maximum()));
        return;
    }
    SetScale(maximum);
}

// Speed and work mode in one command, whenever the box is clicked.
void AntiResonanceWindow::SendGenerator() {
    // Turning the generator off sends speed 0 along with the off work mode.
    const bool on = generatorBox_->isChecked();
    const int32_t value = on ? antires::SpeedToDrive(speedSlider_->value(), reverseBox_->isChecked()) : 0;
    // Any non-zero result means the command was taken; only 0 leads to the re-sync below.
    if (drive_.Run(DriveCommand::Generator, {{pid::GeneratorSpeed, value},
                                             {pid::WorkMode, on ? WorkModeGeneratorOn : WorkModeGeneratorOff}}) != 0)
        return;
    // Not taken (no drive read back): the box shows the drive's state again.
    loading_ = true;
    // The box and the controls go back to the work mode the mirror holds.
    const bool running = drive_.Mirror().GetI16(pid::WorkMode) == WorkModeGeneratorOn;
    generatorBox_->setChecked(running);
    SetGeneratorControlsEnabled(running);
    loading_ = false;
}

// Speed writes run the motor: only while the generator is on.
void AntiResonanceWindow::SendSpeed() {
    // With the generator off, slider and reverse changes only update the window.
    if (!generatorBox_->isChecked()) return;
    const int32_t value = antires::SpeedToDrive(speedSlider_->value(), reverseBox_->isChecked());
    if (drive_.WriteParameter(pid::GeneratorSpeed, value) == WriteOutcome::NotSent)
        Restored(pid::GeneratorSpeed);
}

// Updates only the controls that show id; an id none of them shows changes nothing. loading_ keeps
// the changes from being sent back.
void AntiResonanceWindow::Restored(uint16_t id) {
    const ParameterMirror& m = drive_.Mirror();
    loading_ = true;
    for (int i = 0; i < kRegionSliders; ++i) {
        if (kRegionIds[i] != id) continue;
        const int position = m.GetU16(id);
        regionSliders_[i]->setValue(position);
        regionEdits_[i]->setText(QString::number(position));
    }
    if (id == pid::WorkMode) {
        const bool on = m.GetI16(pid::WorkMode) == WorkModeGeneratorOn;
        generatorBox_->setChecked(on);
        SetGeneratorControlsEnabled(on);
    }
    if (id == pid::GeneratorSpeed) {
        const antires::GeneratorSpeed speed = antires::SpeedFromDrive(m.GetI32(pid::GeneratorSpeed));
        reverseBox_->setChecked(speed.reverse);
        // The slider clamps to its current maximum; the text below keeps the true speed.
        speedSlider_->setValue(speed.rpm);
        speedText_->setText(antires::SpeedText(speed.rpm));
    }
    loading_ = false;
}

// help_ is kept once made, so later clicks show and raise the same window.
void AntiResonanceWindow::ShowHelp() {
    // The program's help window when it made one; a window made on its own (a test, the
    // picture generator) brings its own.
    if (!help_) help_ = CreateHelpWindow(drive_, this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

}  // namespace ordalis
