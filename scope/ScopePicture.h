#pragma once
// The picture of the oscilloscope window (Image321): shows the last drawn plot 1:1 from
// its top-left corner, redraws it at the new size when the control is resized, and holds
// two cursors (click to place, drag to move) with a read-out of the time and each
// curve's value at each cursor and their difference. A context menu offers the export.
// Zoom and pan: the wheel zooms the time axis around the pointer (with Ctrl the value
// axes), a box dragged with the right button or Shift + left zooms to it, the middle
// button or Ctrl + left pans, a double click or Home shows the whole plot again, + and -
// zoom around the middle. The view stays when a new plot of the same kind is shown.
// It watches a plain widget through an event filter, so it is no window of its own.
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/WholeFile.h"
#include "scope/Oscope.h"

class QWidget;
class QPainter;
class QMouseEvent;
class QKeyEvent;

namespace ordalis {

class ScopePicture : public QObject {
public:
    explicit ScopePicture(QWidget* image);
    ~ScopePicture() override;

    // Draws the plot at the control's size and keeps it for later redraws and cursors.
    // keepView false: the new plot is shown whole without cursors (another kind of plot).
    void Show(std::unique_ptr<scope::Oscope> plot, bool keepView = true);
    bool HasPlot() const { return plot_ != nullptr; }
    const scope::Oscope* Plot() const { return plot_.get(); }
    scope::Oscope* MutablePlot() { return plot_.get(); }
    const QImage& Image() const;
    // Draws the plot again (after a caller changed it).
    void Redraw();

    // The view: the time range shown (none: the whole plot) and the value range of each
    // zoomed value axis in its units, by the axis's title (none: its whole range; kept so
    // through captures of other amplitudes). Pixels are those of the control.
    using ValueViews = std::map<QString, scope::ViewRange>;
    const std::optional<scope::ViewRange>& TimeView() const { return xView_; }
    const ValueViews& ValueView() const { return yViews_; }
    void ZoomTime(double factor, int x);
    void ZoomValues(double factor, int y);
    void ZoomToBox(const QRect& box);
    void PanBy(QPoint delta);
    void ResetView();
    // Writes the picture as PNG atomically; false with the reason in *error (when given).
    bool SavePng(const QString& path, FileWriteError* error) const;
    bool SavePng(const QString& path, QString* error = nullptr) const;

    // Cursor positions as sample indices (-1: not placed).
    int Cursor(int which) const { return cursor_[which]; }
    void PlaceCursorAt(int x);  // as a click at pixel column x
    void ClearCursors();
    // The read-out lines as drawn (empty without a cursor): per cursor the horizontal
    // value and each curve's, then the reference's values there, then the differences.
    QStringList ReadOut() const;
    // The horizontal quantity of the read-out: "t" in "s" (the default), "f" in "Hz".
    void SetReadOutAxis(const QString& symbol, const QString& unit);

    // Context-menu entries; the window fills them (texts by language).
    std::function<void()> OnSaveCsv, OnSavePng;
    std::function<QString(int which)> MenuText;  // 0 CSV, 1 PNG, 2 clear cursors

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Cursor, Box, Pan };
    void Paint();
    bool MousePress(const QMouseEvent& e);
    bool MouseMove(const QMouseEvent& e);
    bool MouseRelease(const QMouseEvent& e);
    bool Key(const QKeyEvent& e);
    double TimeAt(int x) const;
    double ValueAt(const scope::Axis& axis, int y) const;
    scope::ViewRange ValueViewOf(const scope::Axis& axis) const;
    scope::ViewRange WholeTime() const;
    void SetTimeView(scope::ViewRange v);
    void SetValueViews(const std::function<scope::ViewRange(const scope::Axis&)>& view);
    void PaintReadOut(QPainter& p);
    int SampleAt(int x) const;
    int PixelOf(int sample) const;
    void ContextMenu(const QPoint& global);

    QWidget* image_w_;
    std::unique_ptr<scope::Oscope> plot_;
    int cursor_[2] = {-1, -1};
    int dragging_ = -1;
    int beforePress_[2] = {-1, -1};  // the cursors before the last press
    std::optional<scope::ViewRange> xView_;
    ValueViews yViews_;
    Drag drag_ = Drag::None;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint dragFrom_, dragTo_;
    QString xSymbol_ = QStringLiteral("t"), xUnit_ = QStringLiteral("s");
};

}  // namespace ordalis
