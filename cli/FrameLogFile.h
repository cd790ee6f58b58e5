#pragma once
// --log FILE: every frame the tool sends or receives, one line each in the communication
// log's format with what it means after " ; " (command, parameter, value), written as it
// happens so a run that is killed still leaves its trace.
#include <QFile>
#include <QString>

#include "link/FrameLog.h"

namespace ordalis::cli {

class FrameLogFile : public FrameLog {
public:
    // Creates or empties the file; false with *error when it cannot be written.
    bool Open(const QString& path, QString* error);
    void LogFrame(const std::string& prefix, const std::string& label, const uint8_t* bytes, size_t count,
                  uint8_t level) override;

private:
    QFile file_;
    QString lastRequest_;  // what an answer line is read against
};

}  // namespace ordalis::cli
