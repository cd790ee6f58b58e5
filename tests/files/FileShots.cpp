// Pictures for a look under a display: the file messages as the program's prompt shows
// them (a load during a write-back, a write-back's refused records, writes and reads
// answered with errors to every re-send, saves that failed), in one language.
// Usage: ordalis_files_shots 0|1 DIR
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cerrno>
#include <system_error>

#include "core/FileTexts.h"
#include "core/WholeFile.h"
#include "core/WriteTexts.h"
#include "link/CommandRecord.h"
#include "model/ParameterMirror.h"

using namespace ordalis;

namespace {
void Box(const QString& text, const QString& dir, const QString& name) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Ordalis"), text, QMessageBox::Ok);
    box.show();
    QApplication::processEvents();
    box.grab().save(QDir(dir).filePath(name));
}

QString System(int error) { return QString::fromStdString(std::generic_category().message(error)); }
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const uint8_t lang = uint8_t(QByteArray(argv[1]).toInt());
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const auto shot = [&](const QString& text, const char* name) {
        Box(text, dir, QStringLiteral("%1-%2.png").arg(QString::fromLatin1(name)).arg(lang));
    };

    shot(FileTexts::kStillWritingBack.Text(lang), "writing-back");
    const QString names = ParameterNumberAndName(lang, pid::PulseMode) + (lang ? ", " : "、") +
                          ParameterNumberAndName(lang, pid::Res1Amplitude);
    shot(FileTexts::kWriteBackFailed.Text(lang).arg(names), "writeback-refused");

    shot(WriteRefusedText(lang, pid::Cp, Failed), "write-error-answers");
    shot(WriteRefusedText(lang, pid::MicroStep, 6), "write-code");
    shot(ReadRefusedText(lang, pid::Ls, 0), "read-error-answers");

    // A real failure for the missing folder; the other causes as the writer names them.
    FileWriteError missing;
    const QString nowhere = QDir(dir).filePath(QStringLiteral("no-such-folder/tuned.esp"));
    WriteWholeFile(nowhere, QByteArray(32, 0), &missing);
    const struct {
        QString path;
        FileWriteError error;
        const char* name;
    } saves[] = {
        {nowhere, missing, "save-no-folder"},
        {QStringLiteral("/media/usb/locked/tuned.esp"), {FileFault::NoPermission, System(EACCES)}, "save-no-permission"},
        {QStringLiteral("/media/usb/tuned.esp"), {FileFault::DiskFull, System(ENOSPC)}, "save-disk-full"},
    };
    for (const auto& s : saves) shot(FileTexts::kFileNotSaved.Text(lang).arg(s.path, FileErrorText(lang, s.error)), s.name);
    return 0;
}
