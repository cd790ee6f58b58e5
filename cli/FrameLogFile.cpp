/*
 * Writes each logged frame as one line of the communication log's format, followed by its meaning
 * when one is found; frames are dropped until Open succeeds.
 */
#include "cli/FrameLogFile.h"

#include "core/CommLog.h"
#include "core/CommLogExport.h"

namespace ordalis::cli {

bool FrameLogFile::Open(const QString& path, QString* error) {
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write the log file %1: %2").arg(path, file_.errorString());
        return false;
    }
    return true;
}

void FrameLogFile::LogFrame(const std::string& prefix, const std::string& label, const uint8_t* bytes, size_t count,
                            uint8_t level) {
    if (!file_.isOpen()) return;
    QString line = CommLog::Line(prefix, label, bytes, count, level);
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
    // lastRequest_ carries over between calls, so an answer is described against the request
    // before it.
    const QString meaning = DescribeLogLine(line, &lastRequest_);
    if (!meaning.isEmpty()) line += QStringLiteral(" ; ") + meaning;
    file_.write((line + QStringLiteral("\r\n")).toUtf8());
    file_.flush();
}

}  // namespace ordalis::cli
