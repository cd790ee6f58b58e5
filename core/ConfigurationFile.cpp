/*
 * Builds configurations from the mirror or from a parameter file image, turns them into JSON and
 * back, and compares a read configuration with the mirror row by row. Which catalogue entries
 * count as settings is decided by IsSetting, so ConfigurationSettings, the reader's check on
 * "parameters" and the comparison agree. Values are held as raw int64 numbers; ShownValue makes
 * their text for the file, and the reader recomputes that text to check a hand-edited "value". The
 * reader validates the whole document before assigning *out, so a refused file leaves the caller's
 * configuration as it was.
 */
#include "core/ConfigurationFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "model/ParameterMirror.h"

namespace ordalis {

namespace {

constexpr char kFormat[] = "ordalis-configuration";
constexpr int kVersion = 1;

// Read-only values worth keeping with a configuration: what identifies the drive and its
// line rate. Live values (voltage, temperature, inputs, faults) are no configuration.
constexpr uint16_t kInformation[] = {pid::BaudRate, pid::ModelCode, pid::SerialNumber, pid::PeakCurrent,
                                     pid::ContCurrent, pid::EncoderLines, pid::PolePairs};

// The line rate is a setting of the link, not of the drive's tuning: it stays information,
// so restoring a file never moves a drive off the rate it is reached at.
bool IsSetting(const CatalogueEntry& e) { return e.access == ParamAccess::Writable && e.id != pid::BaudRate; }

QString Named(const CatalogueEntry& e) {
    // The key is preferred, then the log name; with both empty only the id is shown, otherwise the
    // id followed by the name in brackets.
    const char* name = *e.key ? e.key : e.logName;
    return *name ? QStringLiteral("%1 (%2)").arg(e.id).arg(QString::fromUtf8(name)) : QString::number(e.id);
}

// Walks JSON text that QJsonDocument accepted and reports the first object key given twice
// (QJsonDocument silently keeps one of them).
bool FindDuplicateKey(const QByteArray& text, QString* key) {
    // One entry per open object or array; inside an object, a string is a key only right after '{'
    // or ','.
    struct Level {
        bool object;
        bool expectKey;
        QSet<QString> keys;
    };
    std::vector<Level> stack;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            stack.push_back({true, true, {}});
        } else if (c == '[') {
            stack.push_back({false, false, {}});
        } else if (c == '}' || c == ']') {
            if (!stack.empty()) stack.pop_back();
        } else if (c == ',') {
            if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
        } else if (c == '"') {
            const qsizetype start = i;
            // A backslash skips the next character, so an escaped quote does not end the string;
            // braces and commas inside strings are consumed here and never reach the outer
            // branches.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            // Strings in arrays and the string after a key, its value, are not keys.
            if (stack.empty() || !stack.back().object || !stack.back().expectKey) continue;
            stack.back().expectKey = false;
            // The key as JSON decodes it, escapes included.
            const QJsonDocument one = QJsonDocument::fromJson("[" + text.mid(start, i - start + 1) + "]");
            const QString k = one.array().at(0).toString();
            // Keys are compared only within one object: each '{' starts an empty set, so the same
            // key in two sibling objects is allowed.
            if (stack.back().keys.contains(k)) {
                *key = k;
                return true;
            }
            stack.back().keys.insert(k);
        }
    }
    return false;
}

// An exact integer of a JSON number (doubles hold integers exactly up to 2^53).
bool ToInteger(const QJsonValue& v, int64_t* out) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // 3.0 passes; 3.5, infinities, NaN, magnitudes past 2^53 and non-numbers such as the text "3"
    // or a missing key do not.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0) return false;
    *out = static_cast<int64_t>(d);
    return true;
}

