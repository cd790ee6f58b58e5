/*
 * Turns a plain widget into the oscilloscope picture through an event filter. It paints the plot's
 * bitmap, the two cursors, the zoom box while one is being dragged, and the read-out. It turns
 * mouse, wheel and key input into zoom, pan and cursor moves. The time view xView_ and the
 * per-axis value views yViews_ are held here and copied into the plot on every Redraw, which draws
 * at the widget's current size. Cursors are sample indices into the plot's X values, so zooming
 * never moves them; Show drops any that no longer fit. A drag runs as a press, then moves with the
 * same button held, then a release, which may zoom to a box or open the context menu.
 */
#include "scope/ScopePicture.h"

#include "core/WholeFile.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ordalis {

namespace {
const QColor kCursorColour[2] = {QColor(255, 255, 255), QColor(255, 160, 0)};
// Five significant digits: 0.00123456 reads 0.0012346, and 123456 reads 1.2346e+05.
QString Value(double v) { return QString::number(v, 'g', 5); }
// One forward notch keeps 0.8 of the range; a backward notch or the - key divides by it, widening
// the range to 1.25 times.
constexpr double kWheelZoom = 0.8;  // range kept per wheel notch or + key
constexpr int kMinBox = 4;          // a smaller drag is a click
// For example, values from 0 to 10 can be zoomed no narrower than 0.001.
constexpr double kMinValueSpan = 1e-4;  // of the whole range of an axis
}  // namespace

ScopePicture::ScopePicture(QWidget* image) : QObject(image), image_w_(image) {
    image_w_->installEventFilter(this);
    // Without mouse tracking, move events arrive only while a button is held, which MouseMove also
    // requires.
    image_w_->setMouseTracking(false);
    image_w_->setContextMenuPolicy(Qt::DefaultContextMenu);
    image_w_->setFocusPolicy(Qt::WheelFocus);  // + - Home reach it after a click
}

ScopePicture::~ScopePicture() = default;

void ScopePicture::Show(std::unique_ptr<scope::Oscope> plot, bool keepView) {
    // The new plot is handed the old one through TakeDrawnPicture before the old one is destroyed.
    if (plot && plot_) plot->TakeDrawnPicture(*plot_);
    plot_ = std::move(plot);
    const int n = plot_ ? static_cast<int>(plot_->X.Values.size()) : 0;
    // Cursors past the new sample count become unplaced: a cursor on sample 900 is dropped when
    // the new plot has 500 samples.
    for (int& c : cursor_)
        if (c >= n) c = -1;
    if (!keepView) {  // another kind of plot: its samples are not the cursors' samples
        xView_.reset();
        yViews_.clear();
        cursor_[0] = cursor_[1] = -1;
    }
    // The view the user chose, fitted into the new plot's times.
    if (xView_) SetTimeView(*xView_);
    else Redraw();
}

const QImage& ScopePicture::Image() const {
    // An empty image stands in while there is no plot, so callers always get a valid reference and
    // can test isNull.
    static const QImage none;
    return plot_ ? plot_->Bitmap : none;
}

void ScopePicture::Redraw() {
    if (!plot_) return;
    // The plot draws with this object's views, so every zoom and pan ends here; update then lets
    // Paint show the new Bitmap.
    plot_->XView = xView_;
    plot_->YViews = yViews_;
    plot_->Draw(image_w_->size());
    image_w_->update();
}

scope::ViewRange ScopePicture::WholeTime() const {
    // The whole plot: the live samples and a drawn reference, which may reach further.
    const QVector<double>& xs = plot_->X.Values;
    // Called only with a plot present. The first and last sample times are taken as the ends, so
    // the times must be in ascending order. A reference widens the range only when one of its
    // traces has an axis: live samples over 0..1 s and a reference over 0..2 s give 0..2 s.
    if (xs.isEmpty()) return {};
    scope::ViewRange whole{xs.front(), xs.back()};
    const QVector<double>& rx = plot_->ReferenceX;
    const auto& refs = plot_->Reference;
    if (!rx.isEmpty() && std::any_of(refs.begin(), refs.end(), [](const scope::TraceInfo& r) { return r.Axis; }))
        whole = {std::min(whole.From, rx.front()), std::max(whole.To, rx.back())};
    return whole;
}

