/*
 * Shows a dialog where the user picks a serial port and runs a connection check on it, each
 * finding becoming one line of a read-only report. Every run builds its own timer factory, serial
 * port and Session beside the program's, plus a DoctorRun over them. That run's Found, Probing and
 * Finished signals fill the report and the progress label, and set the buttons' state. The
 * program's Session is only read, for its language, its port name and whether that port is open.
 */
#include "app/DoctorDialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <random>

#include "core/Doctor.h"
#include "core/Session.h"
#include "core/UiPrompt.h"
#include "link/qt/PortMap.h"
#include "link/qt/QtSerialPort.h"
#include "link/qt/QtTimers.h"

namespace ordalis {

DoctorDialog::DoctorDialog(Session& program, UiPrompt& prompt, const QString& settingsPath, QWidget* parent)
    : QDialog(parent), program_(program), prompt_(prompt), settingsPath_(settingsPath) {
    setObjectName("DoctorDialog");
    resize(640, 420);
    portLabel_ = new QLabel(this);
    port_ = new QComboBox(this);
    port_->setObjectName("DoctorPort");
    const PortMap map = PortMap::FromIni(settingsPath_);
    // Each item shows the name alone, or the name with its device path in brackets when the map
    // gives a different path. The item data keeps the bare name, which Run reads back.
    for (const QString& name : PortNames(settingsPath_)) {
        const QString device = map.DevicePath(name);
        port_->addItem(device == name ? name : QStringLiteral("%1  (%2)").arg(name, device), name);
    }
    // The port the program last used first.
    const QString current = QString::fromStdString(program_.Port().CommName());
    // findData matches the stored name, so a program port that is not listed leaves the combo's
    // default selection.
    if (const int i = port_->findData(current); i >= 0) port_->setCurrentIndex(i);
    run_ = new QPushButton(this);
    run_->setObjectName("DoctorRun");
    close_ = new QPushButton(this);
    close_->setObjectName("DoctorClose");
    progress_ = new QLabel(this);
    progress_->setObjectName("DoctorProgress");
    report_ = new QPlainTextEdit(this);
    report_->setObjectName("DoctorReport");
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* top = new QHBoxLayout;
    top->addWidget(portLabel_);
    top->addWidget(port_, 1);
    top->addWidget(run_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(report_, 1);
    layout->addLayout(bottom);

    connect(run_, &QPushButton::clicked, this, &DoctorDialog::Run);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Translate();
}

DoctorDialog::~DoctorDialog() = default;

// Index 1 gives the English text and any other value the Chinese. Translate reads it only once, at
// construction.
QString DoctorDialog::T(const char* chinese, const char* english) const {
    return QString::fromUtf8(program_.settings.LanguageIndex == 1 ? english : chinese);
}

void DoctorDialog::Translate() {
    setWindowTitle(T("连接诊断", "Connection doctor"));
    portLabel_->setText(T("串口:", "Port:"));
    run_->setText(T("开始诊断(&R)", "&Run"));
    close_->setText(T("关闭(&C)", "&Close"));
}

QString DoctorDialog::Report() const { return report_->toPlainText(); }

void DoctorDialog::Run() {
    // A second click during a run is ignored, on top of the button being disabled until Finished.
    if (running_) return;
    const QString name = port_->currentData().toString();
    const PortMap map = PortMap::FromIni(settingsPath_);
    // The last run's objects go users first: its state still points at its port and timers.
    run_state_.reset();
    state_.reset();
    serial_.reset();
    // Assigning timers_ destroys the previous factory only now, after everything that used it has
    // gone.
    timers_ = std::make_unique<QtTimerFactory>();
    serial_ = std::make_unique<QtSerialPort>(map);
    // Each run gets a fresh random seed. Its Session takes the program's language.
    state_ = std::make_unique<Session>(*serial_, *timers_, prompt_, std::random_device{}());
    state_->settings.LanguageIndex = program_.settings.LanguageIndex;
    run_state_ = std::make_unique<DoctorRun>(*state_, name, map.DevicePath(name));
    connect(run_state_.get(), &DoctorRun::Found, this, &DoctorDialog::Show);
    connect(run_state_.get(), &DoctorRun::Probing, this, [this](int address, int32_t rate) {
        progress_->setText(T("正在探测地址 %1,%2 bps…", "Probing address %1 at %2 baud…").arg(address).arg(rate));
    });
    connect(run_state_.get(), &DoctorRun::Finished, this, &DoctorDialog::Finished);
    report_->clear();
    running_ = true;
    run_->setEnabled(false);
    port_->setEnabled(false);
    progress_->setText(T("正在检查…", "Checking…"));
    // Start gets false only when the program's own Session has this very port open under the same
    // name, and true otherwise.
    const bool programHoldsIt = program_.Port().IsOpen() && QString::fromStdString(program_.Port().CommName()) == name;
    run_state_->Start(!programHoldsIt);
}

void DoctorDialog::Show(const Finding& f) {
    // An Ok finding gets a check mark, a Note a bullet, and every other level a cross.
    const char* mark = f.level == FindingLevel::Ok ? "✔ " : f.level == FindingLevel::Note ? "• " : "✖ ";
    report_->appendPlainText(QString::fromUtf8(mark) + f.Text(program_.settings.LanguageIndex));
}

// Re-enables the controls. The run's objects stay alive until the next Run or until the dialog is
// destroyed.
void DoctorDialog::Finished() {
    running_ = false;
    run_->setEnabled(true);
    port_->setEnabled(true);
    progress_->setText(T("诊断完成。", "Done."));
}

// The dialog lives on the stack, so its run objects, port and timers all go when the modal loop
// returns.
void ShowConnectionDoctor(Session& program, UiPrompt& prompt, const QString& settingsPath, QWidget* parent) {
    DoctorDialog dialog(program, prompt, settingsPath, parent);
    prompt.ExecModal(dialog);
}

}  // namespace ordalis
