#pragma once
// Shared by the windows of this folder: a part of the oscilloscope window, no window.
// The views of a capture in the oscilloscope picture, and the bar above the picture that
// chooses them: the capture over time, with a reference capture drawn under it (kept from
// an earlier capture or loaded from a CSV this program exported), or the amplitude
// spectrum of its channels, linear or in dB, with each channel's highest peak read out.
// Draws through ScopePicture and exports what it shows as CSV.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/CaptureExport.h"
#include "core/CaptureSequence.h"
#include "core/WholeFile.h"
#include "scope/FrequencyAnalysis.h"

class QCheckBox;
class QPushButton;

namespace ordalis {

class DriveAccess;
class ScopePicture;
namespace scope {
class Oscope;
}

class ScopeViews : public QWidget {
public:
    ScopeViews(DriveAccess& drive, const TraceInfoTable& info, ScopePicture& picture, QWidget* parent);
    ~ScopeViews() override;

    // Draws a completed capture in the view chosen now, keeping the user's zoom.
    void ShowCapture(const CaptureResult& r, const CaptureOrigin& origin);
    // Another plot (the demonstration) is shown: no capture to view or export.
    void ForgetCapture();
    bool HasCapture() const { return live_.has_value(); }
    const CaptureOrigin& Origin() const { return live_->origin; }

    bool SpectrumShown() const;
    void ShowSpectrum(bool on);
    void ShowDecibel(bool on);
    // "1: 100 Hz 0.2 V  2: …" of the spectrum shown; empty in the time view.
    QString PeakText() const { return peaks_.join(QStringLiteral("  ")); }

    bool HasReference() const { return reference_.has_value(); }
    void KeepReference();
    // False with the reason in the language in *why (the file cannot be read or is none).
    bool LoadReference(const QString& path, QString* why);
    void ClearReference();

    // The CSV of what is shown: the capture, or its spectrum.
    bool SaveCsv(const QString& path, FileWriteError* error) const;

    void ApplyTexts(uint8_t lang);
    // Which file to load (a file dialog; tests replace it). Empty: cancelled.
    std::function<QString(const QString& filter)> AskOpenPath;
    std::function<void(const QString&)> OnStatus;

    // Channel colours (RGB) of channels 1..6.
    static constexpr std::array<unsigned, 6> kChannelRgb = {0xFF0000, 0x00FF00, 0xFFFF00,
                                                           0x00FFFF, 0xDF12F5, 0xFFFFFF};
    // 0xAABBGGRR of channel k (0..5).
    static quint32 ChannelColour(int k, quint8 alpha = 0xFF);

private:
    struct Shown {
        CaptureResult capture;
        CaptureOrigin origin;
    };
    void Redraw(bool keepView);
    std::unique_ptr<scope::Oscope> TimePlot() const;
    std::unique_ptr<scope::Oscope> SpectrumPlot();
    void AddReference(scope::Oscope& plot) const;
    QString SpectrumCsv() const;
    void LoadClicked();
    void EnableForCapture();
    void Status(const QString& text) const;

    DriveAccess& drive_;
    const TraceInfoTable& info_;
    ScopePicture& picture_;
    QPushButton* spectrum_;
    QCheckBox* decibel_;
    QPushButton* keep_;
    QPushButton* load_;
    QPushButton* clear_;
    std::optional<Shown> live_, reference_;
    QStringList peaks_;
    std::array<scope::Spectrum, TraceChannels> spectra_;  // of the spectrum shown
};

}  // namespace ordalis