// Time at a pixel column of the control (the plot's mapping, unrounded).
double ScopePicture::TimeAt(int x) const {
    const scope::Axis& ax = *plot_->XAxisObject;
    // Inverts x = left + Offset + t * Scale: with left 40, Offset 0 and Scale 100 pixels per
    // second, column 140 is t = 1 s.
    return (x - plot_->PlotArea.left - ax.Offset) / ax.Scale;
}

// Value of an axis at a pixel row of the control (the plot's mapping, unrounded).
double ScopePicture::ValueAt(const scope::Axis& axis, int y) const {
    // The same inversion along rows, for one value axis.
    return (y - plot_->PlotArea.top - axis.Offset) / axis.Scale;
}

// The range a value axis is zoomed to, or else the range it shows.
scope::ViewRange ScopePicture::ValueViewOf(const scope::Axis& axis) const {
    const auto view = yViews_.find(axis.Title);
    if (view != yViews_.end()) return view->second;
    const scope::PlotRect& a = plot_->PlotArea;
    // When unzoomed, the bottom row of the plot area maps to From and the top row to To.
    return {ValueAt(axis, a.top + a.height - 1), ValueAt(axis, a.top)};
}

void ScopePicture::SetTimeView(scope::ViewRange v) {
    // With fewer than two samples there is no sample interval to zoom by, so the whole plot is
    // shown.
    if (!plot_ || plot_->X.Values.size() < 2) {
        xView_.reset();
        Redraw();
        return;
    }
    const scope::ViewRange whole = WholeTime();
    const double wholeSpan = whole.To - whole.From;
    // At least two sample intervals stay in view; the whole plot is the widest view.
    const double minSpan = 2 * wholeSpan / double(plot_->X.Values.size() - 1);
    double span = v.To - v.From;
    // The test is written with !, so a NaN span also resets to the whole plot instead of being
    // stored.
    if (!(span < wholeSpan)) {
        xView_.reset();
        Redraw();
        return;
    }
    if (span < minSpan) {
        const double mid = (v.From + v.To) / 2;
        // A view that is too narrow is widened about its own middle.
        v = {mid - minSpan / 2, mid + minSpan / 2};
        span = minSpan;
    }
    // A view past either end is shifted back while keeping its span: with a whole range of 0..1 s,
    // -0.1..0.3 becomes 0..0.4. Because span < wholeSpan here, one shift is enough.
    if (v.From < whole.From) v = {whole.From, whole.From + span};
    if (v.To > whole.To) v = {whole.To - span, whole.To};
    xView_ = v;
    Redraw();
}

// Each value axis to the range view gives it; a range holding all its values is the whole.
void ScopePicture::SetValueViews(const std::function<scope::ViewRange(const scope::Axis&)>& view) {
    // The map is rebuilt on each call, so an axis that lacks a scale or a known value range loses
    // its zoom.
    ValueViews next;
    for (const scope::Axis* axis : plot_->YAxes) {
        const auto whole = plot_->ValueRanges.find(axis->Title);
        if (!axis->HasScale() || whole == plot_->ValueRanges.end()) continue;
        scope::ViewRange v = view(*axis);
        // Either order is accepted, so callers need not sort the ends.
        if (v.From > v.To) std::swap(v.From, v.To);
        if (!std::isfinite(v.From) || !std::isfinite(v.To)) continue;
        // A view covering the axis's whole value range is not stored, so that axis shows all its
        // values again.
        if (v.From <= whole->second.From && v.To >= whole->second.To) continue;
        const double w = whole->second.To - whole->second.From;
        // Values over 0..10 allow no span below 0.001. A flat range at 5 uses max(1, 5) and gives
        // 0.0005; a flat range at 0 gives 0.0001.
        const double minSpan = kMinValueSpan * (w > 0 ? w : std::max(1.0, std::abs(whole->second.To)));
        if (v.To - v.From < minSpan) {
            const double mid = (v.From + v.To) / 2;
            v = {mid - minSpan / 2, mid + minSpan / 2};
        }
        next[axis->Title] = v;
    }
    yViews_ = std::move(next);
    Redraw();
}

