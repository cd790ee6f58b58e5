// The capture's time base: a recorder period that is no whole number of microseconds
// (62.5 us of an HV120, 1.5 us) still puts every sample at i x period. The samples are the
// simulator's commanded current with its speed generator on, a sine of known frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CaptureSequence.h"
#include "sim/Waveforms.h"
#include "tests/capture/FakeDrive.h"

namespace ordalis {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCommandedCurrent = 1;

// One single capture of the commanded current; the fake answers every sample request with
// the simulator's samples at drive time i x SampPeriod x resolution.
CaptureResult CaptureSine(uint32_t resolutionNs, uint16_t maxSamples, uint32_t traceTimeUs,
                          const sim::MotionSnapshot& motion) {
    test::FakeCapture drive;
    CaptureSequence capture{drive};
    CaptureResult result;
    capture.OnPicture = [&](const CaptureResult& r) { result = r; };
    std::fill(std::begin(drive.trace.TraceVariable), std::end(drive.trace.TraceVariable), int16_t{0});
    drive.trace.TraceVariable[0] = kCommandedCurrent;
    drive.trace.SampleResolution = resolutionNs;
    drive.trace.MaxSamples = maxSamples;
    capture.SelectTraceTime(traceTimeUs);
    capture.MaxSamplesDone(Answered);
    capture.SetSingle(true);
    EXPECT_EQ(capture.Start(), StartResult::Started);
    capture.TraceStartDone(Answered);
    drive.trace.TraceStatus = TraceStatusComplete;
    capture.TraceStatusCheck1(Answered);
    const double periodSeconds = double(drive.trace.SampPeriod) * resolutionNs / 1e9;
    while (capture.Phase() == CapturePhase::Transferring) {
        const uint32_t first = drive.trace.SamplesData & 0xFFFF, count = drive.trace.SamplesData >> 16;
        std::vector<uint8_t> answer;
        for (uint32_t i = first; i < count && answer.size() + 2 <= 255; ++i)
            sim::AppendTraceSample(answer, kCommandedCurrent, i * periodSeconds, motion, i);
        capture.SamplesDataDone(Answered, answer.data(), static_cast<uint8_t>(answer.size()));
    }
    return result;
}

TEST(CaptureTimeBase, SineOfKnownFrequencyLandsAtItsTimeForFractionalMicrosecondPeriods) {
    struct Case {
        uint32_t resolutionNs;
        uint16_t maxSamples;
        double hz;            // sine frequency: pole pairs x rpm / 60
        uint16_t samples;     // 25 ms of samples
    } cases[] = {
        {62500, 1000, 400, 400},    // HV120: used to be 403 samples at "62 us", the last at 24.94 ms
        {1500, 20000, 2000, 16666}, // used to be 20000 samples (30 ms) drawn over 25 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolutionNs);
        sim::MotionSnapshot motion;
        motion.GeneratorOn = true;
        motion.PolePairs = 4;
        motion.GeneratorRpm = c.hz * 60 / motion.PolePairs;
        motion.CurrentAmps = 2;
        const CaptureResult r = CaptureSine(c.resolutionNs, c.maxSamples, 25000, motion);
        EXPECT_EQ(r.SampleCount, c.samples);
        ASSERT_EQ(r.Values[0].size(), r.Times.size());
        ASSERT_FALSE(r.Times.empty());
        EXPECT_NEAR(r.Times.back(), (c.samples - 1) * c.resolutionNs / 1e9, 1e-12);
        // Each value is the sine at its row's time (0.01 A steps of the drive).
        int off = 0;
        for (size_t i = 0; i < r.Times.size(); ++i)
            if (std::abs(r.Values[0][i] - 2.0 * std::sin(2 * kPi * c.hz * r.Times[i])) > 0.011) ++off;
        EXPECT_EQ(off, 0) << "samples away from the sine at their time";
    }
}

}  // namespace
}  // namespace ordalis
