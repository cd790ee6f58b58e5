/*
 * Draws an oscilloscope picture into a QImage. Draw sizes the bitmap and measures the font, then
 * builds value axes (shared by curve name) and a fresh time axis. Layout sets ranges, ticks, bands
 * and the plot area, and painting follows. Background, axes and title are repainted only when the
 * LayoutKey built from the new layout differs from the one kept from the last full paint; grid,
 * curves and notes are painted on every call. The QPainter exists only inside Draw, so every
 * painting helper must run from there. The column-run cache is tied to one time-array pointer and
 * count, and each Draw clears it.
 */
#include "scope/Oscope.h"

#include "scope/CurveDrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace ordalis::scope {

namespace {
// kBackground is also the text background, because Draw sets an opaque background mode.
const QColor kBackground(128, 128, 128);
const QColor kText(255, 255, 255);
const QColor kFrame(66, 60, 66);
const QColor kPlot(0, 0, 0);

// The same as IncludeRange with every value, one reduction instead of two compares each.
void IncludeAll(Axis& axis, const QVector<double>& values) {
    // An empty list leaves the axis range untouched, so MinMax is never called with zero values.
    if (values.isEmpty()) return;
    double lo, hi;
    MinMax(values.constData(), int(values.size()), lo, hi);
    axis.IncludeRange(lo, hi);
}

}  // namespace

Oscope::Oscope() = default;
Oscope::~Oscope() = default;

void Oscope::TakeDrawnPicture(Oscope& earlier) {
    // Taking from itself would move the bitmap out and then clear it, losing the picture.
    if (&earlier == this) return;
    Bitmap = std::move(earlier.Bitmap);
    m_drawnKey = std::move(earlier.m_drawnKey);
    // The emptied image has an invalid format, so the earlier plot's next Draw allocates a new
    // image and drops its key.
    earlier.Bitmap = QImage();
}

bool Oscope::SavePng(const QString& path) const {
    // A null bitmap (no Draw yet, or taken over) returns false without touching the file.
    return !Bitmap.isNull() && Bitmap.save(path, "PNG");
}

// Every Axis pointer in the lists and traces points into m_valueAxes, which is cleared here, so
// all of them are reset in the same call.
void Oscope::AssignYAxes() {
    LeftAxes.clear();
    RightAxes.clear();
    YAxes.clear();
    m_valueAxes.clear();
    for (int i = 0; i < int(Traces.size()); ++i) {
        Traces[i].Axis = nullptr;
        if (!TakesPart(i)) continue;
        // Earlier traces already have their axes, so the first earlier participating trace with
        // the same name lends its axis: traces 0 and 3 both named Volts share one axis.
        for (int j = 0; j < i; ++j) {
            if (TakesPart(j) && Traces[j].Name == Traces[i].Name) {
                Traces[i].Axis = Traces[j].Axis;
                break;
            }
        }
        if (Traces[i].Axis) continue;
        Traces[i].Axis = NewValueAxis(Traces[i]);
    }
    // Reference curves: on the axis of a curve of the same name, else on their own.
    for (TraceInfo& ref : Reference) {
        ref.Axis = nullptr;
        // A reference without x values, values or a name gets no axis, and later code skips any
        // reference whose Axis is null.
        if (ReferenceX.isEmpty() || ref.Values.isEmpty() || ref.Name.isEmpty()) continue;
        for (int i = 0; i < int(Traces.size()) && !ref.Axis; ++i)
            if (TakesPart(i) && Traces[i].Name == ref.Name) ref.Axis = Traces[i].Axis;
        // The loop stops at ref itself, so only earlier references are searched, as with traces.
        for (const TraceInfo& other : Reference) {
            if (&other == &ref || ref.Axis) break;
            if (other.Axis && other.Name == ref.Name) ref.Axis = other.Axis;
        }
        if (!ref.Axis) ref.Axis = NewValueAxis(ref);
    }
}

