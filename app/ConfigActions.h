#pragma once
// The File menu's "Export configuration…" and "Compare with file…": each reads the drive's
// configuration through the request path first (with a progress window), then exports it
// as JSON, or checks a .json or .esp file and opens the compare window. Both items are
// enabled while the tool bar is (a drive read back).
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "app/ConfigCompareWindow.h"
#include "app/ConfigRequests.h"
#include "core/ConfigurationFile.h"

class QMainWindow;
class QProgressDialog;

namespace ordalis {

class DriveAccess;
class UiPrompt;

class ConfigActions : public QObject {
    Q_OBJECT
public:
    // saveEeprom: the tool bar's EEPROM save.
    ConfigActions(QMainWindow& window, DriveAccess& drive, UiPrompt& prompt, std::function<void()> saveEeprom);

    void ExportConfiguration();
    void CompareWithFile();
    ConfigCompareWindow* CompareWindow() const { return compare_; }
    bool Reading() const { return reads_.Running(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads these parameters from the drive, then runs then(); a message when it fails.
    void ReadThen(const std::vector<uint16_t>& ids, std::function<void()> then);
    void ReadEnded(bool complete);
    void SaveExport();
    // The file as a configuration for the drive; false (after a message) when it is none.
    bool LoadFile(const QString& path, Configuration* out);
    void OpenCompare(const Configuration& file, const QString& path);
    QString ChooseFile(bool save);
    void FollowToolBar();

    QMainWindow& window_;
    DriveAccess& drive_;
    UiPrompt& prompt_;
    std::function<void()> saveEeprom_;
    ConfigRequests reads_;
    std::function<void()> afterRead_;
    RequestResult readFailure_;
    bool readFailed_ = false;
    bool notTaken_ = false;  // a read the request path did not take
    QProgressDialog* progress_ = nullptr;
    QPointer<ConfigCompareWindow> compare_;
};

}  // namespace ordalis