// One element of "parameters" or "information"; empty when it is good.
QString ReadValue(const QJsonValue& v, const QString& where, ConfigurationValue* out, const CatalogueEntry** entry) {
    if (!v.isObject()) return QStringLiteral("%1: each entry must be an object").arg(where);
    const QJsonObject o = v.toObject();
    int64_t id = 0;
    if (!o.contains(QLatin1String("id"))) return QStringLiteral("%1: key \"id\" is missing").arg(where);
    if (!ToInteger(o.value(QLatin1String("id")), &id)) return QStringLiteral("%1: \"id\" must be a whole number").arg(where);
    // Ids outside 0 .. 65535 are reported as unknown before lookup, so the cast cannot wrap.
    const CatalogueEntry* e = id >= 0 && id <= 0xFFFF ? FindCatalogueEntry(static_cast<uint16_t>(id)) : nullptr;
    if (!e) return QStringLiteral("%1: parameter %2 is not known").arg(where).arg(id);
    const QString at = QStringLiteral("%1, parameter %2").arg(where, Named(*e));
    int64_t raw = 0;
    if (!o.contains(QLatin1String("raw"))) return QStringLiteral("%1: key \"raw\" is missing").arg(at);
    if (!ToInteger(o.value(QLatin1String("raw")), &raw)) return QStringLiteral("%1: \"raw\" must be a whole number").arg(at);
    // "value" is optional, but when present it must equal the text ShownValue makes from raw, so
    // editing one without the other is refused.
    if (o.contains(QLatin1String("value"))) {
        const QJsonValue shown = o.value(QLatin1String("value"));
        if (!shown.isString()) return QStringLiteral("%1: \"value\" must be a text").arg(at);
        if (shown.toString() != ShownValue(*e, raw))
            return QStringLiteral("%1: \"value\" %2 and \"raw\" %3 disagree; change both or remove \"value\"")
                .arg(at, shown.toString())
                .arg(raw);
    }
    // *out and *entry are written only when every check has passed.
    out->id = e->id;
    out->raw = raw;
    *entry = e;
    return {};
}

QJsonObject ValueJson(const CatalogueEntry& e, int64_t raw) {
    // "value" comes from raw the same way the reader checks it, so a written file reads back
    // without a disagreement.
    return QJsonObject{{"id", e.id},
                       {"logName", QString::fromUtf8(e.logName)},
                       {"name", QString::fromUtf8(e.name.english)},
                       {"unit", QString::fromUtf8(e.unit)},
                       {"value", ShownValue(e, raw)},
                       {"raw", static_cast<qint64>(raw)}};
}

}  // namespace

int64_t MirrorValue(const ParameterMirror& mirror, uint16_t id) {
    const ParamInfo* p = FindParameter(id);
    // Unknown ids and text parameters give 0.
    if (!p) return 0;
    switch (p->Type) {
        case ParamType::I16: return mirror.GetI16(id);
        case ParamType::U16: return mirror.GetU16(id);
        case ParamType::I32: return mirror.GetI32(id);
        case ParamType::Text: break;
    }
    return 0;
}

std::vector<const CatalogueEntry*> ConfigurationSettings(const std::string& model) {
    std::vector<const CatalogueEntry*> out;
    for (const CatalogueEntry& e : ParameterCatalogue())
        if (IsSetting(e) && ModelHas(e, model)) out.push_back(&e);
    return out;
}

std::vector<const CatalogueEntry*> ConfigurationInformation(const std::string& model) {
    std::vector<const CatalogueEntry*> out;
    // Order follows kInformation; ids the catalogue lacks or the model does not have are dropped.
    for (uint16_t id : kInformation)
        if (const CatalogueEntry* e = FindCatalogueEntry(id); e && ModelHas(*e, model)) out.push_back(e);
    return out;
}

Configuration ConfigurationFromMirror(const ParameterMirror& mirror, const std::string& model, int address,
                                      const QDateTime& readAt) {
    Configuration c;
    c.model = model;
    // Kept in UTC so the written timestamp does not depend on the local zone.
    c.readAt = readAt.toUTC();
    c.address = address;
    for (const CatalogueEntry* e : ConfigurationSettings(model)) c.parameters.push_back({e->id, MirrorValue(mirror, e->id)});
    for (const CatalogueEntry* e : ConfigurationInformation(model)) c.information.push_back({e->id, MirrorValue(mirror, e->id)});
    return c;
}