Axis* Oscope::NewValueAxis(const TraceInfo& trace) {
    auto axis = std::make_unique<Axis>();
    axis->Title = trace.Name;
    if (!trace.Unit.isEmpty()) axis->Title += QStringLiteral(" (") + trace.Unit + u')';
    YAxes.append(axis.get());
    (LeftAxes.size() <= RightAxes.size() ? LeftAxes : RightAxes).append(axis.get());
    // The Axis lives on the heap, so the returned pointer stays valid when the vector grows.
    m_valueAxes.push_back(std::move(axis));
    return m_valueAxes.back().get();
}

void Oscope::CreateXAxis() {
    XAxes.clear();
    // A new Axis every Draw; X.Axis and XAxes are repointed to it.
    XAxisObject = std::make_unique<Axis>();
    XAxisObject->Title = X.Name;
    X.Axis = XAxisObject.get();
    XAxes.append(XAxisObject.get());
}

void Oscope::FitXTicks(int w) {
    if (!XAxisObject) return;  // no time axis before the first Draw
    Axis& axis = *XAxisObject;
    const bool zoomed = XView.has_value();
    // A non-positive width still recomputes and rescales, so the axis keeps no ticks from an
    // earlier width.
    if (w <= 0) {
        axis.ComputeTicks(0);
        axis.ScaleToPixels(0, false);
        return;
    }
    // The first slot guess is an M's gap plus "000". With w 600, wM 10 and w000 24, 17 ticks are
    // asked; if labels then measure 40 and TickCount × 50 exceeds 600, the next round asks 12.
    int slot = m_text.wM + m_text.w000;
    // Fewer ticks give wider labels only rarely; the bound ends any back-and-forth.
    for (int round = 0; round < 16; ++round) {
        // With a zoom, Layout has set Min and Max to XView, and the Inside and range variants are
        // used.
        if (zoomed)
            axis.ComputeTicksInside(w / std::max(slot, 1));
        else
            axis.ComputeTicks(w / std::max(slot, 1));
        axis.MeasureLabels(m_text.w0);
        if (axis.TickCount == 0 || w >= (m_text.wM + axis.LabelWidth) * axis.TickCount) break;
        slot = m_text.wM + axis.LabelWidth;
    }
    if (zoomed)
        axis.ScaleRangeToPixels(w, false);
    else
        axis.ScaleToPixels(w, false);
}

int Oscope::SideWidth(const QList<Axis*>& list) const {
    int sum = 0;
    for (const Axis* axis : list)
        sum += (axis->Title.isEmpty() ? 0 : m_text.h) + axis->LabelWidth + m_text.w0;
    return sum != 0 ? sum + 2 * m_text.w0 : 0;
}

