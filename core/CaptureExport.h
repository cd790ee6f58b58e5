#pragma once
// A capture as CSV: a header block (the capture's date and time, the drive it came from,
// trace time, sample interval, and per channel its variable, unit, code and factor, each
// line starting with '#'), a column-title row, then one row per sample: the time in
// seconds and each enabled channel's value in its physical unit. UTF-8, comma-separated,
// '.' as decimal point. ReadCaptureCsv reads such a file back.
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "core/CaptureSequence.h"
#include "core/WholeFile.h"

namespace ordalis {

struct CaptureOrigin {
    QDateTime When;       // when the capture's samples were all in
    QString Model;        // the drive's model name
    uint8_t Address = 0;  // its slave address
    uint8_t Language = 0; // of the variable names and units
};

QString CaptureCsv(const CaptureResult& capture, const CaptureOrigin& origin, const TraceInfoTable& info);
// Writes the CSV atomically; false (the old file untouched) when it cannot, with the
// reason in *error (when given).
bool WriteCaptureCsv(const QString& path, const CaptureResult& capture, const CaptureOrigin& origin,
                     const TraceInfoTable& info, FileWriteError* error);
bool WriteCaptureCsv(const QString& path, const CaptureResult& capture, const CaptureOrigin& origin,
                     const TraceInfoTable& info, QString* error = nullptr);

// The largest CSV a capture can make (65535 samples of six channels with room to spare);
// a larger file is not read.
constexpr qint64 kMaxCaptureCsvBytes = 16 << 20;

// The capture and its origin from a CSV this program wrote (physical values, as written):
// codes of known trace variables, times strictly increasing, 2 to 65535 samples. False
// when the text is none: *badLine (when given) is the 1-based line at fault, 0 when a
// header line is missing.
bool ReadCaptureCsv(const QString& text, CaptureResult& capture, CaptureOrigin& origin, int* badLine = nullptr);

}  // namespace ordalis
