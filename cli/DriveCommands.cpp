// info, read, write, eeprom-save, clear-faults and free-motor on each drive of --address;
// monitor on one.
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

#include "cli/Commands.h"
#include "cli/DriveBus.h"
#include "cli/DriveConnection.h"
#include "cli/WritePlan.h"
#include "core/ParameterCatalogue.h"
#include "model/ModelFamily.h"

namespace ordalis::cli {

namespace {

// One ParameterJson object per id, in the order given.
QJsonArray ParamsJson(const ParameterMirror& mirror, const std::vector<uint16_t>& ids) {
    QJsonArray out;
    for (uint16_t id : ids) out.append(ParameterJson(mirror, id));
    return out;
}

}  // namespace

// fullReadBack is true, so the mirror already holds the whole read-back before the step runs. The
// ids come from the model's read-back list: ReadBackList24 for an HV120 and ReadBackList34
// otherwise. Everything is printed from the mirror without further requests, so the step always
// returns kDone.
int InfoCommand(Environment& env, const Args& args) {
    return RunOnDrives(env, args, true, [](DriveConnection& c, DriveReport* report, QString*) {
        const Session& s = c.State();
        const CommandList& list = IsHv120(s.mirror.ModelName()) ? s.lists.ReadBackList24 : s.lists.ReadBackList34;
        const QString model = QString::fromStdString(s.mirror.ModelName());
        report->lines << QStringLiteral("model %1, address %2, %3 baud").arg(model).arg(c.Address()).arg(c.Baud());
        std::vector<uint16_t> ids;
        for (int i = 0; i < list.Count; ++i) ids.push_back(list.Records[i].ParamId);
        for (uint16_t id : ids) report->lines << ParameterLine(s.mirror, id);
        report->fields = {{"model", model}, {"baud", c.Baud()}, {"parameters", ParamsJson(s.mirror, ids)}};
        return kDone;
    });
}

int ReadCommand(Environment& env, const Args& args) {
    // Ids the program keeps a field for, and any other number, asked for as it is.
    std::vector<uint16_t> ids;
    // A catalogue name or entry is tried first, then a plain number from 0 to 0xFFFF, so "0x1F"
    // asks for id 31. Any other word fails the whole command with kUsage before the port is
    // opened.
    for (const QString& word : args.positionals) {
        int64_t raw = 0;
        if (const CatalogueEntry* e = FindCatalogueEntry(word)) {
            ids.push_back(e->id);
        } else if (ParseNumber(word, &raw) && raw >= 0 && raw <= 0xFFFF) {
            ids.push_back(static_cast<uint16_t>(raw));
        } else {
            return Fail(kUsage, QStringLiteral("unknown parameter '%1'").arg(word));
        }
    }
    if (ids.empty()) return Fail(kUsage, QStringLiteral("read: name at least one parameter (number or name)"));
    return RunOnDrives(env, args, false, [&ids](DriveConnection& c, DriveReport* report, QString* error) {
        QJsonArray out;
        // What was read before a failure is printed with it.
        auto keep = [&] {
            report->fields = {{"parameters", out}};
        };
        for (uint16_t id : ids) {
            // Ids with a mirror field are read through Read and shown from the mirror; all other
            // ids are read raw.
            if (FindParameter(id)) {
                if (const int r = c.Read({id}, error); r != kDone) return r;
                out.append(ParameterJson(c.State().mirror, id));
                keep();
                report->lines << ParameterLine(c.State().mirror, id);
                continue;
            }
            // No field in the mirror: the answer's bytes as a little-endian number.
            std::vector<uint8_t> bytes;
            if (const int r = c.ReadRaw(id, &bytes, error); r != kDone) return r;
            uint64_t value = 0;
            // At most the first 8 bytes are used, least significant first: bytes {0x34, 0x12} give
            // 0x1234 = 4660.
            for (size_t i = 0; i < bytes.size() && i < 8; ++i) value |= uint64_t{bytes[i]} << (8 * i);
            out.append(QJsonObject{{"id", id}, {"name", QString()}, {"value", static_cast<qint64>(value)},
                                   {"bytes", static_cast<int>(bytes.size())}});
            keep();
            // The id is right-aligned in 3 columns, followed by an empty 24-column name field,
            // since such an id has no name.
            report->lines << QStringLiteral("%1 %2 = %3").arg(id, 3).arg(QString(), -24).arg(value);
        }
        return int(kDone);
    });
}

int WriteCommand(Environment& env, const Args& args) {
    // Every pair checked before the port is opened: one bad pair and nothing is sent. The
    // rate goes last: the drive answers its write at the old rate, the port then follows.
    std::vector<PlannedWrite> plan;
    QString planError;
    if (!PlanWrites(args.positionals, &plan, &planError)) return Fail(kUsage, planError);
    const bool save = args.Has("eeprom-save");
    return RunOnDrives(env, args, false, [&plan, save](DriveConnection& c, DriveReport* report, QString* error) {
        // The model is checked per drive, so one plan can be refused with kUsage on one drive and
        // run on another.
        if (const QString e = CheckModel(plan, c.State().mirror.ModelName()); !e.isEmpty()) {
            *error = e;
            return int(kUsage);
        }
        QJsonArray out;
        auto keep = [&] {
            report->fields = {{"parameters", out}, {"eepromSaved", false}};
        };
        // Set before the first write, so a failure on it still reports an empty list and
        // eepromSaved false.
        keep();
        for (const PlannedWrite& w : plan) {
            bool sent = false;
            const uint16_t id = w.entry->id;
            if (const int r = c.Write(id, w.raw, &sent, error); r != kDone) return r;
            QJsonObject o = ParameterJson(c.State().mirror, id);
            o["written"] = sent;
            out.append(o);
            keep();
            // sent is false when Write did not send the value, and the line says it was unchanged.
            report->lines << ParameterLine(c.State().mirror, id) + (sent ? QString() : QStringLiteral("  (unchanged, not sent)"));
        }
        // On the same connection, at the rate the drive runs at now.
        if (save) {
            if (const int r = c.EepromSave(error); r != kDone) return r;
            // Set only after EepromSave has succeeded.
            report->fields["eepromSaved"] = true;
            report->lines << QStringLiteral("parameters stored in the EEPROM of the drive at address %1").arg(c.Address());
        }
        return int(kDone);
    });
}

int EepromSaveCommand(Environment& env, const Args& args) {
    // Sends only the EEPROM save to each drive, with no read-back or write first.
    return RunOnDrives(env, args, false, [](DriveConnection& c, DriveReport* report, QString* error) {
        if (const int r = c.EepromSave(error); r != kDone) return r;
        report->fields = {{"eepromSaved", true}};
        report->lines << QStringLiteral("parameters stored in the EEPROM of the drive at address %1").arg(c.Address());
        return int(kDone);
    });
}

namespace {
// clear-faults and free-motor: parameter 137 as the drive holds it afterwards.
int StatusWordCommand(Environment& env, const Args& args, bool freeMotor) {
    return RunOnDrives(env, args, false, [freeMotor](DriveConnection& c, DriveReport* report, QString* error) {
        // The status word is the LQ/TR drives': an HV120 has no such parameter to write.
        const std::string model = c.State().mirror.ModelName();
        // Checked against the catalogue before anything is sent, so a model without the parameter
        // is refused with kUsage.
        if (!ModelHas(*FindCatalogueEntry(pid::StatusWord), model)) {
            *error = QStringLiteral("the %1 has no status word (parameter 137): nothing written")
                         .arg(QString::fromStdString(model));
            return int(kUsage);
        }
        if (const int r = freeMotor ? c.FreeMotor(error) : c.ClearFaults(error); r != kDone) return r;
        // The mirror value after the command is reported, printed as four hex digits.
        const uint16_t word = c.State().mirror.GetU16(pid::StatusWord);
        report->fields = {{"statusWord", word}};
        report->lines << QStringLiteral("status word 0x%1 written to the drive at address %2 (%3)")
                             .arg(word, 4, 16, QLatin1Char('0'))
                             .arg(c.Address())
                             .arg(freeMotor ? QStringLiteral("motor freed") : QStringLiteral("faults cleared"));
        return int(kDone);
    });
}
}  // namespace

int ClearFaultsCommand(Environment& env, const Args& args) { return StatusWordCommand(env, args, false); }
int FreeMotorCommand(Environment& env, const Args& args) { return StatusWordCommand(env, args, true); }

namespace {
// Index 0 is the read end watched by the notifier and index 1 the write end used by OnSignal; both
// hold -1 until pipe() runs.
int g_signalPipe[2] = {-1, -1};
// Does nothing but write one byte, so no Qt code runs inside the signal handler; the notifier then
// sets stop from the event loop.
void OnSignal(int) {
    const char b = 1;
    (void)!::write(g_signalPipe[1], &b, 1);
}
}  // namespace

int MonitorCommand(Environment& env, const Args& args) {
    // -1 means no limit; an explicit --count must be at least 1.
    int64_t count = -1;
    if (args.Has("count") && (!ParseNumber(args.Value("count"), &count) || count < 1))
        return Fail(kUsage, QStringLiteral("--count must be a positive number"));
    std::unique_ptr<DriveConnection> c;
    // Handlers are installed only after connecting, so a signal during connection still has its
    // default effect.
    if (const int r = ConnectDrive(env, args, false, &c); r != kDone) return r;
    // Ctrl-C (and SIGTERM) end the monitor from the event loop, through a pipe.
    bool stop = false;
    if (::pipe(g_signalPipe) != 0) return Fail(kUsage, QStringLiteral("no pipe for the signal handler"));
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] { stop = true; });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const ParameterMirror& m = c->State().mirror;
    int64_t lines = 0;
    bool lost = false;
    QElapsedTimer clock;
    clock.start();
    DriveSession& drive = c->Drive();
    QObject::connect(&drive, &DriveSession::LinkLost, [&] { lost = true; });
    // Runs on each monitor poll and prints the mirror's values. Bus voltage is divided by 100 and
    // temperature by 10, so raw 2400 prints 24.00 V and raw 253 prints 25.3 °C.
    PollRegistration poll = drive.RegisterPoll(PollKind::Monitor, [&] {
        const double t = clock.elapsed() / 1000.0;
        if (args.Has("json")) {
            PrintJson(QJsonObject{{"t", t},
                                  {"status", m.GetU16(pid::StatusWord)},
                                  {"fault", m.GetU16(pid::FaultCode)},
                                  {"busVoltage", m.GetU16(pid::BusVoltage) / 100.0},
                                  {"temperature", m.GetI16(pid::Temperature) / 10.0},
                                  {"inputs", m.GetU16(pid::Inputs)}});
        } else {
            Out(QStringLiteral("%1 s  status 0x%2  fault %3  bus %4 V  %5 °C  inputs 0x%6")
                    .arg(t, 7, 'f', 1)
                    .arg(m.GetU16(pid::StatusWord), 4, 16, QLatin1Char('0'))
                    .arg(m.GetU16(pid::FaultCode), 2, 16, QLatin1Char('0'))
                    .arg(m.GetU16(pid::BusVoltage) / 100.0, 0, 'f', 2)
                    .arg(m.GetI16(pid::Temperature) / 10.0, 0, 'f', 1)
                    .arg(m.GetU16(pid::Inputs), 4, 16, QLatin1Char('0')));
        }
        // Counts printed samples, so with --count 5 the wait ends after the fifth one.
        ++lines;
    });
    drive.StartPoll();
    // The year-long deadline only bounds the wait; in practice it ends on a signal, a lost link or
    // the count.
    WaitFor([&] { return stop || lost || (count > 0 && lines >= count); }, std::chrono::hours(24 * 365));
    drive.StopPoll();
    // Restored after polling has stopped, so a later signal has its default effect again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // A lost link is reported as no answer, after polling has stopped and the handlers are
    // restored.
    if (lost) return Fail(kNoAnswer, QStringLiteral("the drive stopped answering"));
    return kDone;
}

}  // namespace ordalis::cli
