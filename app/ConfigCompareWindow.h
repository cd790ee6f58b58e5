#pragma once
// The compare window: a configuration file against the drive, one row per parameter
// (name in the language, unit, the drive's and the file's value, the state), differences
// first and highlighted, each with a check box. "Write selected" writes the checked
// values one after the other, reads each back and shows its result in the row; when
// something was written it asks whether to save to EEPROM.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/ConfigRequests.h"
#include "core/ConfigurationFile.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace ordalis {

class DriveAccess;
class UiPrompt;

// A Yes/No question of the configuration windows (buttons in the language); true for Yes.
bool AskYesNo(UiPrompt& prompt, QWidget* parent, const char* objectName, const QString& text, uint8_t languageIndex,
              bool yesByDefault);

class ConfigCompareWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { CheckColumn, NameColumn, UnitColumn, DriveColumn, FileColumn, StateColumn, ColumnCount };

    // The rows are compared now, against the mirror as it is (read just before).
    // saveEeprom: the program's EEPROM save, run when the user says so after writing.
    ConfigCompareWindow(DriveAccess& drive, const Configuration& file, const QString& fileName,
                        std::function<void()> saveEeprom, QWidget* parent = nullptr);

    const std::vector<CompareRow>& Rows() const { return rows_; }
    QTableWidget* Table() const { return table_; }
    QPushButton* WriteButton() const { return write_; }
    bool Writing() const { return requests_.Running(); }
    // Checks the checked rows' values in, one after the other.
    void WriteSelected();

signals:
    void WritingEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Retranslate();
    void FillRow(int row);
    QString StateText(const CompareRow& row) const;
    void StepEnded(int index, const ConfigStepResult& result);
    void Finished(bool complete);

    DriveAccess& drive_;
    QString fileName_;
    std::function<void()> saveEeprom_;
    std::vector<CompareRow> rows_;
    // A row's write result, shown in the language of the moment.
    enum class Result : uint8_t { None, Writing, Verified, Refused, Unverified, NoAnswer, NotSent, ReportsOther };
    struct RowResult {
        Result result = Result::None;
        uint16_t code = 0;  // Refused, Unverified: the drive's code
    };
    QString ResultText(const CompareRow& row, const RowResult& result) const;

    std::vector<RowResult> results_;
    std::vector<int> writing_;      // the rows of the running write, in order
    int written_ = 0;
    ConfigRequests requests_;
    QLabel* summary_;
    QTableWidget* table_;
    QProgressBar* progress_;
    QPushButton* write_;
    QPushButton* close_;
};

}  // namespace ordalis
