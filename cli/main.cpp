// ordalis-cli: the drives from scripts. Same settings file and [ports] mapping as the
// program; one command per run; exit codes in the help text.
#include <QCoreApplication>
#include <QStringList>

#include "cli/FrameLogFile.h"

#include "cli/Commands.h"

using namespace ordalis::cli;

namespace {

// Shared by the overview and every command's help, so both end with the same exit-code list.
const char* const kExitCodes =
    "Exit codes: 0 done, 1 usage, 2 port cannot be opened, 3 no answer,\n"
    "            4 refused by the drive, 5 file error, 10 different (diff, restore\n"
    "            --dry-run). With several drives: the worst, a failure before 10.\n";

// Appended only to the help of commands whose drive field is true; the names listed here are those
// in kDriveValues and kDriveFlags.
const char* const kDriveOptions =
    "  --port P      COM1 .. COM5 (through [ports] in cfg.ini) or a device path;\n"
    "                default: the port the program last connected to\n"
    "  --baud N      9600, 19200, 38400, 57600 or 115200: the rate the drive answers at;\n"
    "                default: the last link's, else each rate is tried\n"
    "  --address A   slave address 0 .. 15, a list (1,3,5-9) or all (the drives a scan\n"
    "                finds); default: the last link's, else 1. A list prints one line\n"
    "                (with --json one JSON object) per drive; exit code: the worst\n"
    "  --wake        the program's connection: wake-up byte (wakes every drive on the\n"
    "                bus to 9600) and the drive switched to --baud (default 115200)\n"
    "  --timeout MS  answer time-out per request, 10 .. 255 (default 200)\n"
    "  --retries N   re-sends after a time-out, 0 .. 10 (default 3)\n"
    "  --json        machine-readable output; errors too, as {\"error\": {...}}\n"
    "  --log FILE    every frame sent and received, as the program's communication log\n"
    "                shows it, with its meaning\n";

// The words a command takes besides its options.
enum class Words { None, OneOrMore, One };

// One row of the command table: main matches name against the first argument, the overview prints
// synopsis, and PrintHelp prints synopsis and help.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    // valueOptions take a value and flagOptions do not; both are handed to Args::Parse as the
    // options this command accepts.
    QStringList valueOptions;
    QStringList flagOptions;
    // Receives the loaded Environment and the parsed Args; its return value is the process exit
    // code.
    int (*run)(Environment&, const Args&);
    // This only decides whether the help shows kDriveOptions; the options actually accepted come
    // from the two lists above.
    bool drive;  // takes the drive options
    // Defaults to None, so a row that leaves it out accepts no positional words at all.
    Words words = Words::None;
};

const QStringList kDriveValues = {"port", "baud", "address", "timeout", "retries", "log"};
const QStringList kDriveFlags = {"json", "wake"};
// The drive flags plus eeprom-save, used by write, load and restore.
const QStringList kSaveFlags = kDriveFlags + QStringList{"eeprom-save"};

