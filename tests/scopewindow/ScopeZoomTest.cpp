// Zoom and pan of the oscilloscope picture with real mouse, wheel and key events: the
// axis range becomes what was asked, pan moves it, Home and a double click show the
// whole capture again, cursors stay exact in a zoomed view, a new capture keeps the view.
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "scope/ScopePicture.h"
#include "tests/scopewindow/ScopeWindowFixture.h"

namespace ordalis::test {
namespace {

constexpr double kWhole = 0.02495;  // 500 samples 50 us apart

class ScopeZoomTest : public ScopeWindowTest {
protected:
    void SetUp() override {
        Show(1);
        window->Capture().SetSingle(true);
        Capture();
        image = Find<QWidget>("Image321");
    }
    const scope::Oscope& Plot() const { return *window->Picture().Plot(); }
    const scope::Axis& Time() const { return *Plot().XAxisObject; }
    int PixelOf(double t) const { return Plot().PlotArea.left + int(std::lround(Time().ValueToPixel(t))); }
    double TimeAt(int x) const { return (x - Plot().PlotArea.left - Time().Offset) / Time().Scale; }
    // The times at the plot area's first and last columns.
    std::pair<double, double> Shown() const {
        const scope::PlotRect& a = Plot().PlotArea;
        return {TimeAt(a.left), TimeAt(a.left + a.width - 1)};
    }
    int MidRow() const { return Plot().PlotArea.top + Plot().PlotArea.height / 2; }

    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods,
               QPoint at) {
        QMouseEvent e(type, QPointF(at), image->mapToGlobal(QPointF(at)), button, held, mods);
        QApplication::sendEvent(image, &e);
    }
    void Drag(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, button, button, mods, from);
        Mouse(QEvent::MouseMove, Qt::NoButton, button, mods, (from + to) / 2);
        Mouse(QEvent::MouseMove, Qt::NoButton, button, mods, to);
        Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, mods, to);
    }
    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(QPointF(at), image->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(image, &e);
    }
    void Key(int key) { QTest::keyClick(image, Qt::Key(key)); }

    QWidget* image = nullptr;
};

// A step of 1, 2, 2.5 or 5 times a power of ten, every tick inside the range.
void ExpectTicksInside(const scope::Axis& axis) {
    ASSERT_GT(axis.TickCount, 1);
    const double k = std::floor(std::log10(axis.TickStep) + 1e-9);
    const double m = axis.TickStep / std::pow(10.0, k);
    EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 2.5) < 1e-6 ||
                std::fabs(m - 5) < 1e-6)
        << axis.TickStep;
    const double slack = 1e-9 * axis.TickStep;
    EXPECT_GE(axis.FirstTick, axis.Min - slack);
    EXPECT_LE(axis.FirstTick + (axis.TickCount - 1) * axis.TickStep, axis.Max + slack);
}