void Oscope::Layout() {
    const int W = Bitmap.width(), H = Bitmap.height();
    // The order matters: data ranges first, then view overrides, value ticks, side widths and
    // finally the time ticks.
    for (const auto& axis : m_valueAxes) axis->ResetRange();
    for (int i = 0; i < int(Traces.size()); ++i) {
        if (!TakesPart(i)) continue;
        IncludeAll(*Traces[i].Axis, Traces[i].Values);
        // With ValuesFromZero, 0 is added to the range of each curve that has values.
        if (ValuesFromZero && !Traces[i].Values.isEmpty()) Traces[i].Axis->IncludeRange(0, 0);
    }
    IncludeReference();
    XAxisObject->ResetRange();
    IncludeAll(*XAxisObject, X.Values);
    // ReferenceX widens the time axis only when some reference was given an axis.
    if (std::any_of(Reference.begin(), Reference.end(), [](const TraceInfo& r) { return r.Axis; }))
        IncludeAll(*XAxisObject, ReferenceX);
    // XView replaces the data range just included.
    if (XView) {
        XAxisObject->Min = XView->From;
        XAxisObject->Max = XView->To;
    }

    const int h = m_text.h;
    // a is the title band of two lines, b the time-axis band (ticks, labels, title) and c the plot
    // height; with H 400 and h 16, c is 400 − 32 − b.
    const int a = 2 * h;
    const int b = Nearest(h * 0.5 + 0.5) + 3 * h;
    const int c = H - a - b;
    ValueRanges.clear();
    for (Axis* axis : YAxes) {
        // ValueRanges keeps each axis's whole range before any view narrows it; a view whose From
        // is not below To is ignored.
        ValueRanges[axis->Title] = {axis->Min, axis->Max};
        const auto view = YViews.find(axis->Title);
        if (view != YViews.end() && view->second.From < view->second.To) {
            axis->Min = view->second.From;
            axis->Max = view->second.To;
        }
    }
    // One tick is asked for each text line of plot height.
    for (Axis* axis : LeftAxes) axis->ComputeTicks(c / h);
    for (Axis* axis : RightAxes) axis->ComputeTicks(c / h);
    // An axis whose curves hold no values has no ticks; it does not take the others' away.
    int nMin = -1;
    for (const Axis* axis : YAxes)
        if (axis->TickCount > 0 && (nMin < 0 || axis->TickCount < nMin)) nMin = axis->TickCount;
    for (Axis* axis : YAxes) {
        if (axis->TickCount > 0 && ValuesFromZero) axis->FitTickCountAbove(nMin);
        else if (axis->TickCount > 0) axis->FitTickCount(nMin);
        axis->MeasureLabels(m_text.w0);
        axis->ScaleToPixels(c, true);
    }
    // Label widths measured above give the side widths. Time ticks are fitted to what is left,
    // each side is widened to half a time label so edge labels stay inside the picture, and ticks
    // are refitted to the final width m.
    int wL = SideWidth(LeftAxes), wR = SideWidth(RightAxes);
    FitXTicks(W - wL - wR);
    const int half = XAxisObject->LabelWidth / 2;
    wL = std::max(wL, half);
    wR = std::max(wR, half);

    LeftBand = QRect(0, a, wL, c);
    RightBand = QRect(W - wR, a, wR, c);
    const int m = W - wL - wR;
    XBand = QRect(wL, c + a, m, b);
    FitXTicks(m);
    // PlotRect's order is left, top, height, width: c is the height and m the width.
    PlotArea = {wL, a, c, m};
    // This is the title's centre; DrawTitle subtracts half the title width, so it must run once
    // after each Layout.
    TitleX = wL + m / 2;
    TitleY = Nearest(h * 0.5);
}

void Oscope::PaintBackground() {
    const int W = Bitmap.width(), H = Bitmap.height();
    const PlotRect& r = PlotArea;
    // The whole picture in the background colour; the part under the plot area is
    // painted over at once, so only the rest is filled (a large picture is bound by fills).
    if (r.width > 0 && r.height > 0) {
        for (const QRect& part : {QRect(0, 0, W, r.top), QRect(0, r.top + r.height, W, H - r.top - r.height),
                                  QRect(0, r.top, r.left, r.height),
                                  QRect(r.left + r.width, r.top, W - r.left - r.width, r.height)})
            if (part.isValid()) m_painter->fillRect(part, kBackground);
    } else {
        m_painter->fillRect(QRect(0, 0, W, H), kBackground);
    }
}

void Oscope::DrawXAxis() {
    const Axis& axis = *XAxisObject;
    const int x0 = XBand.x(), y0 = XBand.y(), h = m_text.h;
    m_painter->setPen(kFrame);
    m_painter->setBrush(kBackground);
    const QVector<int> ticks = axis.TickPixels();
    const QStringList labels = axis.TickLabels();
    const QFontMetrics fm = m_painter->fontMetrics();
    // Tick marks run half a line down from the band top, labels are centred under them, and the
    // title sits two lines plus 5 pixels down.
    for (int t : ticks) LineTo(x0 + t, y0, x0 + t, y0 + Nearest(h / 2.0));
    for (int i = 0; i < ticks.size(); ++i)
        TextOut(x0 + ticks[i] - fm.horizontalAdvance(labels[i]) / 2, y0 + h, labels[i]);
    if (!axis.Title.isEmpty())
        TextOut(x0 + (XBand.width() - fm.horizontalAdvance(axis.Title)) / 2, y0 + 2 * h + 5, axis.Title);
}

