/*
 * Builds the status monitor window, which shows the drive's inputs and faults. On the left are the
 * DIP switch picture, three input LEDs and the bus voltage and temperature boxes; on the right are
 * one LED per fault row, a fault code label and two buttons. While the window is shown, a monitor
 * poll registered in showEvent calls UpdateStatus, which takes every value from the mirror.
 * FormShow only sets the captions in the drive's language. Both buttons write the status word, and
 * the LEDs change only when a later poll has read it back.
 */
#include "dialogs/StatusMonitorWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHideEvent>
#include <iterator>

#include "core/TextPair.h"
#include "dialogs/DipSwitchPicture.h"
#include "dialogs/Led.h"
#include "dialogs/NumberEntry.h"

namespace ordalis {

namespace {

// One alarm row: the object names of its label and LED, its status-word mask and its caption pair.
// The table order is the screen order, not the label numbering; Phase fault's mask 0x0018 covers
// two bits, so a status of 0x0008 or 0x0010 lights it.
struct FaultRow {
    const char* label;
    const char* led;
    uint16_t mask;  // any set bit lights the row
    TextPair text;
};

// Top to bottom, as the window shows them.
const FaultRow kFaults[StatusMonitorWindow::kFaultRows] = {
    {"Label5", "Shape21", 0x0001, {"过流：", "Over current："}},
    {"Label6", "Shape22", 0x0002, {"欠压：", "Under voltage："}},
    {"Label7", "Shape23", 0x0004, {"过压：", "Over voltage："}},
    {"Label8", "Shape24", 0x0018, {"相位错：", "Phase fault："}},
    {"Label9", "Shape25", 0x0100, {"EEPROM错：", "EEPROM Error："}},
    {"Label11", "Shape26", 0x0020, {"外部禁能：", "External disable："}},
    {"Label10", "Shape27", 0x0040, {"软件禁能：", "Software disable："}},
    {"Label18", "Shape29", 0x0080, {"过温：", "OverTemp："}},
    {"Label12", "Shape28", 0x0800, {"其它异常：", "Other Fault："}},
};

// One input row; bit is a bit number in the inputs word, tested with TestBit, not a mask.
struct InputRow {
    const char* label;
    const char* led;
    int bit;
    TextPair text;
};

const InputRow kInputRows[3] = {
    {"Label2", "Shape1", InputBit::PulseInput, {"脉冲输入端状态：", "Pul input state："}},
    {"Label3", "Shape19", InputBit::DirectionInput, {"方向输入端状态：", "Dir input state："}},
    {"Label4", "Shape20", InputBit::EnableInput, {"使能输入端状态：", "Ena input state："}},
};

// Caption pairs; FormShow picks each one's text by the drive's language.
const TextPair kCaption{"状态监视", "Status monitor"};
const TextPair kAlarmBox{"异常报警", "Alarm"};
const TextPair kInputBox{"输入状态", "Input state"};
const TextPair kSwitchLabel{"拔码开关状态：", "DIP switch status："};
const TextPair kVoltageLabel{"电源电压：", "Bus Voltage："};
const TextPair kTemperatureLabel{"驱动器温度:", "Drive temp:"};
const TextPair kClose{"关闭：", "Close"};
const TextPair kFreeMotor{"软件禁能", "Free Motor"};
const TextPair kClear{"清除异常", "Clear"};

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The poll writes these values; being read-only, the box cannot be typed into.
QLineEdit* ReadOnlyBox(const char* name) {
    auto* box = Named(new QLineEdit, name);
    box->setReadOnly(true);
    box->setFixedWidth(64);
    return box;
}

}  // namespace

StatusMonitorWindow::StatusMonitorWindow(DriveAccess& drive, QWidget* parent)
    : DriveWindow(drive, parent, "TForm16", {392, 303}) {
    inputBox_ = Named(new QGroupBox, "GroupBox2");
    auto* inputGrid = new QGridLayout(inputBox_);
    switchLabel_ = Named(new QLabel, "Label1");
    switches_ = Named(new DipSwitchPicture, "Shape2");
    inputGrid->addWidget(switchLabel_, 0, 0, 1, 3);
    inputGrid->addWidget(switches_, 1, 0, 1, 3, Qt::AlignHCenter);
    // Rows 0 and 1 hold the switch label and picture across three columns, so the input rows start
    // at 2; after the loop row is 5, which puts the voltage row there.
    int row = 2;
    for (size_t i = 0; i < std::size(kInputRows); ++i, ++row) {
        inputLabels_[i] = Named(new QLabel, kInputRows[i].label);
        inputLeds_[i] = Named(new Led, kInputRows[i].led);
        inputGrid->addWidget(inputLabels_[i], row, 0, 1, 2);
        inputGrid->addWidget(inputLeds_[i], row, 2, Qt::AlignCenter);
    }
    voltageLabel_ = Named(new QLabel, "Label14");
    voltage_ = ReadOnlyBox("Edit1");
    temperatureLabel_ = Named(new QLabel, "Label16");
    temperature_ = ReadOnlyBox("Edit2");
    inputGrid->addWidget(voltageLabel_, row, 0);
    inputGrid->addWidget(voltage_, row, 1);
    // row++ is applied after the unit is placed, so temperature goes to row 6 and the stretch to
    // row 7.
    inputGrid->addWidget(Named(new QLabel(QStringLiteral("V")), "Label15"), row++, 2);
    inputGrid->addWidget(temperatureLabel_, row, 0);
    inputGrid->addWidget(temperature_, row, 1);
    inputGrid->addWidget(Named(new QLabel(QStringLiteral("℃")), "Label17"), row++, 2);
    inputGrid->setRowStretch(row, 1);

    alarmBox_ = Named(new QGroupBox, "GroupBox1");
    auto* alarmGrid = new QGridLayout(alarmBox_);
    for (int i = 0; i < kFaultRows; ++i) {
        faultLabels_[i] = Named(new QLabel, kFaults[i].label);
        faultLeds_[i] = Named(new Led, kFaults[i].led);
        alarmGrid->addWidget(faultLabels_[i], i, 0);
        alarmGrid->addWidget(faultLeds_[i], i, 1, Qt::AlignCenter);
    }
    faultCode_ = Named(new QLabel, "Label13");
    // Wide enough for four hex digits plus a margin, so the label does not resize as the code
    // appears and disappears.
    faultCode_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 4);
    // The code sits beside the last row, Other Fault, because it is shown only when HasOtherFault
    // holds.
    alarmGrid->addWidget(faultCode_, kFaultRows - 1, 2);
    freeButton_ = Named(new QPushButton, "Button2");
    clearButton_ = Named(new QPushButton, "Button3");
    auto* alarmButtons = new QHBoxLayout;
    alarmButtons->addWidget(freeButton_);
    alarmButtons->addWidget(clearButton_);
    // This stretch row below the faults keeps the buttons at the bottom of the box.
    alarmGrid->setRowStretch(kFaultRows, 1);
    alarmGrid->addLayout(alarmButtons, kFaultRows + 1, 0, 1, 3);

