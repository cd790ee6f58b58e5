#include "scope/FrequencyAnalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>

namespace ordalis::scope {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFloor = 1e-12;  // below this a bin reads -240 dB
constexpr double kFlat = 1e-9;    // what is left after the line, relative to the samples
constexpr double kClearPeak = 4;  // a peak stands at least this many times the median bin

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
struct PlanDestroy {
    void operator()(fftw_plan p) const { fftw_destroy_plan(p); }
};

// values less their least-squares line (the mean and a linear trend): the steady part and a
// slow drift would otherwise fill the lowest bins and leak into the next ones through the
// window. Samples that are not finite count as 0.
std::vector<double> Detrended(const std::vector<double>& values, bool& flat) {
    const size_t n = values.size();
    std::vector<double> v(n);
    double sumY = 0, sumXY = 0;
    for (size_t i = 0; i < n; ++i) {
        v[i] = std::isfinite(values[i]) ? values[i] : 0.0;
        sumY += v[i];
        sumXY += double(i) * v[i];
    }
    const double N = double(n), meanX = (N - 1) / 2, meanY = sumY / N;
    const double sxx = N * (N * N - 1) / 12;  // sum of (i - meanX)^2
    const double slope = (sumXY - N * meanX * meanY) / sxx;
    // Flat: nothing but rounding is left of the samples (all zero, steady or a clean ramp).
    double largest = 0, left = 0;
    for (size_t i = 0; i < n; ++i) {
        largest = std::max(largest, std::abs(v[i]));
        v[i] -= meanY + slope * (double(i) - meanX);
        left = std::max(left, std::abs(v[i]));
    }
    flat = !(left > kFlat * largest);
    return v;
}

// A length's transform: its arrays and its plan, made once. The spectra of a capture's
// channels and of every redraw share one length; the few lengths of a session are kept.
// (Planning is not thread-safe in FFTW; spectra are made on the window's thread.)
struct Plan {
    std::unique_ptr<double, FftwFree> in;
    std::unique_ptr<fftw_complex, FftwFree> out;
    std::unique_ptr<std::remove_pointer_t<fftw_plan>, PlanDestroy> plan;
};
constexpr std::size_t kMaxPlans = 8;

std::map<int, Plan>& Plans() {
    static std::map<int, Plan> plans;
    return plans;
}

Plan& PlanFor(int n) {
    std::map<int, Plan>& plans = Plans();
    const auto kept = plans.find(n);
    if (kept != plans.end()) return kept->second;
    if (plans.size() >= kMaxPlans) plans.erase(plans.begin());
    Plan p;
    p.in.reset(static_cast<double*>(fftw_malloc(sizeof(double) * size_t(n))));
    p.out.reset(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * size_t(n / 2 + 1))));
    p.plan.reset(fftw_plan_dft_r2c_1d(n, p.in.get(), p.out.get(), FFTW_ESTIMATE));
    return plans.emplace(n, std::move(p)).first->second;
}

}  // namespace

std::size_t KeptSpectrumPlans() { return Plans().size(); }

Spectrum AmplitudeSpectrum(const std::vector<double>& values, double intervalSeconds, SpectrumScale scale) {
    Spectrum s;
    const int n = static_cast<int>(values.size());
    if (n < 2 || !(intervalSeconds > 0)) return s;
    const int bins = n / 2 + 1;
    // Planned before the input is written (planning may overwrite the arrays).
    Plan& plan = PlanFor(n);
    double* const in = plan.in.get();
    const fftw_complex* const out = plan.out.get();
    // The periodic Hann window over the detrended samples; its sum turns a bin's
    // magnitude back into an amplitude.
    bool flat = false;
    const std::vector<double> v = Detrended(values, flat);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 * (1 - std::cos(2 * kPi * i / n));
        in[i] = w * v[size_t(i)];
        sum += w;
    }
    fftw_execute(plan.plan.get());
    s.Frequencies.resize(size_t(bins));
    s.Amplitudes.resize(size_t(bins));
    const double df = 1.0 / (n * intervalSeconds);
    for (int k = 0; k < bins; ++k) {
        const double re = out[k][0], im = out[k][1];
        // Both halves of the two-sided spectrum, except 0 Hz and the Nyquist bin of an even n.
        const bool single = k == 0 || (n % 2 == 0 && k == n / 2);
        s.Frequencies[size_t(k)] = k * df;
        s.Amplitudes[size_t(k)] = std::hypot(re, im) * (single ? 1 : 2) / sum;
    }
    // The highest local maximum from bin 2 on (a sine of one period in the capture is no
    // frequency to tune by, and what is left of a slow trend falls off from bin 1). It is
    // a peak only when it stands at least kClearPeak times the median of bins 1 on: noise
    // alone, or a flat channel, has none.
    for (int k = 2; k < bins && !flat; ++k) {
        const double a = s.Amplitudes[size_t(k)];
        const bool rising = a >= s.Amplitudes[size_t(k - 1)];
        const bool falling = k + 1 == bins || a > s.Amplitudes[size_t(k + 1)];
        if (rising && falling && (s.PeakBin < 0 || a > s.Amplitudes[size_t(s.PeakBin)])) s.PeakBin = k;
    }
    if (s.PeakBin >= 0 &&
        !(s.Amplitudes[size_t(s.PeakBin)] >= kClearPeak * Median({s.Amplitudes.begin() + 1, s.Amplitudes.end()})))
        s.PeakBin = -1;
    if (scale == SpectrumScale::Decibel)
        for (double& a : s.Amplitudes) a = 20 * std::log10(std::max(a, kFloor));
    return s;
}

}  // namespace ordalis::scope