void ScopePicture::ZoomTime(double factor, int x) {
    if (!plot_ || !plot_->XAxisObject || !plot_->XAxisObject->HasScale()) return;
    const scope::PlotRect& a = plot_->PlotArea;
    // The time under the pointer stays put while both visible edges move toward it: a view of
    // 0..10 s, the pointer at 2 s and a factor of 0.8 give 0.4..8.4 s.
    const double t = TimeAt(x), lo = TimeAt(a.left), hi = TimeAt(a.left + a.width - 1);
    SetTimeView({t + (lo - t) * factor, t + (hi - t) * factor});
}

void ScopePicture::ZoomValues(double factor, int y) {
    // Needs a plot area at least two rows high; each value axis is scaled about its own value at
    // row y.
    if (!plot_ || plot_->PlotArea.height < 2) return;
    SetValueViews([&](const scope::Axis& axis) {
        const double v = ValueAt(axis, y);
        const scope::ViewRange now = ValueViewOf(axis);
        return scope::ViewRange{v + (now.From - v) * factor, v + (now.To - v) * factor};
    });
}

void ScopePicture::ZoomToBox(const QRect& box) {
    if (!plot_ || !plot_->XAxisObject || !plot_->XAxisObject->HasScale()) return;
    const QRect r = box.normalized();
    // A flat box zooms the time axis only, a narrow one the value axes only.
    if (r.height() >= kMinBox)
        SetValueViews([&](const scope::Axis& axis) {
            return scope::ViewRange{ValueAt(axis, r.bottom()), ValueAt(axis, r.top())};
        });
    // A box at least 4 pixels both wide and high zooms both; the time view is set last, and each
    // setter redraws.
    if (r.width() >= kMinBox) SetTimeView({TimeAt(r.left()), TimeAt(r.right())});
}

void ScopePicture::PanBy(QPoint delta) {
    if (!plot_ || !plot_->XAxisObject || !plot_->XAxisObject->HasScale()) return;
    // Only views already zoomed are panned, so a drag across a whole, unzoomed plot changes
    // nothing.
    if (delta.y() != 0 && !yViews_.empty()) {
        SetValueViews([&](const scope::Axis& axis) {
            // d is the value difference spanned by delta.y() rows; subtracting it makes the curves
            // follow the pointer.
            const double d = ValueAt(axis, 0) - ValueAt(axis, delta.y());
            const scope::ViewRange now = ValueViewOf(axis);
            return scope::ViewRange{now.From - d, now.To - d};
        });
    }
    if (delta.x() != 0 && xView_) {
        // The same for time; SetTimeView stops the view at the plot's ends.
        const double d = TimeAt(delta.x()) - TimeAt(0);
        SetTimeView({xView_->From - d, xView_->To - d});
    }
}

void ScopePicture::ResetView() {
    xView_.reset();
    yViews_.clear();
    Redraw();
}

bool ScopePicture::SavePng(const QString& path, QString* error) const {
    FileWriteError e;
    if (SavePng(path, &e)) return true;
    // Only the system text of the failure is passed on.
    if (error) *error = e.system;
    return false;
}

bool ScopePicture::SavePng(const QString& path, FileWriteError* error) const {
    // No plot, or an empty bitmap, fails without filling *error.
    if (Image().isNull()) return false;
    // Encoded in memory first, so a full disk cannot leave half a picture over an old file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !Image().save(&buffer, "PNG")) return false;
    return WriteWholeFile(path, bytes, error);
}

void ScopePicture::ClearCursors() {
    cursor_[0] = cursor_[1] = -1;
    // Cursors are painted over the bitmap, so an update is enough and the plot is not redrawn.
    image_w_->update();
}

// Sample nearest to a pixel column of the plot area; -1 without a time axis.
int ScopePicture::SampleAt(int x) const {
    if (!plot_ || !plot_->XAxisObject || plot_->XAxisObject->Scale == 0 || plot_->X.Values.isEmpty()) return -1;
    const scope::Axis& ax = *plot_->XAxisObject;
    const double t = (x - plot_->PlotArea.left - ax.Offset) / ax.Scale;
    const QVector<double>& xs = plot_->X.Values;
    // lower_bound needs the times in ascending order; a time past the last sample is clamped to
    // the last one.
    const auto it = std::lower_bound(xs.begin(), xs.end(), t);
    int i = static_cast<int>(it - xs.begin());
    if (i >= xs.size()) i = static_cast<int>(xs.size()) - 1;
    // Of the two neighbours the nearer wins, and the earlier wins a tie: with times 0, 1, 2 and t
    // = 1.4, sample 1 is chosen.
    if (i > 0 && std::abs(xs[i - 1] - t) <= std::abs(xs[i] - t)) --i;
    return i;
}

