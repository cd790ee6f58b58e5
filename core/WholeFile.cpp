#include "core/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <system_error>

#include "core/TextPair.h"

namespace ordalis {

namespace {

FileFault FaultOf(int reason) {
    switch (reason) {
        case EACCES:
        case EPERM:
        case EROFS: return FileFault::NoPermission;
        case ENOSPC:
        case EDQUOT: return FileFault::DiskFull;
        case ENOENT:
        case ENOTDIR: return FileFault::NoFolder;
        default: return FileFault::Other;
    }
}

// reason: errno right after the call that failed (0 when it set none); system: its text.
void Fail(const QString& path, int reason, const QString& system, FileWriteError* error) {
    if (!error) return;
    error->system = system;
    error->fault = FaultOf(reason);
    if (error->fault != FileFault::Other) return;
    // QSaveFile refuses an existing read-only file itself, without a system call failing.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) error->fault = FileFault::NoFolder;
    else if (info.exists() && !info.isWritable()) error->fault = FileFault::NoPermission;
}

}  // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, FileWriteError* error) {
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(path, errno, file.errorString(), error);
        return false;
    }
    // The bytes sit in QFileDevice's buffer until flushed, and commit() does not see a
    // failed flush (a full disk): it would put the cut-off file in place of the old one.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // A write cut short by a full disk leaves QFileDevice with "Unknown error"; the
        // system's reason tells the user what happened.
        const int reason = errno;
        const QString system =
            reason ? QString::fromStdString(std::generic_category().message(reason)) : file.errorString();
        Fail(path, reason, system, error);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        Fail(path, errno, file.errorString(), error);
        return false;
    }
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    FileWriteError e;
    if (WriteWholeFile(path, bytes, &e)) return true;
    if (error) *error = e.system;
    return false;
}

QString FileErrorText(uint8_t languageIndex, const FileWriteError& error) {
    TextPair cause{"", ""};
    switch (error.fault) {
        case FileFault::NoPermission: cause = {"没有写入权限", "no permission to write there"}; break;
        case FileFault::DiskFull: cause = {"磁盘空间不足", "the disk is full"}; break;
        case FileFault::NoFolder: cause = {"文件夹不存在", "the folder does not exist"}; break;
        case FileFault::Other: return error.system;
    }
    if (languageIndex == 1) return cause.Text(1) + " (" + error.system + ")";
    return cause.Text(0) + "（" + error.system + "）";
}

}  // namespace ordalis
