// The spectrum view of a capture: value axes from zero, the steady part and a slow trend
// left out, the peak read-out, and the cursors across a change of view.
#include <QPushButton>
#include <cmath>

#include "scope/ScopePicture.h"
#include "scope/ScopeViews.h"
#include "tests/scopewindow/ScopeWindowFixture.h"

namespace ordalis::test {
namespace {

constexpr int kBusVoltage = 12;  // hundredths of a volt

class ScopeSpectrumTest : public ScopeWindowTest {
protected:
    // 500 samples 50 us apart (40 Hz bins): channel 1 a current of 2 A with a 0.5 A sine,
    // channel 2 the bus voltage of 24 V with a 0.2 V sine, both at 400 Hz (bin 10).
    void SetUp() override {
        Show(1);
        drive.trace.TraceVariable[1] = kBusVoltage;
        window->Capture().SetSingle(true);
        sample = [](int k, int i) {
            const double s = std::sin(2 * M_PI * 400 * i * 50e-6);
            return int32_t(std::lround(k == 0 ? 200 + 50 * s : 2400 + 20 * s));
        };
    }
    const scope::Oscope& Plot() const { return *window->Picture().Plot(); }
    void ShowSpectrum() { Find<QPushButton>("SpectrumButton")->click(); }
};

// Used to spread the extra ticks of the axis with fewer below zero, and the steady
// 24 V at 0 Hz set the voltage axis's range.
TEST_F(ScopeSpectrumTest, LinearSpectrumAxesStartAtZeroAndTheSteadyPartSetsNoRange) {
    Capture();
    ShowSpectrum();
    ASSERT_EQ(Plot().YAxes.size(), 2);
    const double dc[] = {2.0, 24.0};
    for (int k : {0, 1}) {
        SCOPED_TRACE(k);
        const scope::Axis& axis = *Plot().Traces[k].Axis;
        EXPECT_EQ(axis.FirstTick, 0.0);
        EXPECT_LT(axis.FirstTick + (axis.TickCount - 1) * axis.TickStep, dc[k]) << "top tick";
    }
    EXPECT_LT(std::abs(Plot().Traces[1].Values[0]), 0.01) << "0 Hz of the bus voltage";
}

}  // namespace
}  // namespace ordalis::test
