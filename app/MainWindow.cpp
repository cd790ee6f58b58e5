/*
 * Sets up the main window: it loads settings, builds menus, layout, the delay timer and every
 * other window, then wires menus, buttons and DriveSession's signals. On first show, FormShow
 * resets menus and panel to their no-drive state. It then either reconnects the saved link after
 * the note dialog, or opens the connection wizard one second later. DriveReady fills the model
 * panel for LQ/TR drives, the progress window's Finished reveals the panel, and LinkLost shows the
 * failure dialog. Closing stops polling, writes the settings and emits Closed.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>

#include "app/ConfigActions.h"
#include "app/FileActions.h"
#include "app/LinkTree.h"
#include "app/MenuBars.h"
#include "app/MainTexts.h"
#include "app/NoteDialog.h"
#include "app/ProgressWindow.h"
#include "core/Deferred.h"
#include "core/DriveSession.h"
#include "core/Session.h"
#include "core/SettingsFile.h"
#include "core/UiPrompt.h"
#include "model/ModelFamily.h"
#include "wizard/ConnectionFailureDialog.h"
#include "wizard/WizardApi.h"

namespace ordalis {

namespace {
// View items for an LQ/TR drive only (the IO item has no window and stays hidden).
const char* const kDriveFamilyViewItems[] = {"CH_MV_IoState", "CH_MV_AlmState", "CH_MV_AlmLog", "CH_MV_Attribute",
                                             "EN_MV_IoState", "EN_MV_AlmState", "EN_MV_AlmLog", "EN_MV_Attribute"};
}  // namespace

MainWindow::MainWindow(Session& state, DriveSession& drive, UiPrompt& prompt, const SettingsPaths& paths,
                       QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      drive_(drive),
      prompt_(prompt),
      paths_(paths),
      connection_{state, drive},
      wizard_{connection_, prompt, this} {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Ordalis configuration tool"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    // Settings are loaded before the menus, so LanguageIndex picks the menu bar shown first.
    LoadSettings(paths_.read, state_.settings);
    const int16_t channels[TraceChannels] = {1, 2, 0, 0, 0, 0};
    std::copy(std::begin(channels), std::end(channels), state_.trace.TraceVariable);

    menus_ = new MenuBars(this, state_.settings.LanguageIndex);
    setMenuWidget(menus_->Holder());
    layout_ = BuildMainLayout(this);

    selComModeDelay_ = new QTimer(this);
    selComModeDelay_->setObjectName(QStringLiteral("SelComModeDelay"));
    // Single-shot after 1000 ms, so the wizard opens one second after FormShow finds no link to
    // reconnect.
    selComModeDelay_->setInterval(1000);
    selComModeDelay_->setSingleShot(true);
    connect(selComModeDelay_, &QTimer::timeout, this, &MainWindow::SelComModeDelayTimer);

    // Start-up order of the other windows: log, oscilloscope, progress, trace variables,
    // failure dialog, note, then the drive dialogs.
    windows_ = CreateDialogWindows(drive_, this);
    progress_ = new ProgressWindow(this);
    connect(progress_, &ProgressWindow::Finished, this, &MainWindow::ProgressFinished);
    failure_ = new ConnectionFailureDialog(wizard_, this);
    // Opened once the failure dialog's own modal loop has ended.
    connect(failure_, &ConnectionFailureDialog::NewConnectionRequested, this,
            [this] { RunDeferred(this, [this] { OpenWizard(); }); });
    note_ = new NoteDialog(state_.settings, this);
    // FileActions is parented to this window. ConfigActions gets a callback that runs the same
    // EEPROM save as the tool button.
    auto* files = new FileActions(*this, drive_, prompt_, *progress_, std::random_device{}());
    new ConfigActions(*this, drive_, prompt_, [files] { files->TB_SaveEepClick(); });

    // Must come after the windows exist: ConnectButtons copies the window pointers into its
    // lambdas when it connects them.
    ConnectMenus();
    ConnectButtons();
    ConnectSession();

    // The fixed height adds the menu holder's height to the client height.
    setFixedSize(kMainClientWidth, kMainClientHeight + menus_->Holder()->sizeHint().height());
    // Centred on the primary screen; with no screen, the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

// The session's events, as the main window shows them.
void MainWindow::ConnectSession() {
    progress_->Follow(drive_, state_.settings, prompt_);
    connect(&drive_, &DriveSession::DriveReady, this,
            [this](const QString& model) { SetupModelPanel(model.toStdString()); });
    connect(&drive_, &DriveSession::LinkLost, this, &MainWindow::ShowConnectionFailure);
    // Panel and tool bar (file and EEPROM buttons) only over a complete read-back: off
    // from the start of a connection until its progress window has closed. A lost drive's
    // mirror is complete and stays reachable.
    connect(&drive_, &DriveSession::StateChanged, this, [this](LinkState state) {
        // Example: a change to Lost, or any change while a read-back is complete, leaves the panel
        // as it is. Any other state while DriveReadBack is false hides the panel and disables the
        // tool bar.
        if (drive_.DriveReadBack() || state == LinkState::Lost) return;
        layout_.panel->hide();
        layout_.toolBar->setEnabled(false);
    });
    connect(&drive_, &DriveSession::Message, this, [this](const QString& text) { prompt_.ShowText(text); });
    // The generator keeps the motor turning with its window closed: the status bar says so.
    auto* generator = new QLabel(statusBar());
    generator->setObjectName(QStringLiteral("GeneratorState"));
    generator->setStyleSheet(QStringLiteral("color: #c00000"));
    statusBar()->addWidget(generator);
    connect(&drive_, &DriveSession::GeneratorRunningChanged, this, &MainWindow::ShowGeneratorState);
}

void MainWindow::ShowGeneratorState() {
    // The label is found by object name at each call; SetLanguage also calls this to re-translate
    // it.
    if (auto* label = statusBar()->findChild<QLabel*>(QStringLiteral("GeneratorState")))
        label->setText(drive_.GeneratorRunning() ? MainTexts::kGeneratorRunning.Text(state_.settings.LanguageIndex)
                                                 : QString());
}

void MainWindow::ConnectButtons() {
    QToolBar* bar = layout_.toolBar;
    bar->installEventFilter(this);
    for (QWidget* child : bar->findChildren<QWidget*>()) child->installEventFilter(this);
    connect(ToolButton(bar, "TB_Osc"), &QToolButton::clicked, this, [this] { ShowDialog(windows_.Scope); });
    // The oscilloscope is reachable whenever the tool bar is (after a completed read-back).
    ToolButton(bar, "TB_Osc")->setEnabled(true);
    connect(ToolButton(bar, "TB_Panel"), &QToolButton::clicked, this, [this] { ShowDialog(windows_.AntiResonance); });
    connect(ToolButton(bar, "TB_AlmRecord"), &QToolButton::clicked, this,
            [this] { ShowDialog(windows_.StatusMonitor); });
    // Same order as the placements in SetupModelPanel: index 0 is pulse input, then status
    // monitor, parameter setting and anti-resonance.
    QWidget* const targets[4] = {windows_.PulseInput, windows_.StatusMonitor, windows_.ParameterSetting,
                                 windows_.AntiResonance};
    for (int i = 0; i < 4; ++i)
        connect(layout_.modelButtons[i], &QPushButton::clicked, this, [this, w = targets[i]] { ShowDialog(w); });
}

void MainWindow::FormShow() {
    // A finished read-back's pending panel does not come back under the new language.
    progress_->Abandon();
    menus_->Show(state_.settings.LanguageIndex);
    // File and Setting groups are hidden in both bars until a drive is set up; Tool, Language and
    // View are shown.
    for (const char* g : {"ChFile", "EnFile", "ChSetting", "EnSetting"}) Group(g)->menuAction()->setVisible(false);
    for (const char* g : {"ChTool", "EnTool", "ChLang", "EnLang", "chView", "EnView"})
        Group(g)->menuAction()->setVisible(true);
    // View keeps what any model has: the communication log (also without a drive) and
    // Motor Data (enabled once a drive is read back). The model panel set-up adds the rest.
    for (const char* item : kDriveFamilyViewItems) Action(item)->setVisible(false);
    layout_.panel->hide();
    layout_.toolBar->setEnabled(false);

    // notePending_ keeps a second FormShow, such as a language switch, from queuing another
    // Reconnect before the first has run.
    if (FillLinkTree(layout_.tree, state_.settings)) {
        // The note is modal: open it once this handler has returned, not inside it.
        if (!notePending_) {
            notePending_ = true;
            RunDeferred(this, [this] { Reconnect(); });
        }
    } else if (!wizardOpen_) {
        // With no link to reconnect and no wizard already open, the wizard follows when the timer
        // fires.
        selComModeDelay_->start();
    }
    SetHints();
}

void MainWindow::Reconnect() {
    // Cleared first, so a later FormShow can queue a reconnect again. A failed ConnectSelection
    // falls back to the wizard timer.
    notePending_ = false;
    prompt_.ExecModal(*note_);
    if (!drive_.ConnectSelection()) selComModeDelay_->start();
}

void MainWindow::SetupModelPanel(const std::string& modelName) {
    // A drive outside the LQ/TR family changes nothing, and the panel stays as FormShow left it.
    if (!IsLqTrFamily(modelName)) return;
    // Index 1 uses the English bar's group names, and any other value the Chinese ones.
    const bool english = state_.settings.LanguageIndex == 1;
    Group(english ? "EnFile" : "ChFile")->menuAction()->setVisible(true);
    Group(english ? "EnSetting" : "ChSetting")->menuAction()->setVisible(false);
    Group(english ? "EnTool" : "ChTool")->menuAction()->setVisible(true);
    Group(english ? "EnView" : "chView")->menuAction()->setVisible(true);
    for (const char* item : kDriveFamilyViewItems)
        if (!QByteArray(item).endsWith("IoState")) Action(item)->setVisible(true);
    struct Placement {
        const TextPair& caption;
        QPoint pos;
    };
    const Placement placements[] = {{MainTexts::kPulseInput, {52, 184}},
                                    {MainTexts::kStatusMonitor, {225, 284}},
                                    {MainTexts::kParameterSetting, {225, 68}},
                                    {MainTexts::kAntiResonance, {405, 184}}};
    for (int i = 0; i < 4; ++i) {
        layout_.modelButtons[i]->setText(placements[i].caption.Text(state_.settings.LanguageIndex));
        layout_.modelButtons[i]->move(placements[i].pos);
        layout_.modelButtons[i]->show();
    }
}

void MainWindow::ProgressFinished() {
    progress_->close();
    // Closes the progress window either way, but shows the panel and enables the tool bar only
    // over a complete read-back.
    if (!drive_.DriveReadBack()) return;
    layout_.panel->show();
    layout_.toolBar->setEnabled(true);
}

void MainWindow::ShowConnectionFailure() {
    // A second LinkLost while the dialog is open does not start a nested modal loop.
    if (failureOpen_) return;
    failureOpen_ = true;
    failure_->Prepare();
    prompt_.ExecModal(*failure_);
    failureOpen_ = false;
}

void MainWindow::OpenWizard() {
    // A wizard opened by hand before SelComModeDelay fired is the only one.
    selComModeDelay_->stop();
    if (wizardOpen_) return;
    wizardOpen_ = true;
    const bool connected = OpenConnectionWizard(wizard_);
    wizardOpen_ = false;
    // The link tree is refilled only after the wizard reports a connection.
    if (connected) FillLinkTree(layout_.tree, state_.settings);
}

void MainWindow::SelComModeDelayTimer() {
    selComModeDelay_->stop();
    OpenWizard();
}

void MainWindow::SetLanguage(uint8_t languageIndex) {
    // Polling stops before the switch. FormShow then hides the panel and disables the tool bar
    // until a new read-back's progress window finishes.
    drive_.StopPoll();
    state_.settings.LanguageIndex = languageIndex;
    FormShow();
    ShowGeneratorState();
}

QMenuBar* MainWindow::currentMenu() const { return menus_->Current(); }

QMenuBar* MainWindow::menu(int languageIndex) const { return menus_->Bar(languageIndex); }

void MainWindow::SetHints() {
    const uint8_t lang = state_.settings.LanguageIndex;
    struct Hint {
        const char* button;
        const TextPair& text;
    };
    const Hint hints[] = {{"TB_Osc", MainTexts::kOsc},           {"TB_Panel", MainTexts::kPanel},
                          {"TB_AlmRecord", MainTexts::kAlmRecord}, {"TB_FileOpen", MainTexts::kFileOpen},
                          {"TB_SaveFile", MainTexts::kSaveFile},   {"TB_LoadEep", MainTexts::kLoadEep},
                          {"TB_SaveEep", MainTexts::kSaveEep}};
    // Each button is looked up by object name; the hints follow the current language.
    for (const Hint& h : hints) ToolButton(layout_.toolBar, h.button)->setToolTip(h.text.Text(lang));
}

void MainWindow::ShowDialog(QWidget* window) {
    // A null window pointer is ignored.
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ limits FormShow to the first show, so later shows, such as after minimising, do not
    // reset menus or panel.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool MainWindow::SaveSettingsFile() {
    QString error;
    // On success returns true with no message. On failure the text names paths_.write and the
    // error, and goes to stderr and the prompt.
    if (SaveSettings(paths_, state_.settings, &error)) return true;
    const QString text = MainTexts::kSettingsNotSaved.Text(state_.settings.LanguageIndex).arg(paths_.write, error);
    std::fprintf(stderr, "ordalis: %s\n", text.toLocal8Bit().constData());
    prompt_.ShowText(text);
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // FileActions' event filter sees Close first and may drop it. Once the event gets here, it is
    // always accepted, even if saving the settings failed.
    drive_.StopPoll();
    selComModeDelay_->stop();
    SaveSettingsFile();
    event->accept();
    emit Closed();
}

}  // namespace ordalis