void Oscope::DrawYAxes(bool left) {
    const QList<Axis*>& list = left ? LeftAxes : RightAxes;
    const QRect band = left ? LeftBand : RightBand;
    const int x0 = band.x(), y0 = band.y(), c = band.height(), h = m_text.h;
    // d points outward: the left band is drawn leftward from its right edge, the right band
    // rightward from its left edge, and p is the running offset from the band's x.
    const int d = left ? -1 : 1;
    int p = left ? band.width() - 1 : 0;
    const int tick = d * m_text.wDash;
    const QFontMetrics fm = m_painter->fontMetrics();
    for (int k = 0; k < list.size(); ++k) {
        const Axis& axis = *list[k];
        const QVector<int> ticks = axis.TickPixels();
        const QStringList labels = axis.TickLabels();
        // Only the innermost axis gets tick marks, with two tick lengths of room; the axes outside
        // it share its rows and show labels only.
        if (k == 0) {
            m_painter->setPen(kFrame);
            m_painter->setBrush(kBackground);
            for (int t : ticks) LineTo(x0 + p, y0 + t, x0 + p + tick, y0 + t);
            p += 2 * tick;
        }
        for (int i = 0; i < ticks.size(); ++i) {
            // Each label is centred vertically on its tick.
            const int y = y0 + ticks[i] - h / 2;
            TextOut(left ? x0 + p - fm.horizontalAdvance(labels[i]) : x0 + p, y, labels[i]);
        }
        p += d * axis.LabelWidth + tick;
        if (axis.Title.isEmpty()) continue;
        const int tw = fm.horizontalAdvance(axis.Title);
        p += d * h;
        m_painter->save();
        if (left) {
            // The title is rotated around its start; starting (c + tw) / 2 down and reading upward
            // centres it on the band height.
            m_painter->translate(x0 + p, y0 + (c + tw) / 2);
            m_painter->rotate(-90);  // reads upward
        } else {
            m_painter->translate(x0 + p, y0 + (c - tw) / 2);
            m_painter->rotate(90);  // reads downward
        }
        TextOut(0, 0, axis.Title);
        m_painter->restore();
        // Half a line of gap follows each title before the next axis.
        p += (d * h) / 2;
    }
}

void Oscope::DrawGridAndCurves() {
    const PlotRect& r = PlotArea;
    // The plot area with its frame; curves are clipped to it and may cover the frame.
    m_painter->setPen(kFrame);
    m_painter->setBrush(kPlot);
    Rectangle(r.left, r.top, r.left + r.width, r.top + r.height);
    // Without a value axis only the framed plot area is drawn.
    if (YAxes.isEmpty()) return;
    const Axis& grid = *YAxes.first();
    const Axis& time = *XAxisObject;
    if (Grid) {
        for (int t : time.TickPixels()) LineTo(r.left + t, r.top, r.left + t, r.top + r.height);
        for (int t : grid.TickPixels()) LineTo(r.left, r.top + t, r.left + r.width, r.top + t);
    }
    if (!time.HasScale() || r.width <= 0 || r.height <= 0) return;
    m_painter->save();
    m_painter->setClipRect(QRect(r.left, r.top, r.width, r.height));
    m_painter->setRenderHint(QPainter::Antialiasing, AntiAlias);
    std::vector<QPoint> scratch;
    // References are drawn first so the curves paint over them; scratch is one buffer reused by
    // every curve.
    for (const TraceInfo& ref : Reference)
        if (ref.Axis && !ref.Values.isEmpty()) DrawCurve(ref, ReferenceX, ref.Colour, scratch);
    for (int i = 0; i < int(Traces.size()); ++i)
        if (TakesPart(i)) DrawCurve(Traces[i], X.Values, Traces[i].Colour, scratch);
    m_painter->restore();
}

