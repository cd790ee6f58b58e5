// save and load: the program's parameter files through the core's WriteBack, on each
// drive of --address, read back as the program does.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <random>

#include "cli/Commands.h"
#include "cli/DriveBus.h"
#include "cli/DriveConnection.h"
#include "core/ParameterFile.h"
#include "core/WriteBack.h"

namespace ordalis::cli {

namespace {

QJsonArray FileParameters(const ParameterMirror& mirror) {
    QJsonArray out;
    for (uint16_t id : kParameterFileIds)
        out.append(ParameterJson(mirror, id));
    return out;
}

// The name as save writes it (drv1 -> drv1.esp); a file that exists only under the name
// as typed is taken as typed.
QString LoadPath(const QString& typed) {
    const QString saved = WithParameterFileExtension(typed);
    return QFileInfo::exists(saved) || !QFileInfo::exists(typed) ? saved : typed;
}

}  // namespace

// The file of one drive: %a is its address; with several drives and no %a, "-<address>"
// goes before the extension (drive.esp -> drive-3.esp).
QString FileFor(const QString& typed, uint8_t address, bool several) {
    QString name = typed;
    if (name.contains(QLatin1String("%a"))) return name.replace(QLatin1String("%a"), QString::number(address));
    if (!several) return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return name.left(name.size() - suffix.size()) + QStringLiteral("-%1").arg(address) + suffix;
}

int SaveCommand(Environment& env, const Args& args) {
    if (args.positionals.size() != 1) return Fail(kUsage, QStringLiteral("save: name one file, e.g. save drive1.esp"));
    const QString typed = WithParameterFileExtension(args.positionals.first());
    const bool several = SeveralDrives(args);
    return RunOnDrives(env, args, true, [&](DriveConnection& c, DriveReport* report, QString* error) {
        const QString path = FileFor(typed, c.Address(), several);
        WriteBack files(c.Drive(), std::random_device{}());
        if (!files.SaveFile(path)) {
            *error = QStringLiteral("%1 could not be saved").arg(path);
            return int(kFileError);
        }
        const ParameterMirror& m = c.State().mirror;
        const QString model = QString::fromStdString(m.ModelName());
        report->fields = {{"file", path}, {"model", model}, {"parameters", FileParameters(m)}};
        report->lines << QStringLiteral("%1 saved (%2, address %3)").arg(path, model).arg(c.Address());
        return int(kDone);
    });
}

namespace {

// The file's write-back on a drive read back; its checks tell their reason on standard error.
int WriteFile(DriveConnection& c, const QString& path, QString* error) {
    WriteBack files(c.Drive(), std::random_device{}());
    int outcome = -1;
    QObject guard;
    QObject::connect(&files, &WriteBack::WriteBackDone, &guard, [&] {
        if (outcome < 0) outcome = kDone;
    });
    QObject::connect(&files, &WriteBack::WriteBackFailed, &guard, [&](const QString& text) {
        if (outcome >= 0) return;
        *error = text;
        outcome = kRefused;
    });
    QObject::connect(&c.Drive(), &DriveSession::LinkLost, &guard, [&] {
        if (outcome >= 0) return;
        *error = QStringLiteral("the drive stopped answering during the write-back");
        outcome = kNoAnswer;
    });
    if (!files.LoadFile(path)) {
        *error = QStringLiteral("%1 was not written into the drive").arg(path);
        return kFileError;
    }
    if (!WaitFor([&] { return outcome >= 0; }, std::chrono::seconds(60))) {
        *error = QStringLiteral("the write-back did not end");
        return kNoAnswer;
    }
    return outcome;
}

}  // namespace

int LoadCommand(Environment& env, const Args& args) {
    if (args.positionals.size() != 1) return Fail(kUsage, QStringLiteral("load: name one file, e.g. load drive1.esp"));
    const bool several = SeveralDrives(args);
    const bool save = args.Has("eeprom-save");
    if (!several || !args.positionals.first().contains(QLatin1String("%a"))) {
        const QString path = LoadPath(args.positionals.first());
        if (!QFileInfo::exists(path)) return Fail(kFileError, QStringLiteral("%1 does not exist").arg(path));
    }
    return RunOnDrives(env, args, true, [&](DriveConnection& c, DriveReport* report, QString* error) {
        // One file for every drive, or with %a each drive's own.
        const QString path = LoadPath(FileFor(args.positionals.first(), c.Address(), false));
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("%1 does not exist").arg(path);
            return int(kFileError);
        }
        if (const int r = WriteFile(c, path, error); r != kDone) return r;
        if (save)
            if (const int r = c.EepromSave(error); r != kDone) return r;
        report->fields = {{"file", path}, {"eepromSaved", save}, {"parameters", FileParameters(c.State().mirror)}};
        report->lines << QStringLiteral("%1 written into the drive at address %2%3")
                             .arg(path)
                             .arg(c.Address())
                             .arg(save ? QStringLiteral(" and stored in its EEPROM") : QString());
        return int(kDone);
    });
}

}  // namespace ordalis::cli