// main searches this array in order by name, and the overview lists the synopses in this same
// order. Rows with drive false carry their own short option lists instead of the drive ones.
const Command kCommands[] = {
    {"ports", "ports [--json]",
     "Lists every COMn with its device, whether it exists, whether this user may open it,\n"
     "whether another program holds it, and the USB adapter's description.\n",
     {}, {"json"}, PortsCommand, false},
    {"scan", "scan --port P [--baud N] [--all-rates] [--json]",
     "Probes addresses 0 .. 15 at the port's rate (--baud, default 9600) and says for each:\n"
     "found (model, rate), silent, or garbled (bytes that are no valid answer: a drive at\n"
     "another rate, noise). --all-rates probes an address that does not answer at every\n"
     "other rate too. Exit code 3 when no drive answers.\n",
     {"port", "baud", "log"}, {"all-rates", "json"}, ScanCommand, false},
    {"doctor", "doctor [--port P] [--lang zh|en] [--json]",
     "Checks why a drive cannot be reached: the device exists, this user may open it, no\n"
     "other program holds it, no braille-display daemon or modem manager takes USB serial\n"
     "adapters; then scans the bus at every rate and concludes in one line. Without\n"
     "--port every mapped port whose device exists. Exit code 0 when a drive answers,\n"
     "2 when the port cannot be used, 3 when nothing answers.\n",
     {"port", "lang"}, {"json"}, DoctorCommand, false},
    {"info", "info [drive options]",
     "Identifies the drive and prints the model and every parameter the program reads back.\n",
     kDriveValues, kDriveFlags, InfoCommand, true},
    {"read", "read ID... [drive options]",
     "Reads parameters, by number (53) or by name (kp, Ls: ordalis-cli params lists them); a\n"
     "number the program does not know is read as it is (the answer's bytes as a\n"
     "little-endian number).\n", kDriveValues, kDriveFlags, ReadCommand, true, Words::OneOrMore},
    {"write", "write ID=VALUE... [--eeprom-save] [drive options]",
     "Writes parameters by number or name (ordalis-cli params lists them), the value raw\n"
     "(decimal or 0x hex) or in the unit the program shows (Ls=2.2mH, smoothing=3.5ms).\n"
     "Every pair is checked first, as the program checks it (writable, the model has it,\n"
     "the value accepted): one bad pair and nothing is sent. A value equal to\n"
     "the drive's is not sent. A write the drive refuses ends the command with exit code 4.\n"
     "The values hold until the drive is switched off unless they are stored in its EEPROM:\n"
     "--eeprom-save does that on the same connection (or run eeprom-save afterwards).\n"
     "A new rate (53=N) is written last and the port follows it.\n",
     kDriveValues, kSaveFlags, WriteCommand, true, Words::OneOrMore},
    {"eeprom-save", "eeprom-save [drive options]",
     "Stores the drive's working parameters in its EEPROM.\n", kDriveValues, kDriveFlags, EepromSaveCommand, true},
    {"clear-faults", "clear-faults [drive options]",
     "Clears the drive's fault flags (parameter 137 := 0, as the status monitor's Clear).\n",
     kDriveValues, kDriveFlags, ClearFaultsCommand, true},
    {"free-motor", "free-motor [drive options]",
     "Disables the motor by software (bit 6 of parameter 137, as the status monitor's Free Motor).\n",
     kDriveValues, kDriveFlags, FreeMotorCommand, true},
    {"save", "save FILE.esp [drive options]",
     "Reads the drive back and saves its parameter file (the program's .esp format). With\n"
     "several drives, %a in the name is the address (drive%a.esp), else -<address> is added\n"
     "before the extension (drive.esp -> drive-3.esp).\n",
     kDriveValues, kDriveFlags, SaveCommand, true, Words::One},
    {"load", "load FILE.esp [--eeprom-save] [drive options]",
     "Checks the file (format, the drive's model) and writes its parameters into the drive,\n"
     "as the program's Open File does; --eeprom-save then stores them in the EEPROM. A file\n"
     "that fails its checks is exit code 5, a parameter the drive refuses exit code 4.\n"
     "One file for every drive of a list, or %a in the name for each drive's own.\n",
     kDriveValues, kSaveFlags, LoadCommand, true, Words::One},
    {"capture", "capture --channels CODE,... [--time 25ms] --csv FILE [drive options]",
     "One oscilloscope capture of up to six trace variables (codes as the program's\n"
     "oscilloscope lists them) over 25ms, 50ms, 125ms, 250ms, 500ms, 1.25s, 2.5s or 5s,\n"
     "saved as CSV (time in seconds, each channel in its unit).\n",
     kDriveValues + QStringList{"channels", "time", "csv"}, kDriveFlags, CaptureCommand, true},
    {"monitor", "monitor [--count N] [drive options]",
     "Prints the drive's status every 300 ms (status word, fault code, bus voltage,\n"
     "temperature, inputs) until Ctrl-C, or N lines.\n",
     kDriveValues + QStringList{"count"}, kDriveFlags, MonitorCommand, true},
    {"dump", "dump FILE.json [drive options]",
     "Reads every setting of the drive (the values the program writes, from the parameter\n"
     "catalogue) and writes them as a readable JSON file, with the model, serial number and\n"
     "ratings as information. Two files diff line by line. With several drives, %a in the\n"
     "name is the address, else -<address> is added before the extension.\n",
     kDriveValues, kDriveFlags, DumpCommand, true, Words::One},
    {"diff", "diff FILE.json|FILE.esp [--cross-model] [drive options]",
     "Compares the drive with a configuration (or the fourteen values of a parameter file):\n"
     "one line per setting that differs, is not in the file, not on this model or out of\n"
     "range. Exit code 0 when equal, 10 when different. A file of another model is refused\n"
     "unless --cross-model: then only the settings the drive's model has are compared.\n",
     kDriveValues, kDriveFlags + QStringList{"cross-model"}, DiffCommand, true, Words::One},
    {"restore", "restore FILE.json [--dry-run] [--eeprom-save] [--cross-model] [drive options]",
     "Writes the settings that differ from the file, each read back and verified; a value\n"
     "the program does not accept stops the restore before anything is written. --dry-run\n"
     "lists what would be written (exit code 10 when something would); --eeprom-save then\n"
     "stores the values in the EEPROM.\n",
     kDriveValues, kSaveFlags + QStringList{"dry-run", "cross-model"}, RestoreCommand, true, Words::One},
    {"params", "params [--lang zh|en] [--json]",
     "Lists every parameter the program knows: id, name, whether it may be written, the\n"
     "models that have it, the values the program accepts and the unit it shows them in.\n"
     "write takes a value raw (127=220) or in that unit (Ls=2.2mH, smoothing=3.5ms).\n",
     {"lang"}, {"json"}, ParamsCommand, false},
};

