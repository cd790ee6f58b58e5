#pragma once

#include "scope/Axis.h"
#include "scope/CurveDrawing.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace ordalis::scope {

// One curve. Colour is 0xAABBGGRR (a platform colour value with alpha on top).
struct TraceInfo {
    bool Visible = false;
    QString Name;
    QString Unit;
    quint32 Colour = 0xFF000000u;
    ordalis::scope::Axis* Axis = nullptr;  // not owned
    QVector<double> Values;
};

// A range of values shown, From < To.
struct ViewRange {
    double From = 0, To = 1;
    bool operator==(const ViewRange&) const = default;
};

struct PlotRect {
    int left = 0, top = 0, height = 0, width = 0;
};

// Text metrics of the picture's font.
struct TextMetrics {
    int h = 0, w0 = 0, wM = 0, w000 = 0, wDash = 0;
};

// The oscilloscope picture: up to six curves over one time axis, each with a value axis
// of its own or shared with earlier curves of the same name, value axes alternating left
// and right, ticks, labels, grid and title. Fill the public fields, call Draw.
class Oscope {
public:
    // How curves are drawn. Fast folds the samples of each pixel column; PerSegment joins
    // every pair of samples with its own line (slow; kept as the reference drawing).
    enum class CurveMode { Fast, PerSegment };

    std::array<TraceInfo, 6> Traces;
    TraceInfo X;  // Name: time-axis title; Values: time of each sample in seconds
    QImage Bitmap;
    bool Grid = true;
    QString Title;
    bool Markers = false;  // no point markers are drawn either way
    bool AntiAlias = true;
    bool Lines = true;     // samples are joined by lines either way
    QList<Axis*> LeftAxes, RightAxes, YAxes, XAxes;
    int TitleX = 0, TitleY = 0;
    std::unique_ptr<Axis> XAxisObject;
    QRect XBand, LeftBand, RightBand;
    PlotRect PlotArea;
    CurveMode Curves = CurveMode::Fast;
    // The part shown. XView: the time range (none: the whole of X.Values, ticks as the
    // plain picture has them). YViews: the value range of an axis, in its units, by the
    // axis's title (none: its whole range); its ticks are laid out as the whole range's,
    // so every value axis keeps sharing tick rows. ValueRanges: each value axis's whole
    // range of values, by title, as the last Draw found it.
    std::optional<ViewRange> XView;
    std::map<QString, ViewRange> YViews;
    std::map<QString, ViewRange> ValueRanges;
    // Value axes from zero (amplitudes): 0 is in every range and is the lowest tick.
    bool ValuesFromZero = false;
    // A reference capture drawn under the curves, lighter: a curve on the value axis of
    // the curve of the same name, or else on a value axis of its own, over ReferenceX
    // (already on this picture's time scale; the time axis spans it too).
    // The lines of ReferenceLabel (split at '\n') and then Notes are written a line each
    // in the top-right corner of the plot area, over the curves, shortened to fit it.
    std::array<TraceInfo, 6> Reference;
    QVector<double> ReferenceX;
    QVector<double> ReferenceTime;  // the reference's own time of each sample (empty: ReferenceX)
    QString ReferenceLabel;
    QStringList Notes;

    Oscope();
    ~Oscope();
    Oscope(const Oscope&) = delete;
    Oscope& operator=(const Oscope&) = delete;

    // Draws the picture at the given size and returns it (ARGB32_Premultiplied; convert
    // once if a window needs another format). Axes and layout stay readable until the
    // next Draw. Axes, labels and titles are kept from the previous Draw when its size,
    // ticks, scales and texts are the same: only the plot area is drawn again.
    const QImage& Draw(QSize size);
    // The next Draw draws everything anew.
    void ForgetLayout() { m_drawnKey.reset(); }
    // Takes over the picture an earlier plot drew (a new capture in the same window): its
    // image is reused and its axes, labels and titles kept when the layout is the same.
    void TakeDrawnPicture(Oscope& earlier);
    bool SavePng(const QString& path) const;

    bool TakesPart(int i) const { return Traces[i].Visible && !Traces[i].Name.isEmpty(); }
    const TextMetrics& Metrics() const { return m_text; }

    void AssignYAxes();
    void CreateXAxis();
    void FitXTicks(int w);
    int SideWidth(const QList<Axis*>& list) const;

    struct LayoutKey;

private:
    void Layout();
    void PaintBackground();
    void IncludeReference();
    Axis* NewValueAxis(const TraceInfo& trace);
    LayoutKey CurrentKey() const;
    void DrawNotes();
    void DrawCurve(const TraceInfo& trace, const QVector<double>& xs, quint32 colour, std::vector<QPoint>& scratch);
    void DrawXAxis();
    void DrawYAxes(bool left);
    void DrawGridAndCurves();
    void DrawTitle();
    void TextOut(int x, int y, const QString& text);
    void Rectangle(int x1, int y1, int x2, int y2);
    void LineTo(int x1, int y1, int x2, int y2);

    std::vector<std::unique_ptr<Axis>> m_valueAxes;
    std::unique_ptr<QPainter> m_painter;
    TextMetrics m_text;
    std::shared_ptr<const LayoutKey> m_drawnKey;  // what the bitmap's bands show
    std::vector<ColumnRun> m_runs;  // pixel columns of the time values at m_runsFor
    const double* m_runsFor = nullptr;
    int m_runsCount = 0;
};

// 0xAABBGGRR to 0xAARRGGBB.
constexpr quint32 ToArgb(quint32 c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

}  // namespace ordalis::scope
