#pragma once
// The files the reliability tests tear: for each kind, the two contents a writer
// alternates between, saved through the program's own code.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

#include "core/CaptureExport.h"
#include "core/ParameterFile.h"
#include "core/SettingsFile.h"

namespace ordalis::test {

// The foreign lines cfg.ini starts with (long enough that a save takes a while, so kills
// land inside its writes).
inline QByteArray TornBaseFile() {
    QByteArray text = "[ports]\r\nCOM1=/dev/ttyS1\r\n\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "; note " + QByteArray::number(i) + ": kept byte for byte \xE4\xB8\xAD\xE6\x96\x87 \xD6\xD0\xCE\xC4\r\n";
    return text;
}

inline Settings TornSettings(bool second) {
    Settings s;
    s.LanguageIndex = second ? 1 : 0;
    s.LastComMode = second ? 1 : 0;
    s.TryOtherRates = !second;
    for (size_t i = 0; i < LinkRecord::kSize; ++i)
        s.linkRecord.bytes[i] = static_cast<uint8_t>(second ? 255 - i : i * 7);
    return s;
}

// Two parameter files that differ in every byte but the model code.
inline ParameterFileImage TornParameterFile(bool second) {
    ParameterFileImage image{};
    for (int i = 0; i < kParameterFileSize; ++i) image[i] = static_cast<uint8_t>(second ? 200 - 3 * i : 11 + 5 * i);
    image[2] = 0x40;
    image[3] = 0x01;
    image[1] = FileChecksum(image);
    return image;
}

// Two short captures (small enough to sit in the file's write buffer until it is flushed)
// that differ in every value.
inline CaptureResult TornCapture(bool second) {
    CaptureResult r;
    r.TraceTimeUs = 25000;
    r.SampleIntervalNs = 250000;
    r.SampleCount = 100;
    r.Codes[0] = 12;
    r.Codes[1] = 1;
    r.Factors[0] = r.Factors[1] = 0.01;
    for (int i = 0; i < r.SampleCount; ++i) {
        r.Times.push_back(i * 0.00025);
        r.Values[0].push_back(second ? 24.5 - i * 0.01 : 23.0 + i * 0.01);
        r.Values[1].push_back(second ? -i * 0.02 : i * 0.03);
    }
    return r;
}

// Saves the first or the second content of a kind ("cfg", "esp", "csv") to path; false with the reason
// in *error when the program's code reports a failure, or for an unknown kind.
inline bool SaveTorn(const std::string& kind, const QString& path, bool second, QString* error) {
    if (kind == "cfg") return SaveSettings(path, TornSettings(second), error);
    if (kind == "esp") return SaveBinFile(path, TornParameterFile(second), error);
    if (kind == "csv") {
        const CaptureOrigin origin{QDateTime(QDate(2026, 12, 12), QTime(12, 0)), QStringLiteral("LQ340"), 1, 1};
        return WriteCaptureCsv(path, TornCapture(second), origin, TraceInfoTable{}, error);
    }
    if (error) *error = QStringLiteral("unknown kind");
    return false;
}

// What a file of the kind holds before the first save.
inline QByteArray TornStart(const std::string& kind) { return kind == "cfg" ? TornBaseFile() : QByteArray(); }

}  // namespace ordalis::test
