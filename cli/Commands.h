#pragma once
// The commands of ordalis-cli. Each takes its parsed arguments and returns an ExitCode.
#include <memory>

#include "cli/Args.h"
#include "cli/CliSupport.h"

namespace ordalis::cli {

int PortsCommand(Environment& env, const Args& args);
int ScanCommand(Environment& env, const Args& args);
int DoctorCommand(Environment& env, const Args& args);
int InfoCommand(Environment& env, const Args& args);
int ReadCommand(Environment& env, const Args& args);
int WriteCommand(Environment& env, const Args& args);
int EepromSaveCommand(Environment& env, const Args& args);
int MonitorCommand(Environment& env, const Args& args);
int CaptureCommand(Environment& env, const Args& args);
int SaveCommand(Environment& env, const Args& args);
int LoadCommand(Environment& env, const Args& args);
int ParamsCommand(Environment& env, const Args& args);
int DumpCommand(Environment& env, const Args& args);
int DiffCommand(Environment& env, const Args& args);
int RestoreCommand(Environment& env, const Args& args);

// The file of one drive: %a is its address; with several drives and no %a, "-<address>"
// goes before the extension (drive.esp -> drive-3.esp).
QString FileFor(const QString& typed, uint8_t address, bool several);
int ClearFaultsCommand(Environment& env, const Args& args);
int FreeMotorCommand(Environment& env, const Args& args);

class DriveConnection;
// One drive (capture, monitor): the drive options with one address, then connected;
// fullReadBack waits for the program's whole read-back.
int ConnectDrive(Environment& env, const Args& args, bool fullReadBack, std::unique_ptr<DriveConnection>* out);

}  // namespace ordalis::cli
