// The parameter-file (.esp) loader and its checks on a file of any bytes and any length.
// Besides what the sanitizers see, it checks:
// - a file loads exactly when it is 32 bytes long, and then gives those bytes;
// - the format check fails exactly when the checksum byte differs from the sum, and the
//   model check passes only for the file's own model code;
// - a file that passes saves back through SaveBinFile byte for byte, and copying it into
//   a mirror and building a file from that mirror gives the same bytes again.
// A 32-byte input whose checksum does not match is also tried with the checksum made
// right, so every such input reaches the round trip.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ParameterFile.h"

using namespace ordalis;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "esp fuzz: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

QByteArray Bytes(const ParameterFileImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), kParameterFileSize);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) Fail("saved file cannot be read");
    return f.readAll();
}

void WriteAll(const QString& path, const char* data, qsizetype size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data, size) != size) Fail("cannot write the input file");
}

// A file that passes its checks: saved and read back, and through a mirror.
void RoundTrip(const ParameterFileImage& image, const QString& out) {
    const uint16_t model = FileWord(image, 2);
    Check(CheckParameterFile(image, model) == FileCheck::Ok, "a file with a matching checksum and model fails");
    for (uint16_t other : {uint16_t(model ^ 1), uint16_t(model + 0x100), uint16_t(~model)})
        Check(CheckParameterFile(image, other) == FileCheck::ModelMismatch, "a file passes for another model");

    QString error;
    Check(SaveBinFile(out, image, &error), "saving a loaded file failed");
    Check(ReadAll(out) == Bytes(image), "the saved file differs from the file loaded");
    ParameterFileImage again{};
    Check(LoadBinFileToServoPra(out, again) && again == image, "the saved file does not load back");

    ParameterMirror mirror;
    mirror.SetU16(pid::ModelCode, model);
    ApplyParameterFile(image, mirror);
    Check(BuildParameterFile(mirror, image[0]) == image, "file -> mirror -> file changed the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where there is such a folder: saving syncs the file to disk.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/ordalis-fuzz-XXXXXX")
                                                                               : QDir::tempPath() + QStringLiteral("/ordalis-fuzz-XXXXXX"));
    const QString in = dir.filePath(QStringLiteral("in.esp"));
    const QString out = dir.filePath(QStringLiteral("out.esp"));

    WriteAll(in, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ParameterFileImage image;
    image.fill(0xA5);  // whatever the loader leaves alone must not matter
    const bool loaded = LoadBinFileToServoPra(in, image);
    Check(loaded == (size == kParameterFileSize), "a file loads although it is not 32 bytes, or the other way");
    if (!loaded) return 0;
    Check(std::memcmp(image.data(), data, size) == 0, "the loaded image differs from the file");

    const bool sumMatches = FileChecksum(image) == image[1];
    for (uint16_t model : {FileWord(image, 2), uint16_t(FileWord(image, 2) ^ 0x8000)}) {
        const FileCheck check = CheckParameterFile(image, model);
        Check((check == FileCheck::FormatError) == !sumMatches, "the format check does not follow the checksum");
    }
    if (!sumMatches) image[1] = FileChecksum(image);
    RoundTrip(image, out);
    return 0;
}
