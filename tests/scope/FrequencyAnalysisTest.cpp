// The spectrum of the simulator's bus voltage, whose ripple is a 100 Hz sine of 0.2 V
// with noise: the peak lies within one bin of 100 Hz at every sample interval, with the
// sine's amplitude; a sine on a bin reads its amplitude, in dB too; the steady part is
// left out.
#include "scope/FrequencyAnalysis.h"
#include "sim/Waveforms.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace ordalis::scope {
namespace {

constexpr int kBusVoltage = 12;  // variable code; the drive sends hundredths of a volt

// Deterministic noise in [-0.1, 0.1].
double Noise(int i) {
    uint32_t x = uint32_t(i) * 2654435761u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return 0.2 * (double(x) / 4294967295.0 - 0.5);
}

std::vector<double> BusVoltage(int n, double interval) {
    sim::MotionSnapshot m;
    m.Seed = 7;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = 0.01 * double(sim::TraceSample(kBusVoltage, i * interval, m, uint32_t(i)));
    return v;
}

TEST(Spectrum, SimulatorsRipplePeaksAtItsFrequencyForEachSampleInterval) {
    // The recorder's intervals for trace times of 25 ms, 125 ms and 250 ms (1000 samples).
    const struct {
        double interval;
        int samples;
    } cases[] = {{50e-6, 500}, {150e-6, 833}, {250e-6, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const Spectrum s = AmplitudeSpectrum(BusVoltage(c.samples, c.interval), c.interval, SpectrumScale::Linear);
        const double bin = 1 / (c.samples * c.interval);
        ASSERT_EQ(s.Frequencies.size(), size_t(c.samples / 2 + 1));
        EXPECT_DOUBLE_EQ(s.Frequencies[1], bin);
        EXPECT_NEAR(s.PeakFrequency(), 100.0, bin);
        // Between two bins the window shows at least 0.64 of the amplitude.
        EXPECT_GT(s.PeakAmplitude(), 0.2 * 0.6);
        EXPECT_LT(s.PeakAmplitude(), 0.2 * 1.1);
        EXPECT_LT(s.Amplitudes[0], 0.05) << "the steady bus voltage is left out";
    }
}

TEST(Spectrum, SineOnABinReadsItsAmplitudeLinearAndInDecibels) {
    const int n = 1000;
    const double interval = 1e-3;  // 1 Hz bins
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[size_t(i)] = 5 + 2 * std::sin(2 * M_PI * 50 * i * interval);
    const Spectrum lin = AmplitudeSpectrum(v, interval, SpectrumScale::Linear);
    EXPECT_EQ(lin.PeakBin, 50);
    // The fitted line takes a hair of the sine with it.
    EXPECT_NEAR(lin.PeakAmplitude(), 2.0, 1e-6);
    EXPECT_NEAR(lin.Amplitudes[0], 0.0, 1e-4) << "the steady part is left out";
    EXPECT_DOUBLE_EQ(lin.Frequencies.back(), 500.0);
    const Spectrum db = AmplitudeSpectrum(v, interval, SpectrumScale::Decibel);
    EXPECT_EQ(db.PeakBin, 50);
    EXPECT_NEAR(db.PeakAmplitude(), 20 * std::log10(2.0), 1e-5);
    EXPECT_TRUE(AmplitudeSpectrum({1.0}, interval, SpectrumScale::Linear).Frequencies.empty());
}

TEST(Spectrum, RippleInTheBinsNextToALargeSteadyPartIsThePeak) {
    // Used to find no peak at bin 2: the steady part spread into bin 1 stood higher.
    const int n = 500;
    const double interval = 50e-6;  // 40 Hz bins; 90 Hz is bin 2.25
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[size_t(i)] = 24 + 0.2 * std::sin(2 * M_PI * 90 * i * interval);
    const Spectrum s = AmplitudeSpectrum(v, interval, SpectrumScale::Linear);
    EXPECT_NEAR(s.PeakFrequency(), 90.0, 40.0);
    EXPECT_GT(s.PeakAmplitude(), 0.2 * 0.6);
}

// The plan used to be made anew for every spectrum, on every redraw.
TEST(Spectrum, PlanIsMadeOncePerLength) {
    const std::size_t before = KeptSpectrumPlans();
    for (int n : {777, 777, 778, 777}) {
        std::vector<double> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = std::sin(0.3 * i);
        EXPECT_FALSE(AmplitudeSpectrum(v, 1e-3, SpectrumScale::Linear).Frequencies.empty());
    }
    EXPECT_EQ(KeptSpectrumPlans(), before + 2);
}

// Used to report the leakage of a slow trend as a peak at bin 2, and a "peak" in the
// rounding noise of a flat or all-zero channel.
TEST(Spectrum, PeakOnlyWhereOneStandsClearlyAboveTheRest) {
    const int n = 1000;
    constexpr double interval = 1e-3;  // 1 Hz bins
    const struct {
        const char* name;
        std::function<double(int)> value;
        int peakBin;  // -1: no peak
    } cases[] = {
        {"all zero", [](int) { return 0.0; }, -1},
        {"steady 24", [](int) { return 24.0; }, -1},
        {"slow ramp", [](int i) { return 0.01 * i; }, -1},
        {"slow ramp with a slight bow", [](int i) { return 0.01 * i + 1e-6 * i * i; }, -1},
        {"noise", [](int i) { return Noise(i); }, -1},
        {"slow ramp and a sine", [](int i) { return 0.01 * i + 0.5 * std::sin(2 * M_PI * 30 * i * interval); }, 30},
        {"noise and a sine", [](int i) { return Noise(i) + 0.5 * std::sin(2 * M_PI * 120 * i * interval); }, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[size_t(i)] = c.value(i);
        EXPECT_EQ(AmplitudeSpectrum(v, interval, SpectrumScale::Linear).PeakBin, c.peakBin);
        EXPECT_EQ(AmplitudeSpectrum(v, interval, SpectrumScale::Decibel).PeakBin, c.peakBin);
    }
}

}  // namespace
}  // namespace ordalis::scope
