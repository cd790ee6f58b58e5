/*
 * Connects the main window's file and EEPROM tool buttons to a WriteBack (files_) and an
 * EepromSave (eeprom_), and shows their results. The write-back's signals drive the progress
 * window it shares with the read-back. eeprom_'s NotSavedChanged keeps a status-bar label current,
 * and failures reach the user through the prompt. An event filter on the main window catches its
 * Close event while the EEPROM holds unsaved changes. The question then lets the close through,
 * drops it, or starts a save whose saved Ended closes the window again.
 */
#include "app/FileActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "app/MainLayout.h"
#include "app/ProgressWindow.h"
#include "core/DriveSession.h"
#include "core/FileTexts.h"
#include "core/Texts.h"
#include "core/UiPrompt.h"

namespace ordalis {

namespace {
const TextPair kOpenTitle{"打开参数文件", "Open a parameter file"};
const TextPair kSaveTitle{"保存参数文件", "Save a parameter file"};
// Object names of the language actions of both menu bars; triggering any of them refreshes the
// not-saved label.
const char* const kLanguageItems[] = {"chinesesim", "English1", "Chinese1", "English2"};
}  // namespace

FileActions::FileActions(QMainWindow& window, DriveSession& drive, UiPrompt& prompt, ProgressWindow& progress,
                         uint32_t seed)
    : QObject(&window), window_(window), drive_(drive), prompt_(prompt), files_(drive, seed), eeprom_(drive) {
    setObjectName(QStringLiteral("FileActions"));
    QToolBar* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    connect(ToolButton(bar, "TB_SaveFile"), &QToolButton::clicked, this, &FileActions::TB_SaveFileClick);
    connect(ToolButton(bar, "TB_FileOpen"), &QToolButton::clicked, this, &FileActions::TB_FileOpenClick);
    connect(ToolButton(bar, "TB_SaveEep"), &QToolButton::clicked, this, &FileActions::TB_SaveEepClick);

    // The write-back counts in the read-back's progress window.
    connect(&files_, &WriteBack::WriteBackStarted, &progress, [&progress](int total) {
        progress.Gauge()->setMaximum(total);
        progress.Gauge()->setValue(0);
    });
    connect(&files_, &WriteBack::WriteBackProgress, &progress, [&progress, &drive](int done, int) {
        progress.Label()->setText(ProgressWindow::kWriteText.Text(drive.Language()));
        progress.Gauge()->setValue(done);
        if (!progress.isVisible()) progress.show();
    });
    // Done only starts the progress window's timer, while Failed abandons the window before the
    // text is shown.
    connect(&files_, &WriteBack::WriteBackDone, &progress, [&progress] { progress.Timer()->start(); });
    connect(&files_, &WriteBack::WriteBackFailed, &progress, [this, &progress](const QString& text) {
        progress.Abandon();
        prompt_.ShowText(text);
    });

    notSaved_ = new QLabel(window.statusBar());
    notSaved_->setObjectName(QStringLiteral("EepromNotSaved"));
    notSaved_->setStyleSheet(QStringLiteral("color: #c00000;"));
    window.statusBar()->addPermanentWidget(notSaved_);
    connect(&eeprom_, &EepromSave::NotSavedChanged, this, &FileActions::ShowNotSaved);
    connect(&eeprom_, &EepromSave::SaveFailed, this, [this](const QString& text) { prompt_.ShowText(text); });
    // The close waits for the save Yes asked for; any other end of that save forgets it.
    connect(&eeprom_, &EepromSave::Ended, this, [this](bool saved) {
        // exchange clears the flag at every Ended, so a pending close happens at most once and
        // only for a save that ended saved. For example, Yes followed by Ended(false) clears the
        // flag and the window stays open.
        if (!std::exchange(closeAfterSave_, false) || !saved) return;
        window_.close();
    });
    // Queued: after the main window has switched the language.
    for (const char* name : kLanguageItems)
        if (QAction* a = window.findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, &FileActions::ShowNotSaved, Qt::QueuedConnection);
    // Sets the label for the current state before any signal arrives.
    ShowNotSaved();
    // Installed on the window, so Close events reach eventFilter before the window's own
    // closeEvent.
    window.installEventFilter(this);

}

FileActions::~FileActions() = default;

QString FileActions::ChooseFile(bool save) {
    const uint8_t lang = drive_.Language();
    QFileDialog dialog(&window_, (save ? kSaveTitle : kOpenTitle).Text(lang));
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setNameFilter(QStringLiteral("esp file(*.esp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name that does not exist reaches the load, which reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save) dialog.setDefaultSuffix(QStringLiteral("esp"));
    // A rejected dialog or an empty selection gives an empty string, which both button handlers
    // treat as a cancel.
    if (prompt_.ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    // Only a save path goes through WithParameterFileExtension; an open path is used as chosen.
    return save ? WithParameterFileExtension(path) : path;
}

void FileActions::TB_SaveFileClick() {
    const QString path = ChooseFile(true);
    if (!path.isEmpty()) files_.SaveFile(path);
}

void FileActions::TB_FileOpenClick() {
    const QString path = ChooseFile(false);
    if (!path.isEmpty()) files_.LoadFile(path);
}

void FileActions::TB_SaveEepClick() { eeprom_.Save(); }

void FileActions::ShowNotSaved() {
    // With nothing unsaved, the label is empty and hidden. The text is rebuilt at each call, so it
    // follows a language switch.
    notSaved_->setText(eeprom_.NotSaved() ? Text(drive_.State(), FileTexts::kNotSavedStatus) : QString());
    notSaved_->setVisible(eeprom_.NotSaved());
}

// Yes: save first and close once the drive has answered; No: close; Cancel: stay.
bool FileActions::AskBeforeClosing() {
    const uint8_t lang = drive_.Language();
    QMessageBox box(QMessageBox::Question, window_.windowTitle(), FileTexts::kCloseQuestion.Text(lang),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &window_);
    box.setObjectName(QStringLiteral("EepromCloseQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    // Language 0 gets Chinese button texts; any other language keeps Qt's own button texts.
    if (lang == 0) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    }
    const int answer = prompt_.ExecModal(box);
    // Only No lets the close go on. Yes and Cancel both return false, so the close event is
    // dropped.
    if (answer == QMessageBox::No) return true;
    // closeAfterSave_ takes Save's result, so a false result leaves no close pending.
    if (answer == QMessageBox::Yes) closeAfterSave_ = eeprom_.Save();
    return false;
}

bool FileActions::eventFilter(QObject* watched, QEvent* event) {
    // Acts only on the window's Close, only before a close has been let through, and only with
    // unsaved EEPROM changes. Every other event passes on unchanged.
    if (watched == &window_ && event->type() == QEvent::Close && !closing_ && eeprom_.NotSaved()) {
        if (!AskBeforeClosing()) {
            event->ignore();
            return true;
        }
        // The main window's own close handling runs; the question is not asked twice.
        closing_ = true;
    }
    // QObject's base filter returns false, so the event goes on to the window.
    return QObject::eventFilter(watched, event);
}

}  // namespace ordalis
