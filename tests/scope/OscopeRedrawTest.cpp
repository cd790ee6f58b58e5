// A picture drawn again on the same object keeps its axes and labels only while they
// stay the same: after any change it equals a picture drawn from scratch. A zoomed
// picture draws only the samples in view, the same pixels as the whole curve would.
#include "PictureProbe.h"
#include "scope/Oscope.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace ordalis::scope {
namespace {

void Fill(Oscope& o, double amplitude, double phase) {
    const int n = 2000;
    o.X.Values.resize(n);
    o.X.Name = "时间(秒)";
    o.Title = "示波器";
    for (int k = 0; k < 3; ++k) {
        TraceInfo& t = o.Traces[k];
        t.Visible = true;
        t.Name = k == 2 ? "速度" : "电流";
        t.Unit = "A";
        t.Colour = k == 0 ? 0xFF0000FFu : k == 1 ? 0xFF00FF00u : 0xFFFFFF00u;
        t.Values.resize(n);
        for (int i = 0; i < n; ++i) {
            o.X.Values[i] = i * 1e-4;
            t.Values[i] = amplitude * (k + 1) * std::sin(0.01 * i * (k + 1) + phase);
        }
    }
}

TEST(OscopeRedraw, SecondDrawEqualsAFreshPictureWhateverChanged) {
    struct Case {
        const char* what;
        std::function<void(Oscope&)> change;
        QSize size;
    };
    const QSize size(700, 360);
    const Case cases[] = {
        {"nothing", [](Oscope&) {}, size},
        {"curves within the same ticks", [](Oscope& o) { Fill(o, 1.0, 0.7); }, size},
        {"curves of a wider range", [](Oscope& o) { Fill(o, 30.0, 0.0); }, size},
        {"time zoom", [](Oscope& o) { o.XView = ViewRange{0.05, 0.07}; }, size},
        {"value zoom", [](Oscope& o) { o.YViews[QStringLiteral("电流 (A)")] = {0.25, 0.5}; }, size},
        {"title", [](Oscope& o) { o.Title = "频谱"; }, size},
        {"a curve's name", [](Oscope& o) { o.Traces[1].Name = "电压"; }, size},
        {"reference label", [](Oscope& o) { o.ReferenceLabel = "参考 12:00:00"; }, size},
        {"size", [](Oscope&) {}, QSize(900, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Oscope reused, fresh;
        Fill(reused, 1.0, 0.0);
        reused.Draw(size);
        Fill(fresh, 1.0, 0.0);
        c.change(reused);
        c.change(fresh);
        const QImage again = reused.Draw(c.size).copy();
        EXPECT_EQ(again, fresh.Draw(c.size));
    }
}

TEST(OscopeRedraw, BandsAreKeptWhileOnlyTheCurvesChange) {
    Oscope o;
    Fill(o, 1.0, 0.0);
    o.Draw({700, 360});
    // A mark in the title band survives a redraw with new curves of the same ticks...
    o.Bitmap.setPixel(1, 1, 0xFFFF0000u);
    Fill(o, 1.0, 0.5);
    o.Draw({700, 360});
    EXPECT_EQ(o.Bitmap.pixel(1, 1), 0xFFFF0000u);
    // ...and is painted over when the axes change or the layout is forgotten.
    o.XView = ViewRange{0.01, 0.02};
    o.Draw({700, 360});
    EXPECT_EQ(o.Bitmap.pixel(1, 1), probe::kBackground);
    o.Bitmap.setPixel(1, 1, 0xFFFF0000u);
    o.ForgetLayout();
    o.Draw({700, 360});
    EXPECT_EQ(o.Bitmap.pixel(1, 1), probe::kBackground);
}

TEST(OscopeRedraw, ZoomedViewDrawsTheSamePixelsAsTheWholeCurveClipped) {
    // The samples outside the view are not folded; their joins into the view still are.
    Oscope part, whole;
    for (Oscope* o : {&part, &whole}) {
        Fill(*o, 1.0, 0.0);
        o->XView = ViewRange{0.05125, 0.05875};  // samples half an interval in
        o->Curves = Oscope::CurveMode::PerSegment;
    }
    part.Curves = Oscope::CurveMode::Fast;
    part.Draw({700, 360});
    whole.Draw({700, 360});
    const PlotRect& r = part.PlotArea;
    int differing = 0, lit = 0, emptyColumns = 0;
    const std::vector<probe::Extent> partColumns = probe::ColumnExtents(part.Bitmap, r);
    const std::vector<probe::Extent> wholeColumns = probe::ColumnExtents(whole.Bitmap, r);
    for (int x = 1; x < r.width - 1; ++x) {
        emptyColumns += partColumns[x].empty() && !wholeColumns[x].empty();
        for (int y = r.top + 1; y < r.top + r.height - 1; ++y) {
            lit += probe::Lit(whole.Bitmap, r.left + x, y);
            differing += probe::Lit(part.Bitmap, r.left + x, y) != probe::Lit(whole.Bitmap, r.left + x, y);
        }
    }
    EXPECT_GT(lit, 500);
    EXPECT_EQ(emptyColumns, 0) << "joins into the view are missing";
    EXPECT_LE(differing, lit / 50) << "of " << lit;
}

}  // namespace
}  // namespace ordalis::scope
