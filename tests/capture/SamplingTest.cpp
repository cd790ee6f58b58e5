// The sampling arithmetic of the trace recorder and the wait for a recording.
#include <gtest/gtest.h>

#include "core/CaptureExport.h"
#include "core/CaptureSequence.h"

namespace ordalis {
namespace {

TEST(ComputeSampling, WorkedExamples) {
    struct Case {
        uint32_t t;
        uint16_t max;
        uint32_t res;
        uint16_t period;
        uint64_t intervalNs;
        uint16_t n;
    } cases[] = {
        {25000, 1000, 50000, 1, 50000, 500},
        {5000000, 1000, 50000, 100, 5000000, 1000},
        {500000, 1000, 50000, 10, 500000, 1000},
        {125000, 250, 50000, 10, 500000, 250},  // six 32-bit channels
        {50000, 1000, 62500, 1, 62500, 800},    // used to be 62 us and 806 samples
        {25000, 20000, 1500, 1, 1500, 16666},   // used to be 1 us and 20000 samples (30 ms)
    };
    for (const Case& c : cases) {
        const Sampling s = ComputeSampling(c.t, c.max, c.res, {});
        EXPECT_EQ(s.SampPeriod, c.period) << c.t << " us";
        EXPECT_EQ(s.SampleIntervalNs, c.intervalNs) << c.t << " us";
        EXPECT_EQ(s.SampleCount, c.n) << c.t << " us";
    }
}

// Used to divide by zero (interval 0 us) or give N = 0 when the recorder was not known.
TEST(ComputeSampling, UnknownRecorderOrSubMicrosecondIntervalNeverDividesByZero) {
    const Sampling before{7, 50000, 500};
    const Sampling noCapacity = ComputeSampling(25000, 0, 50000, before);
    EXPECT_EQ(noCapacity.SampPeriod, 1);
    EXPECT_EQ(noCapacity.SampleIntervalNs, 50000u);
    EXPECT_EQ(noCapacity.SampleCount, 500);
    const Sampling noResolution = ComputeSampling(25000, 1000, 0, before);
    EXPECT_EQ(noResolution.SampPeriod, 1);
    EXPECT_EQ(noResolution.SampleCount, 500);

    // 500 ns resolution: one sample every 0.5 us, bounded by the capacity.
    const Sampling fast = ComputeSampling(25000, 60000, 500, {});
    EXPECT_EQ(fast.SampleIntervalNs, 500u);
    EXPECT_EQ(fast.SampPeriod, 1);
    EXPECT_EQ(fast.SampleCount, 50000);
    // N never drops to 0 by being kept to 16 bits, and never exceeds the capacity.
    const Sampling huge = ComputeSampling(5000000, 65535, 1000, {});
    EXPECT_GE(huge.SampleCount, 1);
    EXPECT_LE(huge.SampleCount, 65535);
    EXPECT_EQ(ComputeSampling(1, 1000, 50000, {}).SampleCount, 1);
}

TEST(RecorderWait, RemainingTimeLess200Ms) {
    EXPECT_EQ(RecorderWaitMs(1000, 0, 50000, 10), 300);   // 500 ms left
    EXPECT_EQ(RecorderWaitMs(1000, 600, 50000, 10), 0);   // 200 ms left: no wait
    EXPECT_EQ(RecorderWaitMs(1000, 590, 50000, 10), 5);   // 205 ms left
    EXPECT_EQ(RecorderWaitMs(1000, 1200, 50000, 10), 0);  // more recorded than the capacity
}

}  // namespace
}  // namespace ordalis

namespace ordalis {
namespace {

// The CSV header used to say an interval of 0 s when the recorder sampled faster than 1 us.
TEST(CaptureCsvHeader, SampleIntervalBelowOneMicrosecondIsTheTimeColumnsSpacing) {
    CaptureResult r;
    r.TraceTimeUs = 250;
    r.SampleCount = 1000;
    r.SampleIntervalNs = 250;
    for (int i = 0; i < r.SampleCount; ++i) r.Times.push_back(i * 250e-6 / 1000);
    const QString csv = CaptureCsv(r, CaptureOrigin{}, TraceInfoTable{});
    EXPECT_TRUE(csv.contains(QStringLiteral("# Sample interval (s),2.5e-07\n"))) << csv.left(200).toStdString();
}

// English column titles used to read "1  (V)" for the codes the English selection lists
// leave out.
TEST(CaptureCsvHeader, EnglishTitlesNameEveryChannel) {
    CaptureResult r;
    r.SampleCount = 1;
    r.Times = {0.0};
    r.Codes = {17, 20, 25, 1, 0, 0};
    for (int k = 0; k < 4; ++k) r.Values[k] = {1.0};
    CaptureOrigin english;
    english.Language = 1;
    const QString csv = CaptureCsv(r, english, TraceInfoTable{});
    EXPECT_TRUE(csv.contains(QStringLiteral(
        "Time (s),1 Voltage VA (V),2 Angle (W),3 Filtered correction angle (W1),4 Commanded Current (A)\n")))
        << csv.toStdString();
}

}  // namespace
}  // namespace ordalis