void Oscope::DrawCurve(const TraceInfo& trace, const QVector<double>& xs, quint32 colour,
                       std::vector<QPoint>& scratch) {
    const Axis& time = *XAxisObject;
    const PlotRect& r = PlotArea;
    // Only as many samples as both the values and the times have are drawn.
    int count = int(std::min(trace.Values.size(), xs.size()));
    if (count == 0 || !trace.Axis->HasScale()) return;
    // In a zoomed view only the samples inside it and one on each side are folded and
    // drawn: the rest lies outside the plot area. (The per-segment reference draws all.)
    int first = 0;
    if (XView && Curves == CurveMode::Fast) {
        // lo and hi are the times at the first and last pixel columns, inverting pixel = time ×
        // Scale + Offset: Scale 2, Offset −100 and width 301 give 50 and 200. The search needs xs
        // in ascending order.
        const double lo = -time.Offset / time.Scale, hi = (r.width - 1 - time.Offset) / time.Scale;
        const double* begin = xs.constData();
        // One sample beyond each side is kept so lines crossing the plot edges are still drawn;
        // fewer than two samples leave no line.
        first = std::max(0, int(std::lower_bound(begin, begin + count, lo) - begin) - 1);
        count = std::min(count, int(std::upper_bound(begin, begin + count, hi) - begin) + 1);
        if (count - first < 2) return;
    }
    const double* x = xs.constData() + first;
    const double* y = trace.Values.constData() + first;
    const int n = count - first;
    const PixelMap map{time.Scale, time.Offset, trace.Axis->Scale, trace.Axis->Offset, r.left, r.top};
    const QRgb argb = ToArgb(colour);
    // Square caps: a line covers its end pixels fully, so a spike's tip pixel is whole.
    m_painter->setPen(QPen(QColor::fromRgba(argb), 1, Qt::SolidLine, Qt::SquareCap));
    if (Curves == CurveMode::PerSegment) {
        DrawCurvePerSegment(*m_painter, x, y, n, map);
        return;
    }
    // The time values are shared by the curves: their columns are found once per set.
    if (m_runsFor != x || m_runsCount != n) {
        m_runs = ColumnRuns(x, n, time.Scale, time.Offset);
        m_runsFor = x;
        m_runsCount = n;
    }
    const DirectSpans direct{&Bitmap, QRect(r.left, r.top, r.width, r.height), argb};
    // Direct spans go only with a fully opaque colour and antialiasing on; otherwise nullptr is
    // passed.
    const bool opaque = qAlpha(argb) == 255 && AntiAlias;
    DrawCurveFast(*m_painter, m_runs, y, n, map, scratch, opaque ? &direct : nullptr);
}

void Oscope::DrawTitle() {
    TitleX -= m_painter->fontMetrics().horizontalAdvance(Title) / 2;
    TextOut(TitleX, TitleY, Title);
}

// Everything drawn outside the plot area follows from these.
struct Oscope::LayoutKey {
    QSize size;
    QStringList texts;
    std::vector<double> numbers;
    bool operator==(const LayoutKey&) const = default;
};

Oscope::LayoutKey Oscope::CurrentKey() const {
    // The key holds the size, title, plot rectangle, left-axis count, and each axis's title, tick,
    // scale and label numbers; the left count separates the same axes placed on other sides.
    LayoutKey key{Bitmap.size(), {Title}, {}};
    key.numbers = {double(PlotArea.left), double(PlotArea.top), double(PlotArea.width), double(PlotArea.height),
                   double(LeftAxes.size())};
    for (const QList<Axis*>& list : {XAxes, LeftAxes, RightAxes}) {
        for (const Axis* axis : list) {
            key.texts << axis->Title;
            key.numbers.insert(key.numbers.end(), {axis->FirstTick, axis->TickStep, double(axis->TickCount),
                                                   axis->Scale, axis->Offset, double(axis->LabelWidth),
                                                   double(axis->Decimals())});
        }
    }
    return key;
}

void Oscope::IncludeReference() {
    for (TraceInfo& ref : Reference)
        if (ref.Axis) IncludeAll(*ref.Axis, ref.Values);
}

