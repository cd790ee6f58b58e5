/*
 * Runs one command step on each drive named by --port, --baud, --address, --wake, --timeout and
 * --retries. ParseTarget reads these options, falling back to the settings' link record.
 * RunOnDrives scans the bus first when the address is "all", then opens the port once and sets the
 * queue. For each address it connects at a list of candidate rates, runs the step and prints that
 * drive's result. The exit codes are folded with WorseExitCode. ConnectDrive makes the same kind
 * of connection for a single drive and hands the open connection to its caller.
 */
#include "cli/DriveBus.h"

#include <QJsonArray>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "cli/DriveConnection.h"
#include "core/ParameterCatalogue.h"
#include "core/BusScan.h"
#include "core/Texts.h"

namespace ordalis::cli {

namespace {

// The single rate tried for --wake when neither --baud nor a link record gives one.
constexpr int32_t kWakeDefaultBaud = 115200;

// baud is set only by --baud. addresses keeps the order given, without duplicates. timeoutMs and
// retries keep their defaults of 200 and 3 unless given, and are checked against 10..255 and
// 0..10.
struct Target {
    PortChoice port;
    std::optional<int32_t> baud;  // --baud: that rate only
    int32_t recordBaud = 0;       // the last link's rate, tried first; 0 for none
    std::vector<uint8_t> addresses;
    bool several = false;
    bool all = false;
    bool wake = false;
    uint8_t timeoutMs = 200;
    uint8_t retries = 3;
};

const QString kAddressUsage = QStringLiteral("--address must be 0 .. 15, a list such as 1,3,5-9, or all");

// Each comma part is one number or a "from-to" range, and ParseNumber also takes 0x forms.
// Addresses are appended in first-seen order with repeats skipped, so "1,3,5-7,3" gives 1,3,5,6,7.
// A reversed range such as 7-5, or any value above 15, rejects the whole text.
bool ParseAddresses(const QString& text, std::vector<uint8_t>* out) {
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        int64_t from = 0;
        int64_t to = 0;
        if (ends.size() > 2 || !ParseNumber(ends.first().trimmed(), &from)) return false;
        to = from;
        if (ends.size() == 2 && !ParseNumber(ends.last().trimmed(), &to)) return false;
        if (from < 0 || to > 15 || from > to) return false;
        for (int64_t a = from; a <= to; ++a)
            if (std::find(out->begin(), out->end(), a) == out->end()) out->push_back(static_cast<uint8_t>(a));
    }
    return !out->empty();
}

// A link record with a nonzero port supplies the port when --port is absent. It also supplies the
// first rate to try, and the address used when --address is absent. --baud must lie in the
// catalogue range of the baud-rate parameter.
int ParseTarget(Environment& env, const Args& args, Target* t) {
    QString portText = args.Value("port");
    uint8_t address = 1;
    if (const auto sel = env.settings.linkRecord.Selection(); sel && sel->port != 0) {
        if (portText.isEmpty()) portText = QStringLiteral("COM%1").arg(sel->port);
        if (sel->baud > 0) t->recordBaud = sel->baud;
        address = sel->address;
    }
    QString error;
    if (!ResolvePort(env, portText, &t->port, &error)) return Fail(kUsage, error);
    int64_t v = 0;
    if (args.Has("baud")) {
        const CatalogueEntry& rate = *FindCatalogueEntry(pid::BaudRate);
        if (!ParseNumber(args.Value("baud"), &v) || !InRange(rate, v))
            return Fail(kUsage, QStringLiteral("--baud must be one of %1").arg(RangeDescription(rate)));
        t->baud = static_cast<int32_t>(v);
    }
    if (args.Has("timeout")) {
        if (!ParseNumber(args.Value("timeout"), &v) || v < 10 || v > 255)
            return Fail(kUsage, QStringLiteral("--timeout must be 10 .. 255 (ms)"));
        t->timeoutMs = static_cast<uint8_t>(v);
    }
    if (args.Has("retries")) {
        if (!ParseNumber(args.Value("retries"), &v) || v < 0 || v > 10)
            return Fail(kUsage, QStringLiteral("--retries must be 0 .. 10"));
        t->retries = static_cast<uint8_t>(v);
    }
    t->wake = args.Has("wake");
    t->several = SeveralDrives(args);
    const QString text = args.Value("address").trimmed();
    // "all" is matched in any letter case; the addresses are then filled later by ScanBus.
    if (text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        t->all = true;
    } else if (args.Has("address")) {
        if (!ParseAddresses(text, &t->addresses)) return Fail(kUsage, kAddressUsage);
    } else {
        t->addresses = {address};
    }
    return kDone;
}

// The rates to try at an address, the likeliest first: --baud alone; else the last link's,
// the rate the drive before answered at, then every other.
std::vector<int32_t> RatesFor(const Target& t, int32_t lastFound) {
    if (t.baud) return {*t.baud};
    // --wake tries exactly one rate: the record's, or kWakeDefaultBaud when the record has none.
    if (t.wake) return {t.recordBaud > 0 ? t.recordBaud : kWakeDefaultBaud};
    std::vector<int32_t> rates;
    // Skips zero and repeats, so an absent record rate or lastFound simply drops out. For example,
    // record 19200 and lastFound 9600 give 19200, 9600, then the scan rates not yet listed.
    auto add = [&rates](int32_t r) {
        if (r > 0 && std::find(rates.begin(), rates.end(), r) == rates.end()) rates.push_back(r);
    };
    add(t.recordBaud);
    add(lastFound);
    for (int32_t r : BusScan::Rates()) add(r);
    return rates;
}

// --address all: the drives a scan of the port finds, each at the rate it answered at.
int ScanBus(DriveConnection& c, Target* t, std::map<uint8_t, int32_t>* found) {
    // The scan starts on the connection's state before the connection's own Open. It begins at
    // --baud, else the record's rate, else 9600. The last argument is true exactly when no --baud
    // was given.
    BusScan scan(c.State());
    bool done = false;
    QObject::connect(&scan, &BusScan::Finished, [&] { done = true; });
    const int32_t first = t->baud ? *t->baud : t->recordBaud > 0 ? t->recordBaud : 9600;
    if (const PortOpenError e = scan.Start(QStringLiteral("COM%1").arg(t->port.number), first, !t->baud);
        e != PortOpenError::None)
        return Fail(kPortError, PortOpenErrorText(c.State().settings, t->port.name, e) +
                                    QStringLiteral(" (%1)").arg(t->port.device));
    // The wait's result is not checked: after two minutes, whatever the scan has found by then is
    // used.
    WaitFor([&] { return done; }, std::chrono::minutes(2));
    for (const ScanResult& r : scan.Results()) {
        // Only Found results count; each address's answering rate is kept so RunOnDrives can
        // connect without searching rates.
        if (r.verdict != ScanVerdict::Found) continue;
        t->addresses.push_back(static_cast<uint8_t>(r.address));
        (*found)[static_cast<uint8_t>(r.address)] = r.rate;
    }
    if (t->addresses.empty()) return Fail(kNoAnswer, QStringLiteral("no drive answers on %1").arg(t->port.name));
    return kDone;
}

// A command that ends "different" (diff) has printed its result, like one that is done.
bool Failed(int code) { return code != kDone && code != kDifferent; }

// "address" goes first, then the step's fields. Those fields are printed even on failure, so
// values read or written before an error still appear. "error" is added only for a real failure.
void PrintJsonLine(uint8_t address, int code, const DriveReport& report, const QString& error) {
    QJsonObject o{{"address", address}};
    for (auto it = report.fields.begin(); it != report.fields.end(); ++it) o.insert(it.key(), it.value());
    if (Failed(code)) o["error"] = QJsonObject{{"code", code}, {"message", error}};
    PrintJson(o);
}

// The error goes to standard error in both modes, so with --json it appears both inside the object
// and as a plain line.
void PrintOne(const Args& args, uint8_t address, int code, const DriveReport& report, const QString& error) {
    if (args.Has("json")) {
        PrintJsonLine(address, code, report, error);
    } else {
        // What was done before a failure (a value written) is told with it.
        for (const QString& line : report.lines) Out(line);
    }
    if (Failed(code)) Err(QStringLiteral("ordalis-cli: ") + error);
}

// Folds the whole report into one line, such as "address 3: a; b; error 4: message", so several
// drives give one line each.
void PrintLine(const Args& args, uint8_t address, int code, const DriveReport& report, const QString& error) {
    if (args.Has("json")) return PrintJsonLine(address, code, report, error);
    // What was read before a failure is given with it.
    QStringList parts = report.lines;
    if (Failed(code)) parts << QStringLiteral("error %1: %2").arg(code).arg(error);
    Out(QStringLiteral("address %1: %2").arg(address).arg(parts.join(QStringLiteral("; "))));
}

}  // namespace

