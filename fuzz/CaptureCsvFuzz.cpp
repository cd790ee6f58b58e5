// The capture CSV reader (a reference capture loaded into the oscilloscope) on any text.
// Besides what the sanitizers see, it checks that a text it accepts holds consistent
// columns (every enabled channel as many values as there are times, the sample count
// matching) and that writing the capture again reads back with the same shape.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "core/CaptureExport.h"

using namespace ordalis;

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "capture csv fuzz: %s\n", what);
    std::abort();
}

void CheckShape(const CaptureResult& c) {
    Check(c.Times.size() == c.SampleCount, "times and sample count differ");
    for (size_t ch = 0; ch < TraceChannels; ++ch)
        Check(c.Values[ch].empty() || c.Values[ch].size() == c.Times.size(), "a channel's column is cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CaptureResult capture;
    CaptureOrigin origin;
    int badLine = -1;
    if (!ReadCaptureCsv(text, capture, origin, &badLine)) {
        Check(badLine >= 0, "a refused text names no line");
        return 0;
    }
    CheckShape(capture);
    static const TraceInfoTable info;
    CaptureResult again;
    CaptureOrigin againOrigin;
    Check(ReadCaptureCsv(CaptureCsv(capture, origin, info), again, againOrigin), "a written capture does not read back");
    CheckShape(again);
    Check(again.SampleCount == capture.SampleCount && again.Codes == capture.Codes, "the shape changed");
    return 0;
}
