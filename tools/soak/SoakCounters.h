#pragma once
// What a soak run counts: frames on the wire by queue, completed and aborted captures,
// prompts (failure dialogs apart), and the process's memory and CPU time; plus the
// per-interval line and the end verdict built from them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

#include "core/UiPrompt.h"
#include "link/FrameLog.h"

namespace ordalis::soak {

// Resident set size of this process in KiB (VmRSS in /proc/self/status), -1 when unknown.
long ResidentKiB();
// User plus system CPU time of this process, in seconds.
double CpuSeconds();

// Counts the link's frames and hands each one on to the program's own log.
class CountingFrameLog : public FrameLog {
public:
    explicit CountingFrameLog(FrameLog* next) : next_(next) {}
    void LogFrame(const std::string& prefix, const std::string& label, const uint8_t* bytes, size_t count,
                  uint8_t level) override;

    uint64_t sent[3] = {};
    uint64_t answered[3] = {};
    // Requests that got no answer (time-outs, and answers too damaged to be read).
    uint64_t Unanswered() const;

private:
    FrameLog* next_;
};

// Records every prompt instead of blocking on it; the failure dialog is told apart.
class RecordingPrompt : public UiPrompt {
public:
    const QDialog* failureDialog = nullptr;
    int failures = 0;
    QStringList messages;  // texts and the names of other modal dialogs, in order

    void ShowText(const QString& text) override { messages << text; }
    int ExecModal(QDialog& dialog) override;
};

struct Sample {
    double seconds = 0;
    long rssKiB = 0;
    double cpuSeconds = 0;
    uint64_t captures = 0;
    uint64_t polls = 0;
    uint64_t unanswered = 0;
    int dialogs = 0;
};

struct Limits {
    double baselineSeconds = 300;  // RSS growth is measured from the first sample at or after this
    // A leak, not the allocator settling: the program holds about 47 MiB and an hour's run
    // grew by a fraction of one.
    long maxGrowthKiB = 8 * 1024;
};

// Recorded messages a soak run does not expect: all but the read-back's progress window,
// which every connection shows.
QStringList UnexpectedMessages(const QStringList& messages);

struct Verdict {
    bool ok = true;
    QStringList reasons;
    long baselineKiB = -1;
    double baselineSeconds = 0;
    double growthKiBPerHour = 0;
};

// The one-line figure of a sample, e.g. "  5:00 rss 48.2 MiB cpu 61.3 s ...".
QString FormatLine(const Sample& s);
// Failure dialogs, any unexpected message (a refused write, an error box), RSS growth
// after the baseline beyond the bound, no poll answered in the last interval, or no
// capture completed at all make a run fail.
Verdict Judge(const std::vector<Sample>& samples, int failures, const QStringList& unexpected, const Limits& limits);

}  // namespace ordalis::soak
