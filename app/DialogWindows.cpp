#include "app/DialogWindows.h"

#include <QWidget>

#include "dialogs/AntiResonanceWindow.h"
#include "dialogs/CommLogWindow.h"
#include "dialogs/HelpWindow.h"
#include "dialogs/MotorDataWindow.h"
#include "dialogs/ParameterSettingWindow.h"
#include "dialogs/PropertiesWindow.h"
#include "dialogs/PulseInputWindow.h"
#include "dialogs/StatusMonitorWindow.h"
#include "scope/ScopeWindow.h"
#include "scope/TraceVariableDialog.h"

namespace ordalis {

DialogWindows CreateDialogWindows(DriveAccess& drive, QWidget* mainWindow) {
    DialogWindows w;
    // The log is a top-level window of its own, not kept above the main window as a child
    // window would be; it has no parent, and goes when the main window goes.
    QWidget* log = CreateCommLogWindow(drive, nullptr);
    QObject::connect(mainWindow, &QObject::destroyed, log, [log] { delete log; });
    w.CommLog = log;
    QDialog* traceVarSelect = CreateTraceVariableDialog(drive, mainWindow);
    w.Scope = CreateScopeWindow(drive, traceVarSelect, mainWindow);
    w.TraceVarSelect = traceVarSelect;
    w.Properties = CreatePropertiesWindow(drive, mainWindow);
    w.MotorData = CreateMotorDataWindow(drive, mainWindow);
    w.PulseInput = CreatePulseInputWindow(drive, mainWindow);
    w.ParameterSetting = CreateParameterSettingWindow(drive, mainWindow);
    w.AntiResonance = CreateAntiResonanceWindow(drive, mainWindow);
    w.StatusMonitor = CreateStatusMonitorWindow(drive, mainWindow);
    w.Help = CreateHelpWindow(drive, mainWindow);
    static_cast<AntiResonanceWindow*>(w.AntiResonance)->SetHelpWindow(w.Help);
    return w;
}

}  // namespace ordalis