void Oscope::DrawNotes() {
    // Reference label lines come first, then the notes.
    QStringList lines = Notes;
    if (!ReferenceLabel.isEmpty()) lines = ReferenceLabel.split(u'\n') + lines;
    const PlotRect& r = PlotArea;
    // Lines are cut at the right to fit the plot width less four pads; the box sits a pad inside
    // the top-right corner, and its lines are right-aligned.
    const int pad = m_text.w0 / 2 + 1, room = r.width - 4 * pad;
    if (lines.isEmpty() || room <= 0) return;
    const QFontMetrics fm = m_painter->fontMetrics();
    int w = 0;
    for (QString& line : lines) {
        line = fm.elidedText(line, Qt::ElideRight, room);
        w = std::max(w, fm.horizontalAdvance(line));
    }
    const QRect box(r.left + r.width - w - 3 * pad, r.top + pad, w + 2 * pad, int(lines.size()) * m_text.h + 2 * pad);
    m_painter->fillRect(box, QColor(0, 0, 0, 190));
    // Transparent background mode keeps grey text boxes off the dark fill; opaque mode is restored
    // for later text.
    m_painter->setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < lines.size(); ++i)
        TextOut(box.left() + pad + w - fm.horizontalAdvance(lines[i]), box.top() + pad + i * m_text.h, lines[i]);
    m_painter->setBackgroundMode(Qt::OpaqueMode);
}

const QImage& Oscope::Draw(QSize size) {
    // Negative sizes become zero; an empty size gives a null image, the axis lists are cleared and
    // nothing is painted.
    size = size.expandedTo(QSize(0, 0));
    if (Bitmap.size() != size || Bitmap.format() != QImage::Format_ARGB32_Premultiplied) {
        Bitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // A new image's contents are undefined, so the key is dropped to force a full paint.
        m_drawnKey.reset();
    }
    // The time arrays may change between Draws at the same address, so the column runs are never
    // carried over.
    m_runsFor = nullptr;
    if (Bitmap.isNull()) {
        LeftAxes.clear(), RightAxes.clear(), YAxes.clear(), XAxes.clear();
        return Bitmap;
    }
    m_painter = std::make_unique<QPainter>(&Bitmap);
    const QFontMetrics fm = m_painter->fontMetrics();
    m_text = {fm.height(), fm.horizontalAdvance(u'0'), fm.horizontalAdvance(u'M'),
              fm.horizontalAdvance(QStringLiteral("000")), fm.horizontalAdvance(u'-')};
    m_painter->setBackgroundMode(Qt::OpaqueMode);  // text is written on the background colour
    m_painter->setBackground(kBackground);
    AssignYAxes();
    CreateXAxis();
    Layout();
    // The key is shared so TakeDrawnPicture can hand it to another plot with the image.
    auto key = std::make_shared<const LayoutKey>(CurrentKey());
    // On a match the bands from the last full paint stay in the bitmap; DrawGridAndCurves refills
    // the plot area over the old curves.
    if (!m_drawnKey || !(*m_drawnKey == *key)) {
        PaintBackground();
        DrawXAxis();
        DrawYAxes(true);
        DrawYAxes(false);
        DrawTitle();
        m_drawnKey = std::move(key);
    }
    DrawGridAndCurves();
    DrawNotes();
    // The painter ends before the image is returned, so callers get a finished image.
    m_painter.reset();
    return Bitmap;
}

void Oscope::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    m_painter->setPen(kText);
    // y is the top of the text; adding the ascent turns it into Qt's baseline.
    m_painter->drawText(QPoint(x, y + m_painter->fontMetrics().ascent()), text);
}

void Oscope::Rectangle(int x1, int y1, int x2, int y2) {
    // A one-pixel outline of a QRect reaches one pixel past its width, so the outline is drawn one
    // smaller to stay on the filled area's last row and column.
    if (x2 <= x1 || y2 <= y1) return;
    m_painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), m_painter->brush());
    m_painter->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

// A one-pixel line without its end point, horizontal or vertical.
void Oscope::LineTo(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    // dx and dy are the signs of the move; the end is pulled back one pixel, so (5,0) to (10,0)
    // covers x 5 to 9.
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    m_painter->drawLine(x1, y1, x2 - dx, y2 - dy);
}

}  // namespace ordalis::scope