int ScopePicture::PixelOf(int sample) const {
    const scope::Axis& ax = *plot_->XAxisObject;
    // ValueToPixel counts from the plot area's left edge, and the result is rounded to a column.
    // Callers must have a plot with a time axis.
    return plot_->PlotArea.left + static_cast<int>(std::lround(ax.ValueToPixel(plot_->X.Values[sample])));
}

void ScopePicture::PlaceCursorAt(int x) {
    const int s = SampleAt(x);
    if (s < 0) return;
    // The first unplaced cursor is taken, A before B; with both placed, the nearer one moves, and
    // A wins a tie.
    int which = cursor_[0] < 0 ? 0 : cursor_[1] < 0 ? 1 : -1;
    if (which < 0)  // both placed: the nearer one moves
        which = std::abs(PixelOf(cursor_[0]) - x) <= std::abs(PixelOf(cursor_[1]) - x) ? 0 : 1;
    cursor_[which] = s;
    // dragging_ lets the following mouse moves carry this cursor along.
    dragging_ = which;
    image_w_->update();
}

void ScopePicture::SetReadOutAxis(const QString& symbol, const QString& unit) {
    xSymbol_ = symbol;
    xUnit_ = unit;
    image_w_->update();
}

QStringList ScopePicture::ReadOut() const {
    QStringList lines;
    if (!plot_) return lines;
    const QVector<double>& xs = plot_->X.Values;
    auto valueAt = [&](int trace, int s) {
        const QVector<double>& v = plot_->Traces[trace].Values;
        // A missing sample reads as NaN, which the read-out prints as nan.
        return s >= 0 && s < v.size() ? v[s] : std::nan("");
    };
    // The reference sample nearest to a place on the horizontal axis.
    const QVector<double>& rx = plot_->ReferenceX;
    auto referenceAt = [&](double x) {
        const auto it = std::lower_bound(rx.begin(), rx.end(), x);
        // Finds the nearest reference sample by horizontal position, clamped to the last sample,
        // with ties going to the earlier sample as in SampleAt.
        int i = std::min(static_cast<int>(it - rx.begin()), static_cast<int>(rx.size()) - 1);
        if (i > 0 && std::abs(rx[i - 1] - x) <= std::abs(rx[i] - x)) --i;
        return i;
    };
    for (int c = 0; c < 2; ++c) {
        if (cursor_[c] < 0) continue;
        const QChar name(u'A' + c);
        // For example "A: t=0.25 s  1=3.2  4=-1", with one entry for each of the six curves that
        // takes part.
        QString line = QStringLiteral("%1: %2=%3 %4").arg(name).arg(xSymbol_, Value(xs[cursor_[c]]), xUnit_);
        for (int i = 0; i < 6; ++i)
            if (plot_->TakesPart(i))
                line += QStringLiteral("  %1=%2").arg(i + 1).arg(Value(valueAt(i, cursor_[c])));
        lines << line;
        if (rx.isEmpty()) continue;
        const int r = referenceAt(xs[cursor_[c]]);
        const QVector<double>& own = plot_->ReferenceTime;
        // The reference's own times are shown where it has them; otherwise its horizontal
        // positions are shown.
        const double t = r < own.size() ? own[r] : rx[r];
        QString ref = QStringLiteral("%1 ref: %2=%3 %4").arg(name).arg(xSymbol_, Value(t), xUnit_);
        bool any = false;
        for (int i = 0; i < 6; ++i) {
            const scope::TraceInfo& t = plot_->Reference[i];
            if (!t.Axis || r >= t.Values.size()) continue;
            // A channel of a live curve's variable goes by its number, another by its name.
            bool live = false;
            // A reference channel is named by number when a live curve taking part shares its
            // axis; otherwise it is named by its own name.
            for (int j = 0; j < 6; ++j) live = live || (plot_->TakesPart(j) && plot_->Traces[j].Axis == t.Axis);
            ref += QStringLiteral("  %1=%2").arg(live ? QString::number(i + 1) : t.Name, Value(t.Values[r]));
            any = true;
        }
        // The reference line appears only if at least one reference channel has a value at that
        // sample.
        if (any) lines << ref;
    }
    if (cursor_[0] >= 0 && cursor_[1] >= 0) {
        // B minus A, which is negative when B lies left of A.
        QString line = QStringLiteral("B-A: Δ%1=%2 %3").arg(xSymbol_, Value(xs[cursor_[1]] - xs[cursor_[0]]), xUnit_);
        for (int i = 0; i < 6; ++i)
            if (plot_->TakesPart(i))
                line += QStringLiteral("  Δ%1=%2").arg(i + 1).arg(Value(valueAt(i, cursor_[1]) - valueAt(i, cursor_[0])));
        lines << line;
    }
    return lines;
}