TEST_F(ScopeZoomTest, WheelKeysAndBoxZoomTheTimeAxisToWhatWasAsked) {
    using Range = std::pair<double, double>;
    // Wheel and keys zoom around a time t by a factor: what was shown, pulled towards t.
    const auto around = [](double t, double f) {
        return [t, f](Range r) { return Range{t + (r.first - t) * f, t + (r.second - t) * f}; };
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<Range(Range shownBefore)> expect;
        double tolerancePixels;
    };
    const int at5ms = PixelOf(0.005), at20ms = PixelOf(0.020);
    const scope::PlotRect& a = Plot().PlotArea;
    const int mid = a.left + a.width / 2;
    const Case cases[] = {
        {"wheel one notch in at 5 ms", [&] { Wheel({at5ms, MidRow()}, 120); }, around(TimeAt(at5ms), 0.8), 1e-6},
        {"wheel two notches in at 20 ms", [&] { Wheel({at20ms, MidRow()}, 240); }, around(TimeAt(at20ms), 0.64),
         1e-6},
        {"+ key around the middle", [&] { Key(Qt::Key_Plus); }, around(TimeAt(mid), 0.8), 1e-6},
        {"right-button box 10 to 15 ms",
         [&] { Drag(Qt::RightButton, Qt::NoModifier, {PixelOf(0.010), MidRow()}, {PixelOf(0.015), MidRow() + 2}); },
         [](Range) { return Range{0.010, 0.015}; }, 1},
        {"Shift + left box 2 to 8 ms",
         [&] { Drag(Qt::LeftButton, Qt::ShiftModifier, {PixelOf(0.008), MidRow()}, {PixelOf(0.002), MidRow() + 1}); },
         [](Range) { return Range{0.002, 0.008}; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Key(Qt::Key_Home);
        const double pixelTime = 1 / Time().Scale;
        const Range want = c.expect(Shown());
        c.act();
        EXPECT_NEAR(Time().Min, want.first, c.tolerancePixels * pixelTime);
        EXPECT_NEAR(Time().Max, want.second, c.tolerancePixels * pixelTime);
        // The range is what the plot area shows, edge to edge.
        EXPECT_NEAR(Shown().first, Time().Min, 1e-9);
        EXPECT_NEAR(Shown().second, Time().Max, 1e-9);
        ExpectTicksInside(Time());
        EXPECT_EQ(window->Picture().Cursor(0), -1) << "a zoom placed a cursor";
    }
    // - zooms back out; beyond the whole capture it shows the whole capture.
    Key(Qt::Key_Home);
    Key(Qt::Key_Plus);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Minus);
    EXPECT_FALSE(window->Picture().TimeView().has_value());
    EXPECT_DOUBLE_EQ(Time().Min, 0);
    EXPECT_DOUBLE_EQ(Time().Max, kWhole);
}

TEST_F(ScopeZoomTest, PanMovesTheViewAndHomeOrDoubleClickShowTheWholeCapture) {
    Drag(Qt::RightButton, Qt::NoModifier, {PixelOf(0.010), MidRow()}, {PixelOf(0.015), MidRow()});
    double from = Time().Min, span = Time().Max - Time().Min;
    const double perPixel = 1 / Time().Scale;
    Drag(Qt::MiddleButton, Qt::NoModifier, {400, MidRow()}, {300, MidRow()});  // drags the picture left
    EXPECT_NEAR(Time().Min, from + 100 * perPixel, 1e-9);
    EXPECT_NEAR(Time().Max - Time().Min, span, 1e-9);
    from = Time().Min;
    Drag(Qt::LeftButton, Qt::ControlModifier, {300, MidRow()}, {350, MidRow()});
    EXPECT_NEAR(Time().Min, from - 50 * perPixel, 1e-9);
    EXPECT_EQ(window->Picture().Cursor(0), -1) << "a pan placed a cursor";
    // Not past the start of the capture.
    Drag(Qt::MiddleButton, Qt::NoModifier, {100, MidRow()}, {3000, MidRow()});
    EXPECT_DOUBLE_EQ(Time().Min, 0);
    EXPECT_NEAR(Time().Max, span, 1e-9);

    // Ctrl + wheel zooms the value axes around the pointer's row; a middle drag pans them.
    const scope::Axis& value = *Plot().YAxes.first();
    const double whole = (value.TickCount - 1) * value.TickStep;  // the span shown
    Wheel({400, MidRow()}, 120, Qt::ControlModifier);
    ASSERT_EQ(window->Picture().ValueView().size(), 1);
    const scope::ViewRange zoomed = window->Picture().ValueView().begin()->second;
    EXPECT_NEAR(zoomed.To - zoomed.From, 0.8 * whole, 1e-9 * whole);
    EXPECT_LT((Plot().YAxes.first()->TickCount - 1) * Plot().YAxes.first()->TickStep, whole);
    Drag(Qt::MiddleButton, Qt::NoModifier, {400, MidRow()}, {400, MidRow() + 10});  // drags the curves down
    const scope::ViewRange panned = window->Picture().ValueView().begin()->second;
    EXPECT_NEAR(panned.To - panned.From, zoomed.To - zoomed.From, 1e-9 * whole);
    EXPECT_LT(panned.From, zoomed.From);

    Key(Qt::Key_Home);
    EXPECT_FALSE(window->Picture().TimeView().has_value());
    EXPECT_TRUE(window->Picture().ValueView().empty());
    EXPECT_DOUBLE_EQ(Time().Min, 0);
    EXPECT_DOUBLE_EQ(Time().Max, kWhole);

    Wheel({400, MidRow()}, 360);
    ASSERT_TRUE(window->Picture().TimeView().has_value());
    // A double click as the system sends it: press, release, double click, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        Mouse(type, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, {400, MidRow()});
    }
    EXPECT_FALSE(window->Picture().TimeView().has_value());
    EXPECT_DOUBLE_EQ(Time().Max, kWhole);
    EXPECT_EQ(window->Picture().Cursor(0), -1) << "the double click placed a cursor";
}

