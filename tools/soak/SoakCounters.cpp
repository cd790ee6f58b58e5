/*
 * Gathers and judges soak-run measurements: resident memory from /proc/self/status, CPU time from
 * getrusage, sent and answered frame counts from a logging pass-through, and dialogs caught by a
 * recording prompt. FormatLine prints one Sample as a line, and Judge turns the samples, the
 * failure-dialog count and the unexpected messages into a Verdict that holds a reason for each
 * failed check.
 */
#include "tools/soak/SoakCounters.h"

#include <QDialog>
#include <QFile>
#include <sys/resource.h>


namespace ordalis::soak {

// Reads the VmRSS line, e.g. "VmRSS:   12345 kB" gives 12345; -1 when the file cannot be opened,
// the line is missing or the number does not parse.
long ResidentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
        if (!line.startsWith("VmRSS:")) continue;
        bool ok = false;
        const long kib = line.mid(6).trimmed().split(' ').value(0).toLong(&ok);
        return ok ? kib : -1;
    }
    return -1;
}

// User plus system CPU time of this process in seconds; 0 when getrusage fails.
double CpuSeconds() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Only levels 0 to 2 are counted, a prefix with "Send" as sent, else one with "Recv" as answered;
// every frame is passed on to next_ whatever its level.
void CountingFrameLog::LogFrame(const std::string& prefix, const std::string& label, const uint8_t* bytes,
                                size_t count, uint8_t level) {
    if (level < 3) {
        if (prefix.find("Send") != std::string::npos) ++sent[level];
        else if (prefix.find("Recv") != std::string::npos) ++answered[level];
    }
    if (next_) next_->LogFrame(prefix, label, bytes, count, level);
}

// More answers than sends gives 0, not a wrapped-around value.
uint64_t CountingFrameLog::Unanswered() const {
    uint64_t s = 0, a = 0;
    for (int i = 0; i < 3; ++i) s += sent[i], a += answered[i];
    return s > a ? s - a : 0;
}

// Failure dialogs are counted, any other dialog is recorded as "[dialog name]"; each one returns
// Rejected at once.
int RecordingPrompt::ExecModal(QDialog& dialog) {
    if (&dialog == failureDialog) ++failures;
    else messages << QStringLiteral("[dialog %1]").arg(dialog.objectName());
    return QDialog::Rejected;
}

QString FormatLine(const Sample& s) {
    // Rounds to whole seconds: 125.6 s gives 126, shown as "  2:06".
    const int total = static_cast<int>(s.seconds + 0.5);
    return QStringLiteral("%1:%2  rss %3 MiB  cpu %4 s  captures %5  poll answers %6  unanswered %7  failure dialogs %8")
        .arg(total / 60, 3)
        .arg(total % 60, 2, 10, QLatin1Char('0'))
        .arg(double(s.rssKiB) / 1024.0, 6, 'f', 1)
        .arg(s.cpuSeconds, 7, 'f', 1)
        .arg(s.captures, 6)
        .arg(s.polls, 7)
        .arg(s.unanswered, 5)
        .arg(s.dialogs);
}

QStringList UnexpectedMessages(const QStringList& messages) {
    QStringList out;
    // The TForm10 dialog is expected and dropped; everything else counts.
    for (const QString& m : messages)
        if (m != QLatin1String("[dialog TForm10]")) out << m;
    return out;
}

Verdict Judge(const std::vector<Sample>& samples, int failures, const QStringList& unexpected, const Limits& limits) {
    Verdict v;
    if (failures > 0) v.reasons << QStringLiteral("%1 failure dialog(s)").arg(failures);
    if (!unexpected.isEmpty())
        v.reasons << QStringLiteral("%1 unexpected message(s): %2").arg(unexpected.size()).arg(unexpected.first());
    if (samples.empty()) {
        v.reasons << QStringLiteral("no sample taken");
    } else {
        const Sample& last = samples.back();
        for (const Sample& s : samples) {
            // The baseline is the first sample at or after baselineSeconds, with a 1e-6 tolerance.
            if (s.seconds + 1e-6 < limits.baselineSeconds) continue;
            v.baselineKiB = s.rssKiB;
            v.baselineSeconds = s.seconds;
            break;
        }
        if (v.baselineKiB >= 0 && last.rssKiB >= 0) {
            const long growth = last.rssKiB - v.baselineKiB;
            const double span = last.seconds - v.baselineSeconds;
            // E.g. 512 KiB of growth over 1800 s is 1024 KiB per hour.
            if (span > 0) v.growthKiBPerHour = double(growth) * 3600.0 / span;
            if (growth > limits.maxGrowthKiB)
                v.reasons << QStringLiteral("RSS grew by %1 KiB after %2 s (bound %3 KiB)")
                                 .arg(growth)
                                 .arg(v.baselineSeconds, 0, 'f', 0)
                                 .arg(limits.maxGrowthKiB);
        }
        // With a single sample, its poll count is compared against zero.
        const uint64_t before = samples.size() >= 2 ? samples[samples.size() - 2].polls : 0;
        if (last.polls <= before) v.reasons << QStringLiteral("no poll answered in the last interval");
        if (last.captures == 0) v.reasons << QStringLiteral("no capture completed");
    }
    v.ok = v.reasons.isEmpty();
    return v;
}

}  // namespace ordalis::soak
