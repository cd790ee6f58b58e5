/*
 * Holds the capture last shown and an optional reference capture, each with its origin, and draws
 * them through ScopePicture. Every Redraw builds a new plot and hands it over: either the capture
 * over time with the reference beneath it, or the amplitude spectrum of each channel. The bar's
 * buttons change the view or the reference and then redraw. Without a live capture Redraw does
 * nothing, so a reference loaded earlier waits for the next capture. Drawing the spectrum also
 * fills spectra_ and peaks_, which PeakText and the spectrum CSV read afterwards.
 */
#include "scope/ScopeViews.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <cmath>

#include "core/DriveAccess.h"
#include "core/TraceVariables.h"
#include "scope/Oscope.h"
#include "scope/ScopePicture.h"
#include "scope/ScopeTexts.h"

namespace ordalis {

using namespace scopetext;

namespace {
// Both texts of the time picture stay Chinese in either language.
const char* const kTimeTitle = "时间(秒)";
const char* const kPlotTitle = "示波器";
constexpr quint8 kReferenceAlpha = 0x70;  // fainter than the live curves, under them

// Four significant digits for texts in the picture, e.g. 1234.5678 gives 1235.
QString Short(double v) { return QString::number(v, 'g', 4); }
// Twelve significant digits for the CSV, so exported values keep nearly all their precision.
QString Number(double v) { return QString::number(v, 'g', 12); }

// Names a widget and returns it, so creating and naming fit in one expression; the names let
// findChild find the widgets.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// kChannelRgb holds 0xRRGGBB; red and blue swap places and alpha goes on top. Channel 5 (k 4,
// 0xDF12F5) at full alpha gives 0xFFF512DF. k must lie in 0..5 because it indexes the array
// directly.
quint32 ScopeViews::ChannelColour(int k, quint8 alpha) {
    const unsigned rgb = kChannelRgb[size_t(k)];
    return (quint32(alpha) << 24) | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// The bar starts with decibel and keep disabled, since no capture is shown and the spectrum button
// is up.
ScopeViews::ScopeViews(DriveAccess& drive, const TraceInfoTable& info, ScopePicture& picture, QWidget* parent)
    : QWidget(parent), drive_(drive), info_(info), picture_(picture) {
    setObjectName(QStringLiteral("PictureBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    spectrum_ = Named(new QPushButton(this), "SpectrumButton");
    spectrum_->setCheckable(true);
    decibel_ = Named(new QCheckBox(this), "DecibelBox");
    keep_ = Named(new QPushButton(this), "KeepReference");
    load_ = Named(new QPushButton(this), "LoadReference");
    clear_ = Named(new QPushButton(this), "ClearReference");
    for (QWidget* w : std::initializer_list<QWidget*>{spectrum_, decibel_}) row->addWidget(w);
    row->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{keep_, load_, clear_}) row->addWidget(w);
    row->addStretch(1);
    // Enabling comes first, so the decibel box follows the spectrum button before the new plot is
    // drawn.
    connect(spectrum_, &QPushButton::toggled, this, [this] {
        EnableForCapture();
        Redraw(false);  // another kind of plot: shown whole
    });
    connect(decibel_, &QCheckBox::toggled, this, [this] { Redraw(true); });
    connect(keep_, &QPushButton::clicked, this, [this] { KeepReference(); });
    connect(load_, &QPushButton::clicked, this, [this] { LoadClicked(); });
    connect(clear_, &QPushButton::clicked, this, [this] { ClearReference(); });
    EnableForCapture();
}

ScopeViews::~ScopeViews() = default;

// Names, units and titles go into a plot when it is built, so a language change rebuilds it,
// keeping the zoom.
void ScopeViews::ApplyTexts(uint8_t lang) {
    spectrum_->setText(kSpectrum.Text(lang));
    decibel_->setText(kDecibel.Text(lang));
    keep_->setText(kKeepReference.Text(lang));
    load_->setText(kLoadReference.Text(lang));
    clear_->setText(kClearReference.Text(lang));
    if (live_) Redraw(true);
}

bool ScopeViews::SpectrumShown() const { return spectrum_->isChecked(); }
// setChecked emits toggled only on a change, which redraws through the connections made in the
// constructor.
void ScopeViews::ShowSpectrum(bool on) { spectrum_->setChecked(on); }
void ScopeViews::ShowDecibel(bool on) { decibel_->setChecked(on); }

// A reference kept or loaded before stays and is drawn with the new capture.
void ScopeViews::ShowCapture(const CaptureResult& r, const CaptureOrigin& origin) {
    live_ = Shown{r, origin};
    EnableForCapture();
    Redraw(true);
}

// Clears peaks_ so PeakText is empty; the reference and the picture itself are left as they are.
void ScopeViews::ForgetCapture() {
    live_.reset();
    peaks_.clear();
    EnableForCapture();
}

// The view can be chosen before a capture; keeping a reference needs one.
void ScopeViews::EnableForCapture() {
    decibel_->setEnabled(spectrum_->isChecked());
    keep_->setEnabled(live_.has_value());
}

void ScopeViews::Status(const QString& text) const {
    if (OnStatus) OnStatus(text);
}

// Builds a new plot each time; the read-out axis is frequency in Hz for the spectrum, time in
// seconds otherwise.
void ScopeViews::Redraw(bool keepView) {
    if (!live_) return;
    picture_.Show(SpectrumShown() ? SpectrumPlot() : TimePlot(), keepView);
    picture_.SetReadOutAxis(SpectrumShown() ? QStringLiteral("f") : QStringLiteral("t"),
                            SpectrumShown() ? QStringLiteral("Hz") : QStringLiteral("s"));
}

std::unique_ptr<scope::Oscope> ScopeViews::TimePlot() const {
    const CaptureResult& r = live_->capture;
    const uint8_t lang = drive_.Language();
    auto plot = std::make_unique<scope::Oscope>();
    // A channel keeps its index in the plot, so its curve has the colour of its trace-page label;
    // channels with code 0 are skipped.
    for (int k = 0; k < TraceChannels; ++k) {
        const int code = r.Codes[size_t(k)];
        if (code == 0) continue;
        scope::TraceInfo& t = plot->Traces[size_t(k)];
        t.Visible = true;
        t.Name = QString::fromUtf8(info_[code].Name(lang));
        t.Unit = QString::fromUtf8(info_[code].Unit(lang));
        t.Colour = ChannelColour(k);
        const std::vector<double>& v = r.Values[size_t(k)];
        t.Values = QVector<double>(v.begin(), v.end());
    }
    plot->X.Values = QVector<double>(r.Times.begin(), r.Times.end());
    plot->X.Name = QString::fromUtf8(kTimeTitle);
    plot->Title = QString::fromUtf8(kPlotTitle);
    // The reference is added last because it is placed on this plot's time axis.
    AddReference(*plot);
    return plot;
}

// The reference under the live curves. A channel whose variable the live capture has goes
// in that live channel's place (its colour, number and axis); the others in free places,
// each on a value axis of its own. The same sample interval: on the live time axis as it
// is (a longer or shorter reference ends later or earlier). Another interval: stretched
// onto the live time span, its own time kept for the read-out and the factor said.
void ScopeViews::AddReference(scope::Oscope& plot) const {
    // The front and back of the live time axis are read below, so an empty axis, like no
    // reference, adds nothing.
    if (!reference_ || plot.X.Values.isEmpty()) return;
    const CaptureResult& ref = reference_->capture;
    const uint8_t lang = drive_.Language();
    const bool sameInterval = ref.SampleIntervalNs == live_->capture.SampleIntervalNs;
    const double refSpan = ref.Times.empty() ? 0 : ref.Times.back() - ref.Times.front();
    const double stretch =
        sameInterval || !(refSpan > 0) ? 1.0 : (plot.X.Values.back() - plot.X.Values.front()) / refSpan;
    plot.ReferenceX.reserve(qsizetype(ref.Times.size()));
    // Each reference time is shifted to start where the live axis starts.
    for (double t : ref.Times) plot.ReferenceX.append(plot.X.Values.front() + (t - ref.Times.front()) * stretch);
    if (!sameInterval) plot.ReferenceTime = QVector<double>(ref.Times.begin(), ref.Times.end());
    const auto& live = live_->capture.Codes;
    std::array<int, TraceChannels> place;
    place.fill(-1);
    std::array<bool, TraceChannels> taken{};
    // First pass: a reference channel takes the first untaken live channel with the same variable
    // code, so two reference channels of one variable need two such live channels.
    for (int k = 0; k < TraceChannels; ++k) {
        const int code = ref.Codes[size_t(k)];
        for (int j = 0; j < TraceChannels && code != 0 && place[size_t(k)] < 0; ++j)
            if (!taken[size_t(j)] && live[size_t(j)] == code) place[size_t(k)] = j, taken[size_t(j)] = true;
    }
    for (int k = 0; k < TraceChannels; ++k) {
        const int code = ref.Codes[size_t(k)];
        if (code == 0) continue;
        const bool matched = place[size_t(k)] >= 0;
        // Second pass, for unmatched channels only: the first untaken place with no live curve,
        // else the first untaken place of all. Each of at most TraceChannels reference channels
        // takes a distinct one of TraceChannels places, so one is always found.
        for (int j = 0; j < TraceChannels && !matched && place[size_t(k)] < 0; ++j)
            if (!taken[size_t(j)] && live[size_t(j)] == 0) place[size_t(k)] = j, taken[size_t(j)] = true;
        for (int j = 0; j < TraceChannels && place[size_t(k)] < 0; ++j)
            if (!taken[size_t(j)]) place[size_t(k)] = j, taken[size_t(j)] = true;
        scope::TraceInfo& t = plot.Reference[size_t(place[size_t(k)])];
        t.Visible = true;
        t.Name = QString::fromUtf8(info_[code].Name(lang));
        t.Unit = QString::fromUtf8(info_[code].Unit(lang));
        // A matched curve takes its live channel's colour, e.g. reference channel 3 on live
        // channel 1 is drawn in channel 1's red; an unmatched one keeps its own channel's colour.
        t.Colour = ChannelColour(matched ? place[size_t(k)] : k, kReferenceAlpha);
        t.Values = QVector<double>(ref.Values[size_t(k)].begin(), ref.Values[size_t(k)].end());
    }
    plot.ReferenceLabel = kReferenceLabel.Text(lang).arg(
        reference_->origin.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The English scale text begins with a space; trimmed, it stands on its own line under the
    // label.
    if (!sameInterval) plot.ReferenceLabel += u'\n' + kReferenceOwnScale.Text(lang).arg(Short(stretch)).trimmed();
}

// Not const, because it refills spectra_ and peaks_, which SpectrumCsv and PeakText read. Each
// spectrum is reset first, so a channel without a variable or with an empty spectrum leaves an
// empty entry that SpectrumCsv skips.
std::unique_ptr<scope::Oscope> ScopeViews::SpectrumPlot() {
    const CaptureResult& r = live_->capture;
    const uint8_t lang = drive_.Language();
    const bool db = decibel_->isChecked();
    const double interval = double(r.SampleIntervalNs) / 1e9;
    auto plot = std::make_unique<scope::Oscope>();
    peaks_.clear();
    for (int k = 0; k < TraceChannels; ++k) {
        scope::Spectrum& s = spectra_[size_t(k)];
        s = {};
        const int code = r.Codes[size_t(k)];
        if (code == 0) continue;
        s = scope::AmplitudeSpectrum(r.Values[size_t(k)], interval,
                                     db ? scope::SpectrumScale::Decibel : scope::SpectrumScale::Linear);
        if (s.Frequencies.empty()) continue;
        scope::TraceInfo& t = plot->Traces[size_t(k)];
        t.Visible = true;
        t.Name = QString::fromUtf8(info_[code].Name(lang));
        t.Unit = db ? QStringLiteral("dB") : QString::fromUtf8(info_[code].Unit(lang));
        t.Colour = ChannelColour(k);
        t.Values = QVector<double>(s.Amplitudes.begin(), s.Amplitudes.end());
        // The frequency axis comes from the first channel with a spectrum.
        if (plot->X.Values.isEmpty()) plot->X.Values = QVector<double>(s.Frequencies.begin(), s.Frequencies.end());
        // Reads e.g. "1: 12.5 Hz 0.2 V" once the 1-based channel number is put in front.
        const QString peak = s.PeakBin >= 0 ? QStringLiteral("%1 Hz %2 %3").arg(Short(s.PeakFrequency()),
                                                                                Short(s.PeakAmplitude()), t.Unit)
                                            : kNoPeak.Text(lang);
        peaks_ << QStringLiteral("%1: %2").arg(k + 1).arg(peak);
    }
    // ValuesFromZero is set only for the linear scale; dB values can be negative.
    plot->ValuesFromZero = !db;
    plot->X.Name = kFrequencyTitle.Text(lang);
    // Each channel's peak a line in the plot's corner; the title says what they are.
    plot->Title = kSpectrumTitle.Text(lang);
    if (!peaks_.isEmpty()) plot->Title += QStringLiteral("  —  ") + kPeak.Text(lang);
    plot->Notes = peaks_;
    return plot;
}

void ScopeViews::KeepReference() {
    if (!live_) return;
    // The live capture and its origin are copied, so a later capture does not change the
    // reference.
    reference_ = live_;
    Redraw(true);
}

// On every failure reference_ stays as it was, and *why, when given, gets the reason.
bool ScopeViews::LoadReference(const QString& path, QString* why) {
    const uint8_t lang = drive_.Language();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) *why = kReferenceUnreadable.Text(lang).arg(path);
        return false;
    }
    // The size is checked before reading, and the read itself takes at most that many bytes.
    if (file.size() > kMaxCaptureCsvBytes) {
        if (why) *why = kReferenceTooLarge.Text(lang).arg(path).arg(kMaxCaptureCsvBytes >> 20);
        return false;
    }
    Shown loaded;
    int badLine = 0;
    if (!ReadCaptureCsv(QString::fromUtf8(file.read(kMaxCaptureCsvBytes)), loaded.capture, loaded.origin, &badLine)) {
        // A bad line of 0 means the header was not found.
        if (why)
            *why = badLine == 0 ? kReferenceNoHeader.Text(lang).arg(path)
                                : kReferenceNotCapture.Text(lang).arg(path).arg(badLine);
        return false;
    }
    reference_ = std::move(loaded);
    Redraw(true);
    return true;
}

void ScopeViews::LoadClicked() {
    // With no dialog handler, or an empty answer as on cancel, nothing is loaded and the status
    // bar is left as it is.
    const QString path = AskOpenPath ? AskOpenPath(kCsvFilter.Text(drive_.Language())) : QString();
    if (path.isEmpty()) return;
    QString why;
    Status(LoadReference(path, &why) ? kReferenceLoaded.Text(drive_.Language()).arg(path) : why);
}

void ScopeViews::ClearReference() {
    reference_.reset();
    Redraw(true);
}

// Uses spectra_ from the last SpectrumPlot. SaveCsv calls it only while the spectrum is shown, and
// toggling decibel redraws, so the header's scale agrees with the values.
QString ScopeViews::SpectrumCsv() const {
    const CaptureResult& r = live_->capture;
    const CaptureOrigin& o = live_->origin;
    const uint8_t lang = drive_.Language();
    QString out;
    out += QStringLiteral("# Spectrum,Hann window,%1\n").arg(decibel_->isChecked() ? "dB" : "linear");
    out += QStringLiteral("# Date,%1\n").arg(o.When.toString(Qt::ISODate));
    out += QStringLiteral("# Drive,%1,address %2\n").arg(o.Model).arg(o.Address);
    out += QStringLiteral("# Sample interval (s),%1\n").arg(Number(double(r.SampleIntervalNs) / 1e9));
    out += QStringLiteral("# Samples,%1\n").arg(r.SampleCount);
    // One column per channel with a spectrum, titled like "2 name (unit)".
    QString titles = QStringLiteral("Frequency (Hz)");
    size_t bins = 0;
    for (int k = 0; k < TraceChannels; ++k) {
        const scope::Spectrum& s = spectra_[size_t(k)];
        if (s.Frequencies.empty()) continue;
        const QString unit = decibel_->isChecked() ? QStringLiteral("dB") : QString::fromUtf8(info_[r.Codes[size_t(k)]].Unit(lang));
        titles += QStringLiteral(",%1 %2 (%3)").arg(k + 1).arg(VariableName(r.Codes[size_t(k)], lang), unit);
        bins = s.Frequencies.size();
    }
    out += titles + u'\n';
    // Each row starts with the frequency of the first channel with a spectrum, then one amplitude
    // per such channel.
    for (size_t i = 0; i < bins; ++i) {
        QString row;
        for (int k = 0; k < TraceChannels; ++k) {
            const scope::Spectrum& s = spectra_[size_t(k)];
            if (s.Frequencies.empty()) continue;
            if (row.isEmpty()) row = Number(s.Frequencies[i]);
            row += u',' + Number(s.Amplitudes[i]);
        }
        out += row + u'\n';
    }
    return out;
}

bool ScopeViews::SaveCsv(const QString& path, FileWriteError* error) const {
    if (!live_) return false;
    if (SpectrumShown()) return WriteWholeFile(path, SpectrumCsv().toUtf8(), error);
    // The date, drive and address stay the capture's own.
    CaptureOrigin origin = live_->origin;
    origin.Language = drive_.Language();  // names and units in the language of the export
    return WriteCaptureCsv(path, live_->capture, origin, info_, error);
}

}  // namespace ordalis
