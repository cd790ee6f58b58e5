#pragma once
// Writes a whole file through a temporary file and a rename (QSaveFile): an existing file
// is either replaced completely or left as it was, never half-written.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace ordalis {

// The common causes of a failed save, which the user is told in the language; the
// system's own text (in English) follows.
enum class FileFault : uint8_t {
    Other,
    NoPermission,  // the folder or the file may not be written, or a read-only file system
    DiskFull,      // no space left, or the user's quota used up
    NoFolder,      // the folder does not exist (or is a file)
};

struct FileWriteError {
    FileFault fault = FileFault::Other;
    QString system;  // "No space left on device"
};

// False on any failure, with the cause in *error (when given).
bool WriteWholeFile(const QString& path, const QByteArray& bytes, FileWriteError* error);
// The same with the system's text alone in *error.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// "磁盘空间不足（No space left on device）", "the disk is full (No space left on device)":
// the cause in the language, then the system's text; the system's text alone for others.
QString FileErrorText(uint8_t languageIndex, const FileWriteError& error);

}  // namespace ordalis
