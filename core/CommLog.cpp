/*
 * Turns frames into hex text lines, buffers them and passes them to the memo through OnAppend in
 * batches. A batch goes early once the buffer passes kBurstChars, otherwise when Timer2 fires
 * after frames stop. MoveToMemo counts what the memo holds and empties it at a limit that depends
 * on which path flushed.
 */
#include "core/CommLog.h"

#include "link/qt/QtTimers.h"

#include "link/Codec.h"

namespace ordalis {

std::unique_ptr<CommLog> CommLog::WithQtTimer() { return std::make_unique<CommLog>(std::make_unique<QtTimer>()); }


CommLog::CommLog(std::unique_ptr<LinkTimer> timer2) : timer2_(std::move(timer2)) {
    timer2_->OnTimeout = [this] { Timer2Timer(); };
}

QString CommLog::Line(const std::string& prefix, const std::string& label, const uint8_t* bytes, size_t count,
                      uint8_t level) {
    static const char* const kSeparators[3] = {":", ": ", ":  "};
    // Levels 3 and up fall back to level 0's plain ":".
    const char* separator = kSeparators[level < 3 ? level : 0];
    return QString::fromStdString(prefix + label + separator + HexBytes(bytes, count)) + QStringLiteral("\r\n");
}

void CommLog::LogFrame(const std::string& prefix, const std::string& label, const uint8_t* bytes, size_t count,
                       uint8_t level) {
    if (Flag(level)) logBuffer_ += Line(prefix, label, bytes, count, level);
    // Every frame restarts the quiet period, logged or not.
    timer2_->Stop();
    timer2_->Start(kTimer2Ms);
    // A burst reaches the memo while it lasts, not only after it.
    if (logBuffer_.size() > kBurstChars) MoveToMemo(kBurstMemoLimit);
}

void CommLog::Timer2Timer() {
    timer2_->Stop();
    MoveToMemo(kQuietMemoLimit);
}

void CommLog::MoveToMemo(qsizetype memoLimit) {
    if (!logBuffer_.isEmpty()) {
        if (OnAppend) OnAppend(logBuffer_);
        memoLength_ += logBuffer_.size();
        logBuffer_.clear();
    }
    // Checked even when nothing was appended, and only after the append. With the quiet limit,
    // 49,900 counted plus a 200-character batch gives 50,100, so the memo is emptied, that batch
    // included, and counting restarts at 0.
    if (memoLength_ >= memoLimit) {
        if (OnClearMemo) OnClearMemo();
        memoLength_ = 0;
    }
}

void CommLog::Clear() {
    logBuffer_.clear();
    if (OnClearMemo) OnClearMemo();
    memoLength_ = 0;
}

void CommLog::Close() {
    timer2_->Stop();
    flags_ = {};
}

}  // namespace ordalis