Configuration ConfigurationFromParameterFile(const ParameterFileImage& image, const std::string& model) {
    // The file's bytes go through a mirror, so each value takes its field's type as a
    // load would write it.
    ParameterMirror m;
    ApplyParameterFile(image, m);
    Configuration c;
    c.model = model;
    // Only kParameterFileIds are taken: readAt stays invalid, address -1 and information empty,
    // and model is stored without filtering the ids.
    for (uint16_t id : kParameterFileIds) c.parameters.push_back({id, MirrorValue(m, id)});
    return c;
}

QByteArray WriteConfiguration(const Configuration& c) {
    QJsonArray parameters, information;
    for (const ConfigurationValue& v : c.parameters)
        if (const CatalogueEntry* e = FindCatalogueEntry(v.id)) parameters.append(ValueJson(*e, v.raw));
    for (const ConfigurationValue& v : c.information)
        if (const CatalogueEntry* e = FindCatalogueEntry(v.id)) information.append(ValueJson(*e, v.raw));
    QJsonObject root{{"format", kFormat},
                     {"version", kVersion},
                     {"model", QString::fromStdString(c.model)},
                     {"parameters", parameters},
                     {"information", information}};
    // readAt and address are written only when set, matching the reader, which treats both keys as
    // optional.
    if (c.readAt.isValid()) root["readAt"] = c.readAt.toUTC().toString(Qt::ISODate);
    if (c.address >= 0) root["address"] = c.address;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReadConfiguration(const QByteArray& bytes, Configuration* out, QString* error) {
    // Size is checked before parsing so an oversized file is refused without building a document.
    if (bytes.size() > kConfigurationMaxBytes) {
        *error = QStringLiteral("the file is %1 bytes long: no configuration is larger than %2 bytes")
                     .arg(bytes.size())
                     .arg(kConfigurationMaxBytes);
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not valid JSON at byte %1: %2").arg(parse.offset).arg(parse.errorString());
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("not a configuration: the file must hold one JSON object");
        return false;
    }
    if (QString key; FindDuplicateKey(bytes, &key)) {
        *error = QStringLiteral("key \"%1\" is given twice").arg(key);
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or non-text "format" reads as empty text and fails this comparison.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat)) {
        *error = QStringLiteral("not a configuration of this program: key \"format\" must be \"%1\"").arg(kFormat);
        return false;
    }
    int64_t version = 0;
    // The version must be the number 1 itself; "1" as text or 1.5 is refused.
    if (!ToInteger(root.value(QLatin1String("version")), &version) || version != kVersion) {
        *error = QStringLiteral("key \"version\" must be %1").arg(kVersion);
        return false;
    }
    Configuration c;
    const QJsonValue model = root.value(QLatin1String("model"));
    if (!model.isString() || model.toString().trimmed().isEmpty()) {
        *error = root.contains(QLatin1String("model")) ? QStringLiteral("key \"model\" must be a model name")
                                                       : QStringLiteral("key \"model\" is missing");
        return false;
    }
    // Stored trimmed, so " X " and "X" name the same model.
    c.model = model.toString().trimmed().toStdString();
    if (root.contains(QLatin1String("readAt"))) {
        // A "readAt" that is not text reads as empty and so as an invalid date.
        c.readAt = QDateTime::fromString(root.value(QLatin1String("readAt")).toString(), Qt::ISODate);
        if (!c.readAt.isValid()) {
            *error = QStringLiteral("key \"readAt\" must be a date and time such as 2026-12-13T08:00:00Z");
            return false;
        }
    }
    if (root.contains(QLatin1String("address"))) {
        int64_t a = -1;
        // ToInteger runs first, so 3.0 is taken as 3, while 16 or -1 are refused.
        if (!ToInteger(root.value(QLatin1String("address")), &a) || a < 0 || a > 15) {
            *error = QStringLiteral("key \"address\" must be 0 .. 15");
            return false;
        }
        c.address = static_cast<int>(a);
    }
    const QJsonValue parameters = root.value(QLatin1String("parameters"));
    if (!parameters.isArray()) {
        *error = root.contains(QLatin1String("parameters")) ? QStringLiteral("key \"parameters\" must be a list")
                                                            : QStringLiteral("key \"parameters\" is missing");
        return false;
    }
    QSet<uint16_t> seen;
    int index = 0;
    for (const QJsonValue& v : parameters.toArray()) {
        ConfigurationValue value;
        const CatalogueEntry* e = nullptr;
        const QString where = QStringLiteral("parameters[%1]").arg(index++);
        if (QString problem = ReadValue(v, where, &value, &e); !problem.isEmpty()) {
            *error = problem;
            return false;
        }
        // Read-only entries and the line rate may appear only under "information".
        if (!IsSetting(*e)) {
            *error = QStringLiteral("%1: parameter %2 is not written from a configuration (read-only or the line rate)")
                         .arg(where, Named(*e));
            return false;
        }
        // ReadValue has stored the catalogue id in value, so repeats are found by id rather than
        // by the text of the entry.
        if (seen.contains(value.id)) {
            *error = QStringLiteral("%1: parameter %2 is given twice").arg(where, Named(*e));
            return false;
        }
        seen.insert(value.id);
        c.parameters.push_back(value);
    }
    const QJsonValue information = root.value(QLatin1String("information"));
    // "information" is optional: an absent key gives an empty list to the loop below, and its
    // entries may be any catalogue parameter, repeated or not.
    if (!information.isUndefined() && !information.isArray()) {
        *error = QStringLiteral("key \"information\" must be a list");
        return false;
    }
    index = 0;
    for (const QJsonValue& v : information.toArray()) {
        ConfigurationValue value;
        const CatalogueEntry* e = nullptr;
        if (QString problem = ReadValue(v, QStringLiteral("information[%1]").arg(index++), &value, &e); !problem.isEmpty()) {
            *error = problem;
            return false;
        }
        c.information.push_back(value);
    }
    *out = std::move(c);
    return true;
}