// Printed with no arguments (exit kUsage) and for --help, -h or help as the command (exit kDone).
void PrintOverview() {
    QString text = QStringLiteral("Usage: ordalis-cli COMMAND [options]   (ordalis-cli COMMAND --help for one)\n\nCommands:\n");
    for (const Command& c : kCommands) text += QStringLiteral("  %1\n").arg(QString::fromLatin1(c.synopsis));
    text += QStringLiteral("\nSettings: the program's cfg.ini ($ORDALIS_CFG, ~/.config/Ordalis/cfg.ini or beside\n"
                           "the program), with its [ports] mapping.\n");
    text += QString::fromLatin1(kExitCodes);
    Out(text);
}

void PrintHelp(const Command& c) {
    // The help strings end in a newline, so the sections that follow start on their own line.
    QString text = QStringLiteral("Usage: ordalis-cli %1\n\n%2").arg(QString::fromLatin1(c.synopsis), QString::fromLatin1(c.help));
    if (c.drive) text += QStringLiteral("\nDrive options:\n") + QString::fromLatin1(kDriveOptions);
    text += QStringLiteral("\n") + QString::fromLatin1(kExitCodes);
    Out(text);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ordalis"));
    // mid(1) drops the program's own path, leaving the command and its options.
    QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty()) {
        PrintOverview();
        return kUsage;
    }
    const QString name = words.takeFirst();
    // This is set before the command is looked up, so the unknown-command error at the end also
    // comes out as JSON when --json is given.
    SetJsonErrors(words.contains(QStringLiteral("--json")));
    // Help is recognised here only as the first word; "--help" after a command name is handled per
    // command below.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        PrintOverview();
        return kDone;
    }
    // A name that matches no row falls through to the unknown-command error.
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name)) continue;
        // Help is checked before parsing, so it still prints when the other options would fail
        // Args::Parse.
        if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))) {
            PrintHelp(c);
            return kDone;
        }
        Args args;
        QString error;
        SetJsonErrors(words.contains(QStringLiteral("--json")));
        // Parse errors get a pointer to the command's own help appended, and exit with kUsage.
        if (!Args::Parse(words, c.valueOptions, c.flagOptions, &args, &error))
            return Fail(kUsage, error + QStringLiteral(" (ordalis-cli %1 --help)").arg(name));
        // A word the command does not take is an error, never ignored: "eeprom-save 39=500"
        // must not store and report success.
        const qsizetype n = args.positionals.size();
        // One needs exactly one word, OneOrMore at least one, None none; "eeprom-save 39=500"
        // gives n = 1 against None, so it fails here instead of saving.
        const bool wordsOk = c.words == Words::None ? n == 0 : c.words == Words::One ? n == 1 : n >= 1;
        if (!wordsOk) {
            // n == 0 can fail only for One or OneOrMore, since None accepts zero. With n > 0 the
            // row is either None, where the first word is the extra one, or One with two or more
            // words, where the second is. For example "save a.esp b.esp" reports 'b.esp'.
            const QString what = n == 0 ? c.words == Words::One ? QStringLiteral("%1 needs one file").arg(name)
                                                             : QStringLiteral("%1: name at least one parameter").arg(name)
                                        : QStringLiteral("unexpected '%1'").arg(args.positionals.value(c.words == Words::One ? 1 : 0));
            return Fail(kUsage, what + QStringLiteral(" (ordalis-cli %1 --help)").arg(name));
        }
        // The settings are loaded only after the arguments have been accepted, so a usage error
        // returns before this.
        Environment env = Environment::Load();
        // The log file is opened before the command runs; if it cannot be opened the result is
        // kFileError and the command never starts. The shared pointer stored in env.frameLog keeps
        // the file alive for the command.
        if (args.Has("log")) {
            auto log = std::make_shared<FrameLogFile>();
            if (!log->Open(args.Value("log"), &error)) return Fail(kFileError, error);
            env.frameLog = log;
        }
        // Control returns after the first matching row; its result is main's exit code.
        return c.run(env, args);
    }
    // Reached only when no row of kCommands has this name.
    return Fail(kUsage, QStringLiteral("unknown command '%1' (ordalis-cli --help)").arg(name));
}