    closeButton_ = Named(new QPushButton, "Button1");
    auto* left = new QVBoxLayout;
    left->addWidget(inputBox_, 1);
    left->addWidget(closeButton_, 0, Qt::AlignHCenter);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addWidget(alarmBox_, 1);

    connect(closeButton_, &QPushButton::clicked, this, &QWidget::hide);
    connect(freeButton_, &QPushButton::clicked, this, [this] { FreeMotor(); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { ClearFaults(); });
}

// Only texts are set here; the values come from the poll, so they appear at the first UpdateStatus
// after showing.
void StatusMonitorWindow::FormShow() {
    const uint8_t lang = drive_.Language();
    setWindowTitle(kCaption.Text(lang));
    alarmBox_->setTitle(kAlarmBox.Text(lang));
    inputBox_->setTitle(kInputBox.Text(lang));
    switchLabel_->setText(kSwitchLabel.Text(lang));
    for (size_t i = 0; i < std::size(kInputRows); ++i) inputLabels_[i]->setText(kInputRows[i].text.Text(lang));
    for (int i = 0; i < kFaultRows; ++i) faultLabels_[i]->setText(kFaults[i].text.Text(lang));
    voltageLabel_->setText(kVoltageLabel.Text(lang));
    temperatureLabel_->setText(kTemperatureLabel.Text(lang));
    closeButton_->setText(kClose.Text(lang));
    freeButton_->setText(kFreeMotor.Text(lang));
    clearButton_->setText(kClear.Text(lang));
}

// Every 300 ms: an unchanged text is not set again, so nothing repaints.
static void SetChanged(QLineEdit* box, const QString& text) {
    if (box->text() != text) box->setText(text);
}

void StatusMonitorWindow::UpdateStatus() {
    const ParameterMirror& m = drive_.Mirror();
    SetChanged(voltage_, ShortestDecimal(m.GetU16(pid::BusVoltage), 2));
    SetChanged(temperature_, ShortestDecimal(m.GetI16(pid::Temperature), 1));
    const uint16_t inputs = m.GetU16(pid::Inputs);
    switches_->SetSwitches(DipSwitchByte(inputs));
    for (size_t i = 0; i < std::size(kInputRows); ++i) inputLeds_[i]->SetOn(TestBit(inputs, kInputRows[i].bit));
    const uint16_t status = m.GetU16(pid::StatusWord);
    // A row is red when any bit of its mask is set in the status word and green otherwise.
    for (int i = 0; i < kFaultRows; ++i)
        faultLeds_[i]->SetColor((status & kFaults[i].mask) ? Led::kRed : Led::kGreen);
    // Uppercase hex padded to four digits, so a code of 0x2A shows "002A"; when there is no other
    // fault, the label is emptied.
    faultCode_->setText(HasOtherFault(status)
                            ? QString::number(m.GetU16(pid::FaultCode), 16).toUpper().rightJustified(4, u'0')
                            : QString());
}

// The LEDs follow once a later poll has read the status word back.
void StatusMonitorWindow::FreeMotor() {
    // Only the software-disable bit is added to the status word the mirror holds; every other bit
    // is written as the mirror has it.
    const uint16_t status = drive_.Mirror().GetU16(pid::StatusWord);
    drive_.WriteParameter(pid::StatusWord, status | (1u << StatusBit::SoftwareDisable), WriteMode::Always);
}

// Clears every bit of the status word, passing WriteMode::Always as FreeMotor does.
void StatusMonitorWindow::ClearFaults() { drive_.WriteParameter(pid::StatusWord, 0, WriteMode::Always); }

void StatusMonitorWindow::showEvent(QShowEvent* event) {
    DriveWindow::showEvent(event);
    // The Active check stops a repeated show from registering a second poll.
    if (!poll_.Active()) poll_ = drive_.RegisterPoll(PollKind::Monitor, [this] { UpdateStatus(); });
}

void StatusMonitorWindow::hideEvent(QHideEvent* event) {
    DriveWindow::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and keeps the poll; only hide() or close() releases it, which stops the updates.
    if (!event->spontaneous()) poll_.Release();
}

QWidget* CreateStatusMonitorWindow(DriveAccess& drive, QWidget* parent) {
    return new StatusMonitorWindow(drive, parent);
}

}  // namespace ordalis
