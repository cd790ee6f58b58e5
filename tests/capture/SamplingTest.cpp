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

// ordalis-cli's capture used to give up after a fixed 60 s, whatever the recorder held and
// the line's rate: a large recorder at 9600 baud needs far longer, a short capture at
// 115200 far less.
TEST(CaptureDeadline, CoversTheRecordingAndTheTransferAtTheLineRate) {
    using std::chrono::milliseconds;
    struct Case {
        uint32_t t;
        uint16_t max;
        uint32_t res;
        uint16_t setSize;
        int32_t baud;
    } cases[] = {
        {25000, 1000, 50000, 4, 115200},    // the usual capture: 500 sets
        {5000000, 1000, 50000, 4, 115200},  // 5 s of recording
        {5000000, 65535, 50000, 16, 9600},  // 50000 sets of six channels: a quarter hour on the line
        {25000, 20000, 1500, 2, 9600},      // 16666 sets of one channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        const Sampling s = ComputeSampling(c.t, c.max, c.res, {});
        // No less than the recorder's whole capacity plus the samples' bytes at 10 bits each.
        const double recordingMs = double(c.max) * double(s.SampleIntervalNs) / 1e6;
        const double wireMs = double(s.SampleCount) * c.setSize * 10 * 1000 / c.baud;
        const milliseconds deadline = CaptureDeadline(s, c.max, c.res, c.setSize, c.baud);
        EXPECT_GE(deadline.count(), recordingMs + wireMs);
        EXPECT_LE(deadline.count(), 3 * (recordingMs + wireMs) + 10000);
    }
    const Sampling usual = ComputeSampling(25000, 1000, 50000, {});
    EXPECT_LT(CaptureDeadline(usual, 1000, 50000, 4, 115200), CaptureDeadline(usual, 1000, 50000, 4, 9600));
    EXPECT_LT(CaptureDeadline(usual, 1000, 50000, 4, 115200), CaptureDeadline(usual, 1000, 50000, 16, 115200));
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