void ScopePicture::Paint() {
    QPainter p(image_w_);
    // With no plot nothing is drawn, yet eventFilter still consumes the paint event.
    if (!plot_) return;
    p.drawImage(0, 0, plot_->Bitmap);
    const scope::PlotRect& a = plot_->PlotArea;
    for (int c = 0; c < 2; ++c) {
        if (cursor_[c] < 0 || cursor_[c] >= plot_->X.Values.size()) continue;
        const int x = PixelOf(cursor_[c]);
        if (x < a.left || x >= a.left + a.width) continue;  // outside the zoomed view
        p.setPen(QPen(kCursorColour[c], 1, Qt::DashLine));
        p.drawLine(x, a.top, x, a.top + a.height - 1);
        p.drawText(x + 3, a.top + p.fontMetrics().ascent() + 2, QString(QChar(u'A' + c)));
    }
    // The box frame is drawn only while a box drag is under way.
    if (drag_ == Drag::Box) {
        p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(dragFrom_, dragTo_).normalized());
    }
    // The read-out is painted last so it lies over the cursors and the box.
    PaintReadOut(p);
}

void ScopePicture::PaintReadOut(QPainter& p) {
    const QStringList lines = ReadOut();
    if (lines.isEmpty()) return;
    const QFontMetrics fm = p.fontMetrics();
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const scope::PlotRect& a = plot_->PlotArea;
    // In the bottom-left corner: the top-right one holds the reference label and the peaks.
    const int h = fm.height() * static_cast<int>(lines.size()) + 6;
    // Placed at the bottom-left of the plot area but never above its top: an area top of 10, a
    // height of 300 and three 15-pixel lines give h = 51 and a box top at 255.
    const QRect box(a.left + 4, std::max(a.top + 4, a.top + a.height - 4 - h), w + 8, h);
    // A mostly opaque black backing keeps the text readable over the curves.
    p.fillRect(box, QColor(0, 0, 0, 190));
    p.setPen(QColor(255, 255, 255));
    for (int i = 0; i < lines.size(); ++i) p.drawText(box.left() + 4, box.top() + 3 + fm.ascent() + i * fm.height(), lines[i]);
}

void ScopePicture::ContextMenu(const QPoint& global) {
    QMenu menu;
    // Entries are blank while MenuText is unset, and an unset callback makes its entry do nothing.
    auto text = [this](int which) { return MenuText ? MenuText(which) : QString(); };
    QAction* csv = menu.addAction(text(0));
    QAction* png = menu.addAction(text(1));
    menu.addSeparator();
    QAction* clear = menu.addAction(text(2));
    // exec blocks until the menu closes and returns null when nothing was chosen.
    QAction* chosen = menu.exec(global);
    if (chosen == csv && OnSaveCsv) OnSaveCsv();
    if (chosen == png && OnSavePng) OnSavePng();
    if (chosen == clear) ClearCursors();
}

bool ScopePicture::MousePress(const QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    const bool shift = e.modifiers() & Qt::ShiftModifier, ctrl = e.modifiers() & Qt::ControlModifier;
    drag_ = Drag::None;
    // Shift is tested before Ctrl, so Shift + Ctrl + left drags a box; any other button starts no
    // drag and the press is not consumed.
    if (e.button() == Qt::RightButton || (e.button() == Qt::LeftButton && shift)) drag_ = Drag::Box;
    else if (e.button() == Qt::MiddleButton || (e.button() == Qt::LeftButton && ctrl)) drag_ = Drag::Pan;
    else if (e.button() == Qt::LeftButton) drag_ = Drag::Cursor;
    if (drag_ == Drag::None) return false;
    dragButton_ = e.button();
    dragFrom_ = dragTo_ = at;
    // Remembered so that a double click can undo the cursor its first press placed.
    beforePress_[0] = cursor_[0];
    beforePress_[1] = cursor_[1];
    if (drag_ == Drag::Cursor) PlaceCursorAt(at.x());
    return true;
}

