// The configuration file reader on any bytes. Besides what the sanitizers see, it checks
// that a file it accepts writes back to text that reads to the same configuration (model,
// address, time, every id and raw value in order), and that this text is stable.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "core/ConfigurationFile.h"

using namespace ordalis;

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "configuration fuzz: %s\n", what);
    std::abort();
}

bool SameValues(const std::vector<ConfigurationValue>& a, const std::vector<ConfigurationValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].raw != b[i].raw) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Configuration c;
    QString error;
    if (!ReadConfiguration(bytes, &c, &error)) {
        Check(!error.isEmpty(), "a refused file without a message");
        return 0;
    }
    const QByteArray text = WriteConfiguration(c);
    Configuration again;
    Check(ReadConfiguration(text, &again, &error), "a written configuration does not read back");
    Check(again.model == c.model && again.address == c.address, "model or address changed");
    Check(again.readAt == c.readAt.toUTC() || (!again.readAt.isValid() && !c.readAt.isValid()) ||
              again.readAt.toSecsSinceEpoch() == c.readAt.toSecsSinceEpoch(),
          "the time changed");
    Check(SameValues(again.parameters, c.parameters) && SameValues(again.information, c.information), "values changed");
    Check(WriteConfiguration(again) == text, "writing is not stable");
    return 0;
}
