/*
 * Wires the main window's export and compare actions to a two-stage flow. ReadThen starts a
 * ConfigRequests run that reads the needed parameters into the drive mirror while a progress
 * window counts the steps. ReadEnded then either reports why the run stopped or calls the stored
 * continuation. For export, the continuation asks for a path and writes the mirror out as a
 * configuration. For compare, the chosen file is loaded and checked first, only its parameters
 * this model has are read, and then a ConfigCompareWindow opens; an event filter keeps the
 * actions' enabled state equal to the tool bar's.
 */
#include "app/ConfigActions.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QProgressDialog>
#include <QToolBar>

#include "app/ConfigCompareWindow.h"
#include "app/ConfigTexts.h"
#include "core/DriveAccess.h"
#include "core/FileTexts.h"
#include "core/ParameterFile.h"
#include "core/UiPrompt.h"
#include "core/WholeFile.h"

namespace ordalis {

namespace {
// Each array holds exactly two action names, which FollowToolBar relies on when it walks them with
// a fixed count of two.
const char* const kExportItems[] = {"MF_ExportConfig", "ExportConfig1"};
const char* const kCompareItems[] = {"MF_CompareConfig", "CompareConfig1"};

// Keeps the order and any duplicates of the given entries; an empty list gives an empty id vector.
std::vector<uint16_t> Ids(const std::vector<const CatalogueEntry*>& entries) {
    std::vector<uint16_t> ids;
    for (const CatalogueEntry* e : entries) ids.push_back(e->id);
    return ids;
}
}  // namespace

ConfigActions::ConfigActions(QMainWindow& window, DriveAccess& drive, UiPrompt& prompt,
                             std::function<void()> saveEeprom)
    : QObject(&window),
      window_(window),
      drive_(drive),
      prompt_(prompt),
      saveEeprom_(std::move(saveEeprom)),
      reads_(drive) {
    setObjectName(QStringLiteral("ConfigActions"));
    for (const char* name : kExportItems)
        connect(window.findChild<QAction*>(QString::fromLatin1(name)), &QAction::triggered, this,
                &ConfigActions::ExportConfiguration);
    for (const char* name : kCompareItems)
        connect(window.findChild<QAction*>(QString::fromLatin1(name)), &QAction::triggered, this,
                &ConfigActions::CompareWithFile);
    // Runs once per step. notTaken_ stays set once any step was not taken, and only the first
    // taken read that the drive refused is kept, so ReadEnded reports that one. Every step,
    // whatever its outcome, advances the progress bar by one.
    connect(&reads_, &ConfigRequests::StepEnded, this, [this](int, const ConfigStepResult& r) {
        notTaken_ = notTaken_ || !r.taken;
        if (!readFailed_ && r.taken && r.read.outcome == Outcome::Refused) {
            readFailed_ = true;
            readFailure_ = r.read;
        }
        if (progress_) progress_->setValue(progress_->value() + 1);
    });
    connect(&reads_, &ConfigRequests::Finished, this, &ConfigActions::ReadEnded);
    // The items are reachable when the tool bar's file buttons are.
    if (QToolBar* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"))) bar->installEventFilter(this);
    // Sets the initial state, since no EnabledChange has been seen yet.
    FollowToolBar();
}

bool ConfigActions::eventFilter(QObject* watched, QEvent* event) {
    // Forwards to the base filter so the tool bar still gets the event; only its enabled state is
    // mirrored here.
    if (event->type() == QEvent::EnabledChange) FollowToolBar();
    return QObject::eventFilter(watched, event);
}

void ConfigActions::FollowToolBar() {
    const QToolBar* bar = window_.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    // A missing tool bar counts as disabled, so all four actions stay off.
    const bool on = bar && bar->isEnabled();
    for (const auto& names : {kExportItems, kCompareItems})
        for (int i = 0; i < 2; ++i)
            if (QAction* a = window_.findChild<QAction*>(QString::fromLatin1(names[i]))) a->setEnabled(on);
}

QString ConfigActions::ChooseFile(bool save) {
    const uint8_t lang = drive_.Language();
    // The title, and the filter label below, come in the drive's current language.
    QFileDialog dialog(&window_, (save ? ConfigTexts::kExportTitle : ConfigTexts::kCompareTitle).Text(lang));
    dialog.setObjectName(save ? QStringLiteral("ConfigSaveDialog") : QStringLiteral("ConfigOpenDialog"));
    const QString filter = ConfigTexts::kFilter.Text(lang);
    dialog.setNameFilters(save ? QStringList{filter + QStringLiteral(" (*.json)")}
                               : QStringList{filter + QStringLiteral(" (*.json *.esp)"), QStringLiteral("JSON (*.json)"),
                                             QStringLiteral("esp file(*.esp)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.setDefaultSuffix(QStringLiteral("json"));
    // A rejected dialog or an empty selection yields an empty path, which every caller takes as a
    // cancel.
    if (prompt_.ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().constFirst();
    // Guarantees a suffix on export: "cfg" becomes "cfg.json", while "cfg.txt" keeps its own
    // suffix.
    if (save && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    return path;
}

void ConfigActions::ReadThen(const std::vector<uint16_t>& ids, std::function<void()> then) {
    // A click while a read is running is ignored, so that read's afterRead_ and progress window
    // are not replaced.
    if (reads_.Running()) return;
    std::vector<ConfigStep> steps;
    for (uint16_t id : ids) steps.push_back({id, std::nullopt});
    // Set before Start, because with no ids Start finishes at once and ReadEnded runs inside this
    // call. For example, a compare file with no parameter of this model opens the compare window
    // straight away.
    afterRead_ = std::move(then);
    readFailed_ = false;
    notTaken_ = false;
    // The window of a previous read is closed but kept (auto close is off), so it is deleted
    // before the next one is made.
    delete progress_;
    // The empty button text gives no cancel button, and the maximum is the step count that the
    // StepEnded handler counts up to.
    progress_ = new QProgressDialog(ConfigTexts::kReading.Text(drive_.Language()), QString(), 0, int(ids.size()),
                                    &window_);
    progress_->setObjectName(QStringLiteral("ConfigReadProgress"));
    progress_->setWindowTitle(window_.windowTitle());
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    progress_->show();
    reads_.Start(std::move(steps));
}

void ConfigActions::ReadEnded(bool complete) {
    if (progress_) progress_->close();
    // Taken out and cleared before anything runs, so a continuation that starts another read
    // stores its own afterRead_ instead of losing it.
    std::function<void()> then = std::move(afterRead_);
    afterRead_ = nullptr;
    const uint8_t lang = drive_.Language();
    // A refused read takes precedence over an incomplete run, and the continuation is dropped.
    if (readFailed_) {
        prompt_.ShowText(ConfigTexts::kReadFailed.Text(lang).arg(RefusedText(lang, readFailure_)));
        return;
    }
    if (!complete) {
        // Not taken: no drive, or a parameter file being written; a lost link has its own dialog.
        if (notTaken_)
            prompt_.ShowText((drive_.WhyNotTaken() == NotTaken::WritingBack ? FileTexts::kStillWritingBack
                                                                           : FileTexts::kNoDrive)
                                 .Text(lang));
        return;
    }
    // Only a complete run with no refused read reaches the continuation.
    if (then) then();
}

void ConfigActions::ExportConfiguration() {
    // Both the settings and the information parameters of the connected model are read, so the
    // export holds current values.
    const std::string model = drive_.Mirror().ModelName();
    std::vector<uint16_t> ids = Ids(ConfigurationSettings(model));
    for (uint16_t id : Ids(ConfigurationInformation(model))) ids.push_back(id);
    // The file is chosen only after the read succeeded, so a failed read never asks for a path.
    ReadThen(ids, [this] { SaveExport(); });
}

void ConfigActions::SaveExport() {
    const QString path = ChooseFile(true);
    if (path.isEmpty()) return;
    // Built from the mirror the read just refreshed, stamped with the current UTC time.
    const Configuration c = ConfigurationFromMirror(drive_.Mirror(), drive_.Mirror().ModelName(), drive_.Address(),
                                                    QDateTime::currentDateTimeUtc());
    FileWriteError error;
    // On failure the path and the write error are shown, and nothing else changes.
    if (!WriteWholeFile(path, WriteConfiguration(c), &error)) {
        const uint8_t lang = drive_.Language();
        prompt_.ShowText(FileTexts::kFileNotSaved.Text(lang).arg(path, FileErrorText(lang, error)));
    }
}

void ConfigActions::CompareWithFile() {
    // Checked before the file dialog, so the user is not asked for a file whose compare ReadThen
    // would then ignore.
    if (reads_.Running()) return;
    const QString path = ChooseFile(false);
    if (path.isEmpty()) return;
    Configuration file;
    // LoadFile has already shown its message when it returns false.
    if (!LoadFile(path, &file)) return;
    const std::string model = drive_.Mirror().ModelName();
    std::vector<uint16_t> ids;
    // Only file parameters that the catalogue knows and this model has are read; the rest are left
    // out of the read.
    for (const ConfigurationValue& v : file.parameters)
        if (const CatalogueEntry* e = FindCatalogueEntry(v.id); e && ModelHas(*e, model)) ids.push_back(v.id);
    // The lambda holds its own copies of the configuration and the path, so both survive until the
    // read ends.
    ReadThen(ids, [this, file, path] { OpenCompare(file, path); });
}

bool ConfigActions::LoadFile(const QString& path, Configuration* out) {
    const uint8_t lang = drive_.Language();
    const std::string model = drive_.Mirror().ModelName();
    // The suffix test ignores case, so "A.ESP" is loaded as a parameter file too.
    if (QFileInfo(path).suffix().compare(QStringLiteral("esp"), Qt::CaseInsensitive) == 0) {
        // The checks of a parameter file's load, with its messages.
        ParameterFileImage image{};
        // Starting at FormatError makes a failed binary load report a format error without running
        // the check.
        FileCheck check = FileCheck::FormatError;
        // The image is checked against the model code held in the mirror.
        if (LoadBinFileToServoPra(path, image)) check = CheckParameterFile(image, drive_.Mirror().GetU16(pid::ModelCode));
        if (check != FileCheck::Ok) {
            prompt_.ShowText((check == FileCheck::FormatError ? FileTexts::kFormatError : FileTexts::kModelMismatch)
                                 .Text(lang));
            return false;
        }
        *out = ConfigurationFromParameterFile(image, model);
        return true;
    }
    QString problem;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problem = f.errorString();
    } else if (f.size() > kConfigurationMaxBytes) {
        // Not read at all: no configuration is that large.
        problem = QStringLiteral("the file is %1 bytes long: no configuration is larger than %2 bytes")
                      .arg(f.size())
                      .arg(kConfigurationMaxBytes);
    } else {
        // ReadConfiguration reports through problem; an empty problem afterwards means out is
        // usable.
        ReadConfiguration(f.readAll(), out, &problem);
    }
    if (!problem.isEmpty()) {
        // The localized heading is followed by the reader's detail on its own line.
        prompt_.ShowText(ConfigTexts::kBadFile.Text(lang).arg(QFileInfo(path).fileName()) + '\n' + problem);
        return false;
    }
    // A file of the drive's own model is accepted without a question.
    if (out->model == model) return true;
    const QString question = ConfigTexts::kCrossModel.Text(lang).arg(QString::fromStdString(out->model),
                                                                     QString::fromStdString(model));
    // Defaults to No, so pressing Enter cancels a cross-model compare.
    return AskYesNo(prompt_, &window_, "ConfigCrossModel", question, lang, false);
}

void ConfigActions::OpenCompare(const Configuration& file, const QString& path) {
    // An earlier compare window is closed and deleted before a new one is built from the freshly
    // read mirror. compare_ is a QPointer, so a window already deleted on close leaves it null and
    // both steps are skipped.
    if (compare_) compare_->close();
    delete compare_;
    compare_ = new ConfigCompareWindow(drive_, file, QFileInfo(path).fileName(), saveEeprom_, &window_);
    // The window deletes itself when closed, which also clears compare_.
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    compare_->show();
}

}  // namespace ordalis
