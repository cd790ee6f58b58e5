// params: the parameter catalogue, as the program and the tool check values against it.
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

#include "cli/Commands.h"
#include "core/ParameterCatalogue.h"

namespace ordalis::cli {

namespace {

// An access value outside the three listed gives an empty string.
const char* AccessName(ParamAccess a) {
    switch (a) {
        case ParamAccess::ReadOnly: return "read-only";
        case ParamAccess::Writable: return "writable";
        case ParamAccess::ByCommand: return "command";
    }
    return "";
}

// All and any unlisted value print as "all".
const char* ModelsName(ModelSet m) {
    switch (m) {
        case ModelSet::Hv120: return "HV120";
        case ModelSet::LqTr: return "LQ/TR";
        case ModelSet::All: break;
    }
    return "all";
}

QJsonObject EntryJson(const CatalogueEntry& e) {
    QJsonObject o{{"id", e.id},
                  {"key", QString::fromUtf8(e.key)},
                  {"logName", QString::fromUtf8(e.logName)},
                  {"name", QJsonObject{{"en", QString::fromUtf8(e.name.english)}, {"zh", QString::fromUtf8(e.name.chinese)}}},
                  {"description", QJsonObject{{"en", QString::fromUtf8(e.description.english)},
                                              {"zh", QString::fromUtf8(e.description.chinese)}}},
                  {"unit", QString::fromUtf8(e.unit)},
                  {"access", QString::fromLatin1(AccessName(e.access))},
                  {"models", QString::fromLatin1(ModelsName(e.models))}};
    // decimals only for entries shown as decimals; min, max and range only for entries that can be
    // written, by value or by command.
    if (e.shown == Shown::Decimal) o["decimals"] = e.decimals;
    if (e.access != ParamAccess::ReadOnly) {
        o["min"] = static_cast<qint64>(e.range.min);
        o["max"] = static_cast<qint64>(e.range.max);
        o["range"] = RangeDescription(e);
    }
    // choices appear only when the entry lists any.
    if (!e.choices.empty()) {
        QJsonArray choices;
        for (int64_t c : e.choices) choices.append(static_cast<qint64>(c));
        o["choices"] = choices;
    }
    return o;
}

}  // namespace

int ParamsCommand(Environment&, const Args& args) {
    // Without --lang the table is in English; a given --lang must be zh or en.
    const bool chinese = args.Value("lang") == QLatin1String("zh");
    if (args.Has("lang") && !chinese && args.Value("lang") != QLatin1String("en"))
        return Fail(kUsage, QStringLiteral("--lang must be zh or en"));
    if (args.Has("json")) {
        QJsonArray all;
        for (const CatalogueEntry& e : ParameterCatalogue()) all.append(EntryJson(e));
        PrintJson(all);
        return kDone;
    }
    // Header and rows share the widths 3, 16, 10, 6 and 34, negative meaning left-aligned, so the
    // columns line up.
    Out(QStringLiteral("%1  %2 %3 %4 %5 %6").arg("id", 3).arg("name", -16).arg("access", -10).arg("models", -6).arg("range / unit", -34).arg("meaning"));
    for (const CatalogueEntry& e : ParameterCatalogue()) {
        const char* key = *e.key ? e.key : e.logName;
        // Read-only values have no accepted range, only the unit they are shown in.
        const QString range = e.access != ParamAccess::ReadOnly ? RangeDescription(e)
                              : e.shown == Shown::Decimal    ? QStringLiteral("in %1 (raw / %2)").arg(QString::fromUtf8(e.unit)).arg(int(std::pow(10, e.decimals)))
                                                             : QString::fromUtf8(e.unit);
        Out(QStringLiteral("%1  %2 %3 %4 %5 %6")
                .arg(e.id, 3)
                .arg(QString::fromUtf8(key), -16)
                .arg(QString::fromLatin1(AccessName(e.access)), -10)
                .arg(QString::fromLatin1(ModelsName(e.models)), -6)
                .arg(range, -34)
                .arg(e.name.Text(chinese ? 0 : 1)));
    }
    return kDone;
}

}  // namespace ordalis::cli