bool ScopePicture::MouseMove(const QMouseEvent& e) {
    // A move counts only while the button that began the drag is still held.
    if (drag_ == Drag::None || !(e.buttons() & dragButton_)) return false;
    const QPoint at = e.position().toPoint();
    switch (drag_) {
        case Drag::Cursor: {
            const int s = dragging_ >= 0 ? SampleAt(at.x()) : -1;
            if (s >= 0) cursor_[dragging_] = s;
            break;
        }
        case Drag::Box: dragTo_ = at; break;
        case Drag::Pan:
            // A pan moves by the step since the last move, not since the press.
            PanBy(at - dragTo_);
            dragTo_ = at;
            break;
        case Drag::None: break;
    }
    image_w_->update();
    return true;
}

bool ScopePicture::MouseRelease(const QMouseEvent& e) {
    // Only releasing the drag's own button ends the drag.
    if (drag_ == Drag::None || e.button() != dragButton_) return false;
    const Drag was = drag_;
    drag_ = Drag::None;
    dragging_ = -1;
    const QPoint at = e.position().toPoint();
    if (was == Drag::Box) {
        const QRect box = QRect(dragFrom_, at).normalized();
        // A box under 4 pixels in both directions counts as a click: with the right button it
        // opens the context menu, and with Shift + left it does nothing.
        if (box.width() >= kMinBox || box.height() >= kMinBox) ZoomToBox(box);
        else if (dragButton_ == Qt::RightButton) ContextMenu(e.globalPosition().toPoint());
        // Repaints to remove the box frame.
        image_w_->update();
    }
    return true;
}

bool ScopePicture::Key(const QKeyEvent& e) {
    if (!plot_) return false;
    const scope::PlotRect& a = plot_->PlotArea;
    switch (e.key()) {
        case Qt::Key_Home: ResetView(); return true;
        case Qt::Key_Plus:
        // = zooms in just as + does; both zoom about the middle column of the plot area.
        case Qt::Key_Equal: ZoomTime(kWheelZoom, a.left + a.width / 2); return true;
        case Qt::Key_Minus: ZoomTime(1 / kWheelZoom, a.left + a.width / 2); return true;
        default: return false;
    }
}

bool ScopePicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched != image_w_) return false;
    switch (event->type()) {
        // Consumed, so the widget paints nothing of its own over the picture.
        case QEvent::Paint: Paint(); return true;
        // Not consumed: the widget still handles its own resize after the plot is redrawn at the
        // new size.
        case QEvent::Resize: Redraw(); return false;
        case QEvent::MouseButtonPress: return MousePress(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove: return MouseMove(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease: return MouseRelease(*static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // The first click of the two placed a cursor: a double click only resets the view.
            cursor_[0] = beforePress_[0];
            cursor_[1] = beforePress_[1];
            ResetView();
            return true;
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            const int steps = e->angleDelta().y();
            if (steps == 0) return false;
            // angleDelta counts 120 per notch: 240 gives 0.8² = 0.64, and -120 gives 1.25. A
            // purely horizontal wheel movement (y = 0) is left to the widget.
            const double factor = std::pow(kWheelZoom, steps / 120.0);
            const QPoint at = e->position().toPoint();
            if (e->modifiers() & Qt::ControlModifier) ZoomValues(factor, at.y());
            else ZoomTime(factor, at.x());
            return true;
        }
        case QEvent::KeyPress: return Key(*static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu: {
            // The right button's menu opens on its release, when no box was dragged.
            auto* e = static_cast<QContextMenuEvent*>(event);
            // Menu requests that come from the keyboard or elsewhere open the menu at once; every
            // context-menu event is consumed.
            if (e->reason() != QContextMenuEvent::Mouse) ContextMenu(e->globalPos());
            return true;
        }
        default: return false;
    }
}

}  // namespace ordalis