std::vector<CompareRow> CompareConfiguration(const Configuration& file, const ParameterMirror& mirror,
                                             const std::string& driveModel) {
    std::vector<CompareRow> rows;
    for (const CatalogueEntry& e : ParameterCatalogue()) {
        // Only settings are compared; information values never become rows.
        if (!IsSetting(e)) continue;
        const auto inFile = std::find_if(file.parameters.begin(), file.parameters.end(),
                                         [&](const ConfigurationValue& v) { return v.id == e.id; });
        const bool onModel = ModelHas(e, driveModel);
        // A setting neither on the model nor in the file gives no row.
        if (!onModel && inFile == file.parameters.end()) continue;
        CompareRow row;
        row.entry = &e;
        // driveRaw is filled for every row; fileRaw stays 0 when the file lacks the setting.
        row.driveRaw = MirrorValue(mirror, e.id);
        row.inFile = inFile != file.parameters.end();
        if (row.inFile) row.fileRaw = inFile->raw;
        // The checks run in this order, so a setting the model lacks is NotOnModel even when its
        // file value is out of range; on the model and in range, file 120 against drive 100 gives
        // Differs.
        if (!onModel)
            row.state = CompareState::NotOnModel;
        else if (!row.inFile)
            row.state = CompareState::NotInFile;
        else if (!InRange(e, row.fileRaw))
            row.state = CompareState::OutOfRange;
        else
            row.state = row.fileRaw == row.driveRaw ? CompareState::Equal : CompareState::Differs;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace ordalis
