#pragma once
// The amplitude spectrum of one channel of a capture: the mean and linear trend taken
// out (0 Hz reads nearly 0), Hann window, real transform (FFTW), one-sided. A sine of amplitude A reads A at its bin (less when it falls between
// bins); in dB 20 log10 of that, 0 dB being one unit of the channel. No Qt, no widgets.
#include <cstddef>
#include <vector>

namespace ordalis::scope {

enum class SpectrumScale { Linear, Decibel };

struct Spectrum {
    std::vector<double> Frequencies;  // Hz: bin k is k / (n x interval), 0 ... n / 2
    std::vector<double> Amplitudes;   // in the scale asked for
    // The highest local maximum from bin 2 on when it stands at least 4 times the median
    // bin; -1: none (noise alone, or a flat channel).
    int PeakBin = -1;
    double PeakFrequency() const { return PeakBin < 0 ? 0 : Frequencies[std::size_t(PeakBin)]; }
    double PeakAmplitude() const { return PeakBin < 0 ? 0 : Amplitudes[std::size_t(PeakBin)]; }
};

// values: n >= 2 samples intervalSeconds apart; empty result otherwise. The transform's
// plan is made once per length and kept (a redraw transforms again without planning).
Spectrum AmplitudeSpectrum(const std::vector<double>& values, double intervalSeconds, SpectrumScale scale);
// How many lengths have a plan kept.
std::size_t KeptSpectrumPlans();

}  // namespace ordalis::scope
