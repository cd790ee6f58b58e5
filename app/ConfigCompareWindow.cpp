/*
 * Builds a dialog that compares a loaded configuration with the drive mirror and writes chosen
 * values back. The constructor computes and ranks the rows once, creates one read-only item per
 * cell and gives check boxes to differing rows. Retranslate and FillRow render all texts from
 * rows_, results_ and the current mirror, so they can be rerun at any time. WriteSelected turns
 * checked rows into write steps for a ConfigRequests run, StepEnded records each step's result in
 * results_, and Finished clears leftovers, refreshes the view and may offer the EEPROM save.
 */
#include "app/ConfigCompareWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ConfigTexts.h"
#include "core/DriveAccess.h"
#include "core/UiPrompt.h"

namespace ordalis {

namespace {
// Differences first, then what cannot be written, then the rest, each in catalogue order.
int Rank(CompareState s) {
    // Example: rows that are Equal, Differs and OutOfRange get ranks 4, 0 and 1, and so sort as
    // Differs, OutOfRange, Equal.
    switch (s) {
        case CompareState::Differs: return 0;
        case CompareState::OutOfRange: return 1;
        case CompareState::NotOnModel: return 2;
        case CompareState::NotInFile: return 3;
        case CompareState::Equal: return 4;
    }
    // Reached only for a value outside the listed enumerators, which then sorts with the equal
    // rows.
    return 4;
}

// Only differing and out-of-range rows get a colour; the invalid default colour tells the caller
// to leave the background alone.
QColor Highlight(CompareState s) {
    if (s == CompareState::Differs) return QColor(0xff, 0xf0, 0xb3);
    if (s == CompareState::OutOfRange) return QColor(0xf8, 0xd0, 0xd0);
    return {};
}
}  // namespace

ConfigCompareWindow::ConfigCompareWindow(DriveAccess& drive, const Configuration& file, const QString& fileName,
                                         std::function<void()> saveEeprom, QWidget* parent)
    : QDialog(parent),
      drive_(drive),
      fileName_(fileName),
      saveEeprom_(std::move(saveEeprom)),
      requests_(drive) {
    setObjectName(QStringLiteral("ConfigCompare"));
    const std::string model = drive.Mirror().ModelName();
    // The comparison is made once, against the mirror as it is now. Later writes change only
    // results_ and what FillRow shows, never a row's state.
    rows_ = CompareConfiguration(file, drive.Mirror(), model);
    // stable_sort keeps the order CompareConfiguration returned within each rank.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const CompareRow& a, const CompareRow& b) { return Rank(a.state) < Rank(b.state); });
    // results_ runs parallel to rows_, so one row index addresses both; every row starts at
    // Result::None.
    results_.resize(rows_.size());

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ConfigSummary"));
    table_ = new QTableWidget(int(rows_.size()), ColumnCount, this);
    table_->setObjectName(QStringLiteral("ConfigTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::Stretch);
    for (int r = 0; r < int(rows_.size()); ++r) {
        // Read-only cells; only a difference gets a check box (an item is checkable by default).
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem;
            // Enabled only, so the cell cannot be selected, edited or checked.
            item->setFlags(Qt::ItemIsEnabled);
            table_->setItem(r, c, item);
        }
        if (rows_[size_t(r)].state == CompareState::Differs) {
            QTableWidgetItem* check = table_->item(r, CheckColumn);
            // Differing rows start checked, so Write selected writes every difference unless the
            // user unchecks some.
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            check->setCheckState(Qt::Checked);
        }
        // For states other than Differs and OutOfRange, Highlight returns an invalid colour and
        // the background loop is skipped.
        if (const QColor color = Highlight(rows_[size_t(r)].state); color.isValid())
            for (int c = 0; c < ColumnCount; ++c) table_->item(r, c)->setBackground(color);
    }
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ConfigWriteProgress"));
    progress_->hide();
    write_ = new QPushButton(this);
    write_->setObjectName(QStringLiteral("WriteSelected"));
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("CloseCompare"));
    connect(write_, &QPushButton::clicked, this, &ConfigCompareWindow::WriteSelected);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    connect(&requests_, &ConfigRequests::StepEnded, this, &ConfigCompareWindow::StepEnded);
    connect(&requests_, &ConfigRequests::Finished, this, &ConfigCompareWindow::Finished);
    // A drive read back anew (another drive, or the same after a reconnection) may hold
    // other values: the comparison no longer stands and nothing of it may be written.
    connect(&drive_, &DriveAccess::DriveReady, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addStretch();
    buttons->addWidget(write_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(860, 520);
    // Fills every text before the first show; showEvent does it again, so a language change made
    // while hidden is picked up.
    Retranslate();
}

void ConfigCompareWindow::showEvent(QShowEvent* event) {
    Retranslate();
    QDialog::showEvent(event);
}

void ConfigCompareWindow::Retranslate() {
    const uint8_t lang = drive_.Language();
    setWindowTitle(ConfigTexts::kCompareTitle.Text(lang));
    // What still differs: a written value is the drive's now.
    const long differ = std::count_if(rows_.begin(), rows_.end(), [this](const CompareRow& r) {
        return r.state == CompareState::Differs && MirrorValue(drive_.Mirror(), r.entry->id) != r.fileRaw;
    });
    summary_->setText(ConfigTexts::kSummary.Text(lang).arg(fileName_).arg(differ));
    table_->setHorizontalHeaderLabels({QString(), ConfigTexts::kParameter.Text(lang), ConfigTexts::kUnit.Text(lang),
                                       ConfigTexts::kDrive.Text(lang), ConfigTexts::kFile.Text(lang),
                                       ConfigTexts::kState.Text(lang)});
    for (int r = 0; r < int(rows_.size()); ++r) FillRow(r);
    write_->setText(ConfigTexts::kWriteSelected.Text(lang));
    close_->setText(ConfigTexts::kClose.Text(lang));
    // With nothing left to write, or a run still going, the button stays off.
    write_->setEnabled(differ > 0 && !Writing());
}

void ConfigCompareWindow::FillRow(int r) {
    const CompareRow& row = rows_[size_t(r)];
    const CatalogueEntry& e = *row.entry;
    const uint8_t lang = drive_.Language();
    // Shown in place of a value that the drive or the file does not have.
    static const QString none = QStringLiteral("—");
    table_->item(r, NameColumn)->setText(QStringLiteral("%1  %2").arg(e.id).arg(e.name.Text(lang)));
    table_->item(r, UnitColumn)->setText(QString::fromUtf8(e.unit));
    const bool onModel = row.state != CompareState::NotOnModel;
    // A parameter not on this model has no drive value, so its drive cell shows the dash.
    table_->item(r, DriveColumn)->setText(onModel ? ShownValue(e, MirrorValue(drive_.Mirror(), e.id)) : none);
    table_->item(r, FileColumn)->setText(row.inFile ? ShownValue(e, row.fileRaw) : none);
    const RowResult& result = results_[size_t(r)];
    // Once a write has touched the row, its result replaces the compare state.
    table_->item(r, StateColumn)->setText(result.result == Result::None ? StateText(row) : ResultText(row, result));
}

QString ConfigCompareWindow::ResultText(const CompareRow& row, const RowResult& result) const {
    const uint8_t lang = drive_.Language();
    // Read from the mirror when rendered, so a refusal shows the value the drive kept according to
    // the read-back.
    const QString now = ShownValue(*row.entry, MirrorValue(drive_.Mirror(), row.entry->id));
    switch (result.result) {
        case Result::None: break;
        case Result::Writing: return ConfigTexts::kWriting.Text(lang);
        case Result::Verified: return ConfigTexts::kVerified.Text(lang);
        case Result::Refused: return ConfigTexts::kRefusedKeeps.Text(lang).arg(result.code).arg(now);
        case Result::Unverified: return ConfigTexts::kUnverified.Text(lang).arg(result.code);
        case Result::NoAnswer: return ConfigTexts::kNoAnswer.Text(lang);
        case Result::NotSent: return ConfigTexts::kNotSent.Text(lang);
        case Result::ReportsOther: return ConfigTexts::kReportsOther.Text(lang).arg(now);
    }
    // Also the text for Result::None, which FillRow never passes here.
    return {};
}

QString ConfigCompareWindow::StateText(const CompareRow& row) const {
    const uint8_t lang = drive_.Language();
    switch (row.state) {
        case CompareState::Equal: return ConfigTexts::kEqual.Text(lang);
        case CompareState::Differs: return ConfigTexts::kDiffers.Text(lang);
        case CompareState::NotInFile: return ConfigTexts::kNotInFile.Text(lang);
        case CompareState::NotOnModel: return ConfigTexts::kNotOnModel.Text(lang);
        case CompareState::OutOfRange:
            return ConfigTexts::kOutOfRange.Text(lang).arg(RangeDescription(*row.entry));
    }
    return {};
}

void ConfigCompareWindow::WriteSelected() {
    // No second run starts while one is going, so the running one's writing_ and results_ stay
    // intact.
    if (Writing()) return;
    std::vector<ConfigStep> steps;
    writing_.clear();
    for (int r = 0; r < int(rows_.size()); ++r) {
        const CompareRow& row = rows_[size_t(r)];
        // Only differing rows with their box checked are written; out-of-range and other rows
        // never get a step.
        if (row.state != CompareState::Differs || table_->item(r, CheckColumn)->checkState() != Qt::Checked) continue;
        // writing_[i] is the table row of step i, which StepEnded uses to map the run's index back
        // to a row.
        writing_.push_back(r);
        steps.push_back({row.entry->id, row.fileRaw});
        results_[size_t(r)] = {Result::Writing};
        FillRow(r);
    }
    // With nothing checked, nothing changes and no run starts.
    if (steps.empty()) return;
    // Counts the steps whose write the drive accepted, which decides the EEPROM question in
    // Finished.
    written_ = 0;
    progress_->setRange(0, int(steps.size()));
    progress_->setValue(0);
    progress_->show();
    // Stays off until Finished's Retranslate re-enables it.
    write_->setEnabled(false);
    requests_.Start(std::move(steps));
}

void ConfigCompareWindow::StepEnded(int index, const ConfigStepResult& result) {
    // index is the step index within this run; writing_ maps it back to the row.
    const int r = writing_[size_t(index)];
    const CompareRow& row = rows_[size_t(r)];
    RowResult& shown = results_[size_t(r)];
    // The cases are tested in order: not taken, write refused, read-back refused after an accepted
    // write, no answer or dropped, and finally both done.
    if (!result.taken) {
        shown = {Result::NotSent};
    } else if (result.write.outcome == Outcome::Refused) {
        shown = {Result::Refused, ShownCode(result.write)};
    } else if (result.End() == Outcome::Refused) {
        // The write went through but its read-back was refused, so it counts as written yet
        // unverified.
        ++written_;
        shown = {Result::Unverified, ShownCode(result.read)};
    } else if (result.End() != Outcome::Done) {
        shown = {Result::NoAnswer};
    } else {
        ++written_;
        // Verified only when the read-back left the file's value in the mirror; otherwise the
        // drive holds something else.
        shown = {MirrorValue(drive_.Mirror(), row.entry->id) == row.fileRaw ? Result::Verified : Result::ReportsOther};
    }
    // A written row is settled: no check box until the window is opened again.
    if (result.taken && result.write.outcome == Outcome::Done) table_->item(r, CheckColumn)->setCheckState(Qt::Unchecked);
    FillRow(r);
    // Progress counts finished steps, so step index 0 sets it to 1.
    progress_->setValue(index + 1);
}

void ConfigCompareWindow::Finished(bool complete) {
    // Rows of a run the link ended before their turn keep no "writing…".
    for (int r : writing_)
        if (results_[size_t(r)].result == Result::Writing) results_[size_t(r)] = {};
    // Refreshes the summary count, and re-enables Write selected now that the run is over.
    Retranslate();
    // Emitted on every finish, complete or not, before any EEPROM question.
    emit WritingEnded();
    // A run the link or a new connection cut short asks nothing: the save could not go out.
    if (written_ == 0 || !complete) return;
    const uint8_t lang = drive_.Language();
    // The question defaults to Yes, and the save runs only when a callback was given.
    if (AskYesNo(drive_.Prompt(), this, "ConfigEepromQuestion", ConfigTexts::kSaveEeprom.Text(lang), lang, true) &&
        saveEeprom_)
        saveEeprom_();
}

bool AskYesNo(UiPrompt& prompt, QWidget* parent, const char* objectName, const QString& text, uint8_t languageIndex,
              bool yesByDefault) {
    // The title comes from the parent's top-level window; parent is dereferenced, so it must not
    // be null.
    QMessageBox box(QMessageBox::Question, parent->window()->windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QString::fromLatin1(objectName));
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    // Language index 0 gets the Chinese labels 是 and 否; any other index keeps the default button
    // texts.
    if (languageIndex == 0) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    }
    // Closing the box without pressing a button counts as No.
    return prompt.ExecModal(box) == QMessageBox::Yes;
}

}  // namespace ordalis