// Judged by the text only: "5-5" counts as several though it names one drive, and "all" counts
// even if the scan finds a single drive.
bool SeveralDrives(const Args& args) {
    const QString text = args.Value("address");
    return text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('-')) ||
           text.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
}

// The order matters: ParseTarget, the scan for "all", then Open and SetQueue once for every drive.
// Each address is connected and its step run only when Connect succeeds. A failing drive is
// printed and folded into worst, and the loop continues.
int RunOnDrives(Environment& env, const Args& args, bool fullReadBack, const DriveStep& step) {
    Target t;
    if (const int r = ParseTarget(env, args, &t); r != kDone) return r;
    DriveConnection c(env, t.port);
    std::map<uint8_t, int32_t> found;
    if (t.all)
        if (const int r = ScanBus(c, &t, &found); r != kDone) return r;
    QString error;
    if (const int r = c.Open(&error); r != kDone) return Fail(r, error);
    c.SetQueue(t.timeoutMs, t.retries);
    int worst = kDone;
    int32_t lastFound = 0;
    for (uint8_t address : t.addresses) {
        DriveReport report;
        error.clear();
        const auto known = found.find(address);
        // A rate found by the scan is the only one tried, except with --wake, where RatesFor gives
        // the wake rate instead.
        const std::vector<int32_t> rates =
            known != found.end() && !t.wake ? std::vector<int32_t>{known->second} : RatesFor(t, lastFound);
        int code = c.Connect(address, rates, t.wake, fullReadBack, &error);
        if (code == kDone) {
            // The rate this drive answered at becomes the second choice for the next address.
            lastFound = c.Baud();
            code = step(c, &report, &error);
        }
        if (t.several)
            PrintLine(args, address, code, report, error);
        else
            PrintOne(args, address, code, report, error);
        worst = WorseExitCode(worst, code);
    }
    return worst;
}

// List, range and "all" forms are refused before parsing, so no scan happens and addresses holds
// exactly one entry. On success, out owns the opened and connected DriveConnection; on failure
// Fail has printed the reason.
int ConnectDrive(Environment& env, const Args& args, bool fullReadBack, std::unique_ptr<DriveConnection>* out) {
    if (SeveralDrives(args)) return Fail(kUsage, QStringLiteral("this command takes one address, not a list"));
    Target t;
    if (const int r = ParseTarget(env, args, &t); r != kDone) return r;
    auto c = std::make_unique<DriveConnection>(env, t.port);
    QString error;
    if (const int r = c->Open(&error); r != kDone) return Fail(r, error);
    c->SetQueue(t.timeoutMs, t.retries);
    if (const int r = c->Connect(t.addresses.front(), RatesFor(t, 0), t.wake, fullReadBack, &error); r != kDone)
        return Fail(r, error);
    *out = std::move(c);
    return kDone;
}

}  // namespace ordalis::cli
