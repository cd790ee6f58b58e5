// The capture CSV reader on bad texts: each is refused with the line at fault (0: a
// header line missing), and a file this program writes reads back.
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/CaptureExport.h"

namespace ordalis {
namespace {

// Header lines 1..7 (date, drive, trace time, interval, samples, channel titles,
// channel 1), the column titles on line 8, samples from line 9.
QString GoodCsv(int samples = 4) {
    CaptureResult r;
    r.TraceTimeUs = 1000;
    r.SampleIntervalNs = 250000;
    r.SampleCount = uint16_t(samples);
    r.Codes = {12, 0, 0, 0, 0, 0};
    r.Factors[0] = 0.01;
    for (int i = 0; i < samples; ++i) {
        r.Times.push_back(i * 250e-6);
        r.Values[0].push_back(24.0 + i);
    }
    CaptureOrigin o;
    o.Language = 1;
    return CaptureCsv(r, o, TraceInfoTable{});
}

QString WithLine(int line, const QString& text) {
    QStringList lines = GoodCsv().split('\n');
    lines[line - 1] = text;
    return lines.join('\n');
}

// Used to accept times that stand still or go back, and codes beyond the known ones (40000
// wrapped to a negative code); a file of more than 65535 samples was split whole first.
TEST(CaptureCsvRead, BadTextsAreRefusedAtTheLineAtFault) {
    QString tooMany = GoodCsv(2);
    for (int i = 2; i <= 65535; ++i) tooMany += QString::number(i * 250e-6, 'g', 12) + ",24\n";
    const struct {
        const char* name;
        QString text;
        int badLine;
    } cases[] = {
        {"time standing still", WithLine(10, "0,25"), 10},
        {"time going back", WithLine(11, "0.00025,26"), 11},
        {"code beyond the known ones", WithLine(7, "# 1,Bus Voltage,V,27,0.01"), 7},
        {"code that wraps to a negative one", WithLine(7, "# 1,Bus Voltage,V,40000,0.01"), 7},
        {"no channel line", WithLine(7, "# Note,x"), 0},
        {"65536 samples", tooMany, 8 + 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureResult r;
        CaptureOrigin o;
        int bad = -1;
        EXPECT_FALSE(ReadCaptureCsv(c.text, r, o, &bad));
        EXPECT_EQ(bad, c.badLine);
    }
    CaptureResult r;
    CaptureOrigin o;
    ASSERT_TRUE(ReadCaptureCsv(GoodCsv(), r, o));
    EXPECT_EQ(r.Times, (std::vector<double>{0, 250e-6, 500e-6, 750e-6}));
    EXPECT_EQ(r.Codes[0], 12);
}

}  // namespace
}  // namespace ordalis