TEST_F(ScopeZoomTest, CursorReadOutIsExactInAZoomedView) {
    Drag(Qt::RightButton, Qt::NoModifier, {PixelOf(0.0100), MidRow()}, {PixelOf(0.0110), MidRow()});
    ASSERT_LT(Time().Max - Time().Min, 0.0012);
    // 50 us apart, now tens of pixels apart: each click lands on its own sample.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {PixelOf(0.01025), MidRow()});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {PixelOf(0.01025), MidRow()});
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {PixelOf(0.01030), MidRow()});
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, {PixelOf(0.01070), MidRow()});
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {PixelOf(0.01070), MidRow()});
    EXPECT_EQ(window->Picture().Cursor(0), 205);
    EXPECT_EQ(window->Picture().Cursor(1), 214);
    const QStringList lines = window->Picture().ReadOut();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "A: t=0.01025 s  1=3.05  2=4.05");
    EXPECT_EQ(lines[1], "B: t=0.0107 s  1=3.14  2=4.14");
    EXPECT_EQ(lines[2], "B-A: Δt=0.00045 s  Δ1=0.09  Δ2=0.09");
}

TEST_F(ScopeZoomTest, NextCaptureKeepsTheChosenView) {
    Drag(Qt::RightButton, Qt::NoModifier, {PixelOf(0.004), MidRow()}, {PixelOf(0.009), MidRow() + 60});
    const double from = Time().Min, to = Time().Max;
    const ScopePicture::ValueViews values = window->Picture().ValueView();
    ASSERT_LT(to - from, 0.006);
    Capture();
    EXPECT_DOUBLE_EQ(Time().Min, from);
    EXPECT_DOUBLE_EQ(Time().Max, to);
    EXPECT_EQ(window->Picture().ValueView(), values);
}

// The value zoom used to be kept as a part of each axis's span, so a capture of another
// amplitude showed other values; zoomed axes used to put their ticks on rows of their own.
TEST_F(ScopeZoomTest, ValueZoomIsKeptInPhysicalUnitsAndAxesShareTickRows) {
    drive.trace.TraceVariable[1] = 12;  // the bus voltage: an axis of its own
    Capture();
    ASSERT_EQ(Plot().YAxes.size(), 2);
    const scope::PlotRect& a = Plot().PlotArea;
    Drag(Qt::RightButton, Qt::NoModifier, {a.left + 100, a.top + a.height / 4}, {a.left + 300, a.top + a.height / 2});
    auto shown = [&](const scope::Axis& axis) {
        return std::make_pair(axis.FirstTick, axis.FirstTick + (axis.TickCount - 1) * axis.TickStep);
    };
    const auto current = shown(*Plot().YAxes[0]), voltage = shown(*Plot().YAxes[1]);
    EXPECT_EQ(Plot().YAxes[0]->TickPixels(), Plot().YAxes[1]->TickPixels()) << "tick rows shared";
    sample = [](int k, int i) { return 3 * (100 * (k + 1) + i); };  // three times the amplitude
    Capture();
    EXPECT_EQ(shown(*Plot().YAxes[0]), current);
    EXPECT_EQ(shown(*Plot().YAxes[1]), voltage);
    EXPECT_EQ(Plot().YAxes[0]->TickPixels(), Plot().YAxes[1]->TickPixels()) << "tick rows shared";
}

}  // namespace
}  // namespace ordalis::test
