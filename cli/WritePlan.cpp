/*
 * Turns the words of a `write` into a checked list of parameter writes, and checks that list
 * against a drive model. PlanWrites sends each ID=VALUE word through CheckWord, which looks the
 * name up in the catalogue, refuses read-only and command-only parameters, parses the value and
 * checks its range. Duplicates are refused too, and every error is collected before returning.
 * CheckModel runs once the model is known, and Describe formats an entry for all these messages.
 */
#include "cli/WritePlan.h"

#include <algorithm>

#include "model/ParameterMirror.h"

namespace ordalis::cli {

QString Describe(const CatalogueEntry& e) {
    // The key is preferred and logName is the fallback when the key is empty; with both empty only
    // the id is printed, so id 127 with key "Ls" gives "127 (Ls)".
    const char* name = *e.key ? e.key : e.logName;
    return *name ? QStringLiteral("%1 (%2)").arg(e.id).arg(QString::fromUtf8(name)) : QString::number(e.id);
}

namespace {

// One word; empty when it is good.
QString CheckWord(const QString& word, PlannedWrite* out) {
    const int eq = word.indexOf(QLatin1Char('='));
    // eq <= 0 catches both a word without '=' (indexOf gives -1) and an empty name ("=5" gives 0);
    // "53=" passes here and its empty value is left to ParseValue.
    if (eq <= 0) return QStringLiteral("'%1': write takes ID=VALUE").arg(word);
    const QString name = word.left(eq);
    const CatalogueEntry* e = FindCatalogueEntry(name);
    if (!e) return QStringLiteral("unknown parameter '%1' (ordalis-cli params lists them)").arg(name);
    if (e->access == ParamAccess::ReadOnly) return QStringLiteral("parameter %1 is read-only").arg(Describe(*e));
    if (e->access == ParamAccess::ByCommand) {
        // Only the status word gets the hint to free-motor and clear-faults; every other
        // command-only parameter is described as written by the anti-resonance window.
        const QString how = e->id == pid::StatusWord ? QStringLiteral(": use free-motor or clear-faults")
                                                     : QStringLiteral(" by the program's anti-resonance window");
        return QStringLiteral("parameter %1 is only written as part of a drive command%2").arg(Describe(*e), how);
    }
    QString error;
    const std::optional<int64_t> raw = ParseValue(*e, word.mid(eq + 1), &error);
    if (!raw) return error;
    if (!InRange(*e, *raw)) {
        return QStringLiteral("%1 = %2 is outside what the program accepts: %3")
            .arg(Describe(*e), word.mid(eq + 1), RangeDescription(*e));
    }
    // out is filled only here, so a word that fails leaves the caller's PlannedWrite with a null
    // entry.
    out->entry = e;
    out->raw = *raw;
    return {};
}

}  // namespace

bool PlanWrites(const QStringList& words, std::vector<PlannedWrite>* plan, QString* error) {
    QStringList errors;
    std::vector<PlannedWrite> out;
    for (const QString& word : words) {
        PlannedWrite w;
        if (const QString e = CheckWord(word, &w); !e.isEmpty()) {
            errors << e;
            continue;
        }
        // Duplicates are compared by catalogue entry pointer, so a number and a name that
        // FindCatalogueEntry resolves to one entry count as the same parameter; the first is kept
        // and each later one is an error.
        auto same = std::find_if(out.begin(), out.end(), [&](const PlannedWrite& p) { return p.entry == w.entry; });
        if (same != out.end()) {
            errors << QStringLiteral("parameter %1 is given twice").arg(Describe(*w.entry));
            continue;
        }
        out.push_back(w);
    }
    // With no words the loop never runs, so this is the only error in that case.
    if (words.isEmpty()) errors << QStringLiteral("write: give at least one ID=VALUE");
    // On any error *plan is left untouched and all messages come back, one per line.
    if (!errors.isEmpty()) {
        *error = errors.join(u'\n');
        return false;
    }
    // The rate last: every other write goes out at the rate the drive answers at now.
    std::stable_partition(out.begin(), out.end(), [](const PlannedWrite& p) { return p.entry->id != pid::BaudRate; });
    *plan = std::move(out);
    return true;
}

// Every lacking parameter is gathered rather than stopping at the first, so one message names them
// all, joined by ", ".
QString CheckModel(const std::vector<PlannedWrite>& plan, const std::string& modelName) {
    QStringList missing;
    for (const PlannedWrite& p : plan)
        if (!ModelHas(*p.entry, modelName)) missing << Describe(*p.entry);
    if (missing.isEmpty()) return {};
    return QStringLiteral("the %1 has no parameter %2: nothing written")
        .arg(QString::fromStdString(modelName), missing.join(QStringLiteral(", ")));
}

}  // namespace ordalis::cli
