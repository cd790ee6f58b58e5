/*
 * Reads and writes the program's settings as an INI file and decides where that file lives.
 * Loading starts from defaults and takes only values that parse and lie in range. Saving rebuilds
 * the file from its existing contents and sets only its own four keys, so sections of other
 * programs survive. The file may be read from one place and written to another, chosen by an
 * environment variable, the user's config folder and whether the executable's folder is writable.
 */
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/IniText.h"
#include "core/WholeFile.h"

namespace ordalis {

namespace {
const QString kLanguageSection = QStringLiteral("pset0");
const QString kLanguageKey = QStringLiteral("LauguageMode");
const QString kComModeSection = QStringLiteral("pset1");
const QString kComModeKey = QStringLiteral("LastComMode");
const QString kLinkSection = QStringLiteral("pset3");
const QString kLinkKey = QStringLiteral("linkinf");
const QString kOwnSection = QStringLiteral("ordalis");
const QString kTryRatesKey = QStringLiteral("TryOtherBaudRates");
const QString kFileName = QStringLiteral("cfg.ini");

// A missing key or a value that is not an integer, such as "abc", gives the fallback.
int IntValue(const IniText& ini, const QString& section, const QString& key, int fallback) {
    const auto v = ini.Value(section, key);
    if (!v) return fallback;
    bool ok = false;
    const int n = v->toInt(&ok);
    return ok ? n : fallback;
}
}  // namespace

void LoadSettings(const QString& path, Settings& settings) {
    // Resetting first means a missing file or missing keys leave the defaults.
    settings = Settings{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const IniText ini(file.readAll());

    // Only 0 and 1 index the text tables; anything else would read past them.
    const int language = IntValue(ini, kLanguageSection, kLanguageKey, 0);
    settings.LanguageIndex = (language == 1) ? 1 : 0;

    if (const auto hex = ini.Value(kLinkSection, kLinkKey)) {
        LinkRecord record;
        // A link record whose hex text does not parse keeps the default record.
        if (record.FromHex(hex->toStdString())) settings.linkRecord = record;
    }

    const int comMode = IntValue(ini, kComModeSection, kComModeKey, 0);
    // A value outside 0 to 255, such as 300 or -1, becomes 0.
    settings.LastComMode = (comMode >= 0 && comMode <= 255) ? static_cast<uint8_t>(comMode) : 0;

    // The key defaults to 1 when absent, so probing other rates stays on unless the file holds 0.
    settings.TryOtherRates = IntValue(ini, kOwnSection, kTryRatesKey, 1) != 0;
}

bool SaveSettings(const QString& path, const Settings& settings, QString* error) {
    return SaveSettings(SettingsPaths{path, path}, settings, error);
}

bool SaveSettings(const SettingsPaths& paths, const Settings& settings, QString* error) {
    const QString& path = paths.write;
    // The first save to a new write path starts from the file at the read path, carrying its other
    // sections over; once the write file exists it is its own base.
    const QString& base = (QFileInfo::exists(path) || paths.read.isEmpty()) ? path : paths.read;
    IniText ini;
    {
        QFile old(base);
        // With no base file the INI starts empty and holds only this program's keys.
        if (old.exists()) {
            if (!old.open(QIODevice::ReadOnly)) {
                // Writing now would drop the sections of the file we could not read.
                if (error) *error = old.errorString();
                return false;
            }
            ini = IniText(old.readAll());
        }
    }
    ini.SetValue(kLinkSection, kLinkKey, QString::fromStdString(settings.linkRecord.ToHex()));
    ini.SetValue(kComModeSection, kComModeKey, QString::number(settings.LastComMode));
    ini.SetValue(kLanguageSection, kLanguageKey, QString::number(settings.LanguageIndex));
    ini.SetValue(kOwnSection, kTryRatesKey, QString::number(settings.TryOtherRates ? 1 : 0));

    // The cause in the language the settings hold, as the program's other messages.
    FileWriteError failure;
    // The whole file is written in one call; on failure the cause is given in the language the
    // settings hold.
    if (WriteWholeFile(path, ini.ToBytes(), &failure)) return true;
    if (error) *error = FileErrorText(settings.LanguageIndex, failure);
    return false;
}

// No user folder: both paths are beside the executable. A settings file already in the user
// folder: both are there. Otherwise read beside the executable and write there if that folder is
// writable, else write to the user folder.
SettingsPaths ChooseSettingsPaths(const QString& besideExecutable, const QString& inUserFolder,
                                  bool executableFolderWritable) {
    if (inUserFolder.isEmpty()) return {besideExecutable, besideExecutable};
    if (QFileInfo::exists(inUserFolder)) return {inUserFolder, inUserFolder};
    return {besideExecutable, executableFolderWritable ? besideExecutable : inUserFolder};
}

SettingsPaths ResolveSettingsPaths(const QString& executableDir) {
    // A non-empty ORDALIS_CFG names the one file for both reading and writing and skips every
    // other rule.
    const QString env = qEnvironmentVariable("ORDALIS_CFG");
    if (!env.isEmpty()) return {env, env};
    const QFileInfo dir(executableDir);
    const bool writable = dir.isDir() && dir.isWritable();
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString inUserFolder = userDir.isEmpty() ? QString() : QDir(userDir).filePath(kFileName);
    const SettingsPaths paths = ChooseSettingsPaths(QDir(executableDir).filePath(kFileName), inUserFolder, writable);
    // The user folder may not exist yet; it is created so the first write there can succeed.
    if (paths.write == inUserFolder) QDir().mkpath(userDir);
    return paths;
}

// Only the write path; the read path is dropped.
QString ResolveSettingsPath(const QString& executableDir) { return ResolveSettingsPaths(executableDir).write; }

}  // namespace ordalis
