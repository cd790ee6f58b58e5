#pragma once
// The drives a command runs on: --port, --baud, --address (one, a list such as 1,3,5-9,
// or all: what a scan of the port finds), --wake, --timeout and --retries, each falling
// back to the link the program last used. The port is opened once for all of them; each
// drive is attached at the rate it answers at and the command's step runs on it. A drive
// that fails does not stop the others; the exit code is the worst of the drives'.
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <functional>

#include "cli/Args.h"
#include "cli/CliSupport.h"

namespace ordalis::cli {

class DriveConnection;

// What one drive's step produced.
struct DriveReport {
    QStringList lines;   // text: printed as they are for one drive, joined on one line for several
    QJsonObject fields;  // --json: the drive's object beside "address" (and "error"), also
                         // printed when the step fails after reading something
};

// Fills the report; returns an ExitCode and, on failure, the reason.
using DriveStep = std::function<int(DriveConnection& drive, DriveReport* report, QString* error)>;

// Every drive of --address in turn. fullReadBack: each drive's whole read-back first.
// One address given as a number prints the step's lines as they are; a list, a range or
// all print one line per drive. With --json every drive is one JSON object on one line,
// however the addresses were given.
int RunOnDrives(Environment& env, const Args& args, bool fullReadBack, const DriveStep& step);

// True when --address names more than one drive by its form (a list, a range or all).
bool SeveralDrives(const Args& args);

}  // namespace ordalis::cli
