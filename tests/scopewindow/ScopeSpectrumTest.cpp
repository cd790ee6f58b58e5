// The spectrum view of a capture: value axes from zero, the steady part and a slow trend
// left out, the peak read-out, and the cursors across a change of view.
#include <QFontMetrics>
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

// Used to cut a six-channel title with its peaks at both ends at the window's first size.
TEST_F(ScopeSpectrumTest, SixPeaksAndTheTitleFitTheWindowInBothLanguages) {
    for (int k = 0; k < 6; ++k) drive.trace.TraceVariable[k] = k + 1;
    sample = [](int k, int i) {
        return int32_t(std::lround(100 * (k + 1) * std::sin(2 * M_PI * 400 * (k + 1) * i * 50e-6)));
    };
    for (uint8_t lang : {0, 1}) {
        SCOPED_TRACE(int(lang));
        drive.language = lang;
        Capture();
        if (!window->Views().SpectrumShown()) ShowSpectrum();
        const scope::Oscope& plot = Plot();
        const int titleWidth = QFontMetrics(QFont()).horizontalAdvance(plot.Title);
        EXPECT_GE(plot.TitleX, 0);
        EXPECT_LE(plot.TitleX + titleWidth, plot.Bitmap.width()) << plot.Title.toStdString();
        EXPECT_EQ(plot.Notes.join("  "), window->Views().PeakText()) << "a peak a line";
        EXPECT_EQ(plot.Notes.size(), 6);
    }
}

// Cursors used to stay on the same sample numbers in the other kind of plot.
TEST_F(ScopeSpectrumTest, SwitchingBetweenTimeAndSpectrumClearsTheCursors) {
    Capture();
    QWidget* image = Find<QWidget>("Image321");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const scope::PlotRect& a = Plot().PlotArea;
        QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(a.left + a.width / 3, a.top + a.height / 2));
        ASSERT_GE(window->Picture().Cursor(0), 0);
        ShowSpectrum();  // on, then off again
        EXPECT_EQ(window->Picture().Cursor(0), -1);
        EXPECT_TRUE(window->Picture().ReadOut().isEmpty());
    }
}

// A flat channel used to report a "peak" in its rounding noise.
TEST_F(ScopeSpectrumTest, FlatChannelSaysNoPeakInBothLanguages) {
    const struct {
        uint8_t lang;
        const char* text;
    } cases[] = {{0, "1: 400 Hz 0.4995 A  2: 无峰值"}, {1, "1: 400 Hz 0.4995 A  2: no peak"}};
    sample = [](int k, int i) {
        return int32_t(k == 0 ? std::lround(200 + 50 * std::sin(2 * M_PI * 400 * i * 50e-6)) : 2400);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        drive.language = c.lang;
        Capture();
        if (!window->Views().SpectrumShown()) ShowSpectrum();
        EXPECT_EQ(window->Views().PeakText(), QString::fromUtf8(c.text));
        EXPECT_EQ(Plot().Notes.join("  "), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace ordalis::test
