// dump, diff and restore: a drive's whole configuration as a readable JSON file, compared
// with the drive and written back where it differs, on each drive of --address.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/Commands.h"
#include "cli/DriveBus.h"
#include "cli/DriveConnection.h"
#include "core/ConfigurationFile.h"
#include "core/ParameterFile.h"
#include "core/WholeFile.h"

namespace ordalis::cli {

namespace {

// Labels an entry as "id (key)", using logName when key is empty and the bare id when both are
// empty, so diff and restore messages name a setting the same way.
QString Named(const CatalogueEntry& e) {
    const char* key = *e.key ? e.key : e.logName;
    return *key ? QStringLiteral("%1 (%2)").arg(e.id).arg(QString::fromUtf8(key)) : QString::number(e.id);
}

// Formats the raw value with ShownValue and appends the unit after one space only when the entry
// has a unit, so unitless settings get no trailing space.
QString WithUnit(const CatalogueEntry& e, int64_t raw) {
    return *e.unit ? ShownValue(e, raw) + u' ' + QString::fromUtf8(e.unit) : ShownValue(e, raw);
}

// The same words go into the text lines and the JSON "state" field; the empty string after the
// switch is reached only by a value outside the five cases.
const char* StateName(CompareState s) {
    switch (s) {
        case CompareState::Equal: return "equal";
        case CompareState::Differs: return "differs";
        case CompareState::NotInFile: return "not in file";
        case CompareState::NotOnModel: return "not on this model";
        case CompareState::OutOfRange: return "out of range";
    }
    return "";
}

// Keeps the catalogue order of the entries, which is the order Read is asked for and the rows come
// back in.
std::vector<uint16_t> Ids(const std::vector<const CatalogueEntry*>& entries) {
    std::vector<uint16_t> ids;
    for (const CatalogueEntry* e : entries) ids.push_back(e->id);
    return ids;
}

// The file as the user named it: a configuration (.json) or a parameter file (.esp).
struct ReferenceFile {
    // Filled only for a .json file; for a .esp file it stays default until CompareWithDrive
    // converts the image, because the conversion needs the drive's model.
    Configuration configuration;
    // True when image holds a parameter file and configuration is still unused.
    bool esp = false;
    ParameterFileImage image{};
};

// Picks the reader by extension: ".esp" in any letter case is a parameter file, and every other
// name is read as a JSON configuration. On failure Fail has already printed the message, so
// callers only pass the code on.
int ReadReference(const QString& path, ReferenceFile* out) {
    if (path.endsWith(QLatin1String(".esp"), Qt::CaseInsensitive)) {
        if (!LoadBinFileToServoPra(path, out->image))
            return Fail(kFileError, QStringLiteral("%1 is no parameter file (missing, or not 32 bytes)").arg(path));
        out->esp = true;
        return kDone;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Fail(kFileError, QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()));
    // A junk file of any size is refused by its length, without reading it.
    if (f.size() > kConfigurationMaxBytes)
        return Fail(kFileError, QStringLiteral("%1 is %2 bytes long: no configuration is larger than %3 bytes")
                                    .arg(path)
                                    .arg(f.size())
                                    .arg(kConfigurationMaxBytes));
    // Reached only after the size check, so at most kConfigurationMaxBytes are read.
    const QByteArray bytes = f.readAll();
    QString error;
    if (!ReadConfiguration(bytes, &out->configuration, &error))
        return Fail(kFileError, QStringLiteral("%1 is no configuration this program can use: %2").arg(path, error));
    return kDone;
}

// The file's values for the drive connected: its model checked (another model only with
// crossModel), the drive's settings read. Fills rows; an ExitCode.
int CompareWithDrive(DriveConnection& c, const ReferenceFile& file, bool crossModel, std::vector<CompareRow>* rows,
                     QString* error) {
    // The model comes from the mirror of the drive already connected, and it decides which
    // settings are read and compared.
    const std::string model = c.State().mirror.ModelName();
    Configuration reference = file.configuration;
    if (file.esp) {
        // Only the model code is read here, so CheckParameterFile can match the image against the
        // drive's own code. A FormatError is reported as a checksum mismatch, and every other
        // failed check as a different model.
        if (const int r = c.Read({pid::ModelCode}, error); r != kDone) return r;
        const FileCheck check = CheckParameterFile(file.image, c.State().mirror.GetU16(pid::ModelCode));
        if (check != FileCheck::Ok) {
            *error = check == FileCheck::FormatError ? QStringLiteral("the parameter file's checksum does not match")
                                                     : QStringLiteral("the parameter file is for another model than the %1")
                                                           .arg(QString::fromStdString(model));
            return kFileError;
        }
        // The image becomes a Configuration for the drive's model, so both file kinds are compared
        // the same way below. --cross-model is never consulted for a .esp file.
        reference = ConfigurationFromParameterFile(file.image, model);
    } else if (reference.model != model && !crossModel) {
        *error = QStringLiteral("the file is for a %1, the drive is a %2 (--cross-model compares anyway)")
                     .arg(QString::fromStdString(reference.model), QString::fromStdString(model));
        return kFileError;
    }
    // Reads every configuration setting of the drive's model, so CompareConfiguration compares
    // against fresh drive values rather than stale mirror contents.
    if (const int r = c.Read(Ids(ConfigurationSettings(model)), error); r != kDone) return r;
    *rows = CompareConfiguration(reference, c.State().mirror, model);
    return kDone;
}

// Values are raw numbers, not shown units. "drive" is left out when the setting does not exist on
// this model, and "file" is left out when the file lacks it.
QJsonObject RowJson(const CompareRow& row) {
    QJsonObject o{{"id", row.entry->id},
                  {"name", QString::fromUtf8(row.entry->name.english)},
                  {"unit", QString::fromUtf8(row.entry->unit)},
                  {"state", QString::fromLatin1(StateName(row.state))}};
    if (row.state != CompareState::NotOnModel) o["drive"] = static_cast<qint64>(row.driveRaw);
    if (row.inFile) o["file"] = static_cast<qint64>(row.fileRaw);
    return o;
}

// A dash marks the missing side. Negative field widths left-align the columns: 22 for the name and
// 12 for each value.
QString RowLine(const CompareRow& row) {
    const CatalogueEntry& e = *row.entry;
    const QString drive = row.state == CompareState::NotOnModel ? QStringLiteral("-") : WithUnit(e, row.driveRaw);
    const QString file = row.inFile ? WithUnit(e, row.fileRaw) : QStringLiteral("-");
    return QStringLiteral("%1 drive %2 file %3 %4").arg(Named(e), -22).arg(drive, -12).arg(file, -12).arg(StateName(row.state));
}

}  // namespace

// The first positional is the file name, possibly with %a; FileFor turns it into one file per
// drive when --address names several. Each drive's settings and information values are read in one
// request, then written out whole as one file.
int DumpCommand(Environment& env, const Args& args) {
    const QString typed = args.positionals.first();
    const bool several = SeveralDrives(args);
    return RunOnDrives(env, args, false, [&](DriveConnection& c, DriveReport* report, QString* error) {
        const std::string model = c.State().mirror.ModelName();
        std::vector<uint16_t> ids = Ids(ConfigurationSettings(model));
        // Information ids are appended after the settings so a single Read covers both groups.
        for (uint16_t id : Ids(ConfigurationInformation(model))) ids.push_back(id);
        if (const int r = c.Read(ids, error); r != kDone) return r;
        const QString path = FileFor(typed, c.Address(), several);
        // The timestamp is taken in UTC, once per drive, at the moment that drive's file is built.
        const Configuration conf =
            ConfigurationFromMirror(c.State().mirror, model, c.Address(), QDateTime::currentDateTimeUtc());
        // A write failure ends only this drive with kFileError; RunOnDrives goes on with the next
        // address.
        if (!WriteWholeFile(path, WriteConfiguration(conf), error)) return int(kFileError);
        report->fields = {{"file", path}, {"model", QString::fromStdString(model)},
                          {"parameters", static_cast<int>(conf.parameters.size())}};
        report->lines << QStringLiteral("%1 written (%2, address %3, %4 settings)")
                             .arg(path, QString::fromStdString(model))
                             .arg(c.Address())
                             .arg(conf.parameters.size());
        return int(kDone);
    });
}

// The file is read once, before the port is opened, so a bad file stops the command before any
// drive is touched. Every row that is not Equal is listed, but only Differs and OutOfRange count
// toward the exit code. For example, rows Equal, NotInFile and Differs give two lines, different =
// 1, and kDifferent.
int DiffCommand(Environment& env, const Args& args) {
    ReferenceFile file;
    if (const int r = ReadReference(args.positionals.first(), &file); r != kDone) return r;
    const bool crossModel = args.Has("cross-model");
    return RunOnDrives(env, args, false, [&](DriveConnection& c, DriveReport* report, QString* error) {
        std::vector<CompareRow> rows;
        if (const int r = CompareWithDrive(c, file, crossModel, &rows, error); r != kDone) return r;
        QJsonArray differences;
        int different = 0;
        for (const CompareRow& row : rows) {
            if (row.state == CompareState::Equal) continue;
            differences.append(RowJson(row));
            report->lines << RowLine(row);
            if (row.state == CompareState::Differs || row.state == CompareState::OutOfRange) ++different;
        }
        // Only Equal rows were skipped, so an empty list means every compared setting matched.
        if (report->lines.isEmpty()) report->lines << QStringLiteral("equal to the file");
        report->fields = {{"model", QString::fromStdString(c.State().mirror.ModelName())},
                          {"equal", different == 0},
                          {"differences", differences}};
        return different == 0 ? int(kDone) : int(kDifferent);
    });
}

// Only a JSON configuration is accepted. Each drive is compared first, then every Differs row is
// written and read back one at a time. With --eeprom-save the values are stored afterwards, but
// only when something was written.
int RestoreCommand(Environment& env, const Args& args) {
    ReferenceFile file;
    if (const int r = ReadReference(args.positionals.first(), &file); r != kDone) return r;
    if (file.esp) return Fail(kUsage, QStringLiteral("restore takes a configuration (.json); load writes a parameter file"));
    const bool crossModel = args.Has("cross-model");
    const bool dryRun = args.Has("dry-run");
    const bool save = args.Has("eeprom-save");
    return RunOnDrives(env, args, false, [&](DriveConnection& c, DriveReport* report, QString* error) {
        std::vector<CompareRow> rows;
        if (const int r = CompareWithDrive(c, file, crossModel, &rows, error); r != kDone) return r;
        // Every value checked before anything is written, as write checks its pairs.
        QStringList bad;
        // Every out-of-range value is collected into one message, and this drive gets no write at
        // all; other drives still run.
        for (const CompareRow& row : rows)
            if (row.state == CompareState::OutOfRange)
                bad << QStringLiteral("%1 = %2 is outside what the program accepts: %3")
                           .arg(Named(*row.entry), WithUnit(*row.entry, row.fileRaw), RangeDescription(*row.entry));
        if (!bad.isEmpty()) {
            *error = bad.join(QStringLiteral("; ")) + QStringLiteral(": nothing written");
            return int(kFileError);
        }
        QJsonArray written;
        bool saved = false;
        // Refreshes the report fields after each step, so a failure part way still reports the
        // settings already written. The key names what the values were: "wouldWrite" for a dry
        // run, "written" otherwise.
        auto keep = [&] {
            report->fields = {{"model", QString::fromStdString(c.State().mirror.ModelName())},
                              {dryRun ? "wouldWrite" : "written", written},
                              {"eepromSaved", saved}};
        };
        keep();
        // NotInFile, NotOnModel and Equal rows are never written; only settings present in both
        // places and different are sent.
        for (const CompareRow& row : rows) {
            if (row.state != CompareState::Differs) continue;
            const CatalogueEntry& e = *row.entry;
            if (!dryRun) {
                bool sent = false;
                // The sent flag is not used here; the read-back below decides whether the write
                // took effect.
                if (const int r = c.Write(e.id, row.fileRaw, &sent, error); r != kDone) return r;
                // Read back: the drive's own word that it holds the value now.
                if (const int r = c.Read({e.id}, error); r != kDone) return r;
                // When the drive answers with something other than the file's value, this drive
                // stops with kRefused. The settings written before it stay written and stay
                // listed.
                const int64_t now = MirrorValue(c.State().mirror, e.id);
                if (now != row.fileRaw) {
                    *error = QStringLiteral("%1 was written as %2 but the drive reports %3")
                                 .arg(Named(e), WithUnit(e, row.fileRaw), WithUnit(e, now));
                    return int(kRefused);
                }
            }
            QJsonObject o = RowJson(row);
            // True only on a real run, where the value has passed the read-back check.
            o["verified"] = !dryRun;
            written.append(o);
            keep();
            report->lines << QStringLiteral("%1 %2 -> %3%4")
                                 .arg(Named(e), WithUnit(e, row.driveRaw), WithUnit(e, row.fileRaw),
                                      dryRun ? QStringLiteral("  (dry run, not written)") : QStringLiteral("  written and verified"));
        }
        if (written.isEmpty()) report->lines << QStringLiteral("equal to the file: nothing to write");
        // A dry run returns here, before any EEPROM save: kDifferent when something would be
        // written, kDone when the drive already matches.
        if (dryRun) return written.isEmpty() ? int(kDone) : int(kDifferent);
        // With nothing written, no save is sent and eepromSaved stays false, even with
        // --eeprom-save.
        if (save && !written.isEmpty()) {
            if (const int r = c.EepromSave(error); r != kDone) return r;
            saved = true;
            keep();
            report->lines << QStringLiteral("parameters stored in the EEPROM of the drive at address %1").arg(c.Address());
        }
        return int(kDone);
    });
}

}  // namespace ordalis::cli
