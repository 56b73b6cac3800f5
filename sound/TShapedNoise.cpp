#include "sound/TShapedNoise.h"

#include <algorithm>
#include <cmath>

namespace {

// Every resonance of the fitted envelope is widened to at least this, so a
// steady tone gives noise around it rather than the tone again, and the
// filter stays well away from ringing on.
constexpr double BandwidthHz = 50;
// A noise floor 60 dB under the audio keeps the fit sound on audio that is
// nearly a pure tone; any higher, and the hiss it adds to a low tone at a
// high rate steps further from sample to sample than the tone ever does.
constexpr double FloorShare = 1e-6;

} // namespace

void TShapedNoise::Configure(uint32_t rate, uint16_t channels, size_t maxFrames) {
    Rate = std::max<uint32_t>(rate, 1000);
    Channels = std::max<uint16_t>(channels, 1);
    // About one pole pair per kHz of bandwidth, as speech coders use.
    Taps = std::clamp<size_t>(Rate / 800, 8, 24);
    Coeffs.assign(Taps * Channels, 0);
    Memory.assign(Taps * Channels, 0);
    Gains.assign(Channels, 0);
    Work.assign(Taps + 1, 0);
    Windowed.reserve(maxFrames);
    Autocorrelation.assign(Taps + 1, 0);
    Impulse.assign(Taps, 0);
}

double TShapedNoise::ImpulseEnergy(const double* a) {
    // The synthesis filter's power gain: the energy of its impulse response,
    // followed until it has died away (the widened poles see to that within
    // a tenth of a second).
    const size_t length = std::max<size_t>(256, Rate / 10);
    std::vector<double>& h = Impulse;
    std::fill(h.begin(), h.end(), 0.0);
    double energy = 0;
    for (size_t n = 0; n < length; ++n) {
        double y = n == 0 ? 1.0 : 0.0;
        for (size_t k = 0; k < Taps; ++k)
            y -= a[k] * h[k];
        std::copy_backward(h.begin(), h.end() - 1, h.end());
        h[0] = y;
        energy += y * y;
    }
    return energy;
}

void TShapedNoise::FitChannel(const int16_t* frames, size_t count, size_t levelFrames, uint16_t c) {
    double* a = Coeffs.data() + c * Taps;
    std::fill(a, a + Taps, 0.0);
    Gains[c] = 0;
    if (count <= Taps)
        return;
    // Autocorrelation of the Hann-windowed audio.
    std::vector<double>& x = Windowed;
    x.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / count);
        x[i] = w * frames[i * Channels + c];
    }
    std::vector<double>& r = Autocorrelation;
    std::fill(r.begin(), r.end(), 0.0);
    for (size_t lag = 0; lag <= Taps; ++lag)
        for (size_t i = lag; i < count; ++i)
            r[lag] += x[i] * x[i - lag];
    if (r[0] < 1e-3)
        return; // silence
    r[0] *= 1 + FloorShare;
    // Levinson-Durbin: the predictor, stable by construction.
    std::vector<double>& tmp = Work;
    double error = r[0];
    for (size_t i = 0; i < Taps; ++i) {
        double acc = r[i + 1];
        for (size_t k = 0; k < i; ++k)
            acc += a[k] * r[i - k];
        const double reflection = -acc / error;
        std::copy(a, a + i, tmp.begin());
        for (size_t k = 0; k < i; ++k)
            a[k] = tmp[k] + reflection * tmp[i - 1 - k];
        a[i] = reflection;
        error *= 1 - reflection * reflection;
        if (error <= 0)
            break;
    }
    const double gamma = 1 - M_PI * BandwidthHz / Rate;
    double g = gamma;
    for (size_t k = 0; k < Taps; ++k, g *= gamma)
        a[k] *= g;
    // The level: the power of the audio's end, the part a gap follows.
    const size_t from = count - std::min(count, std::max<size_t>(levelFrames, 1));
    double power = 0;
    for (size_t i = from; i < count; ++i) {
        const double v = frames[i * Channels + c];
        power += v * v;
    }
    power /= static_cast<double>(count - from);
    Gains[c] = std::sqrt(power / ImpulseEnergy(a));
}

void TShapedNoise::Learn(const int16_t* frames, size_t count, size_t levelFrames) {
    for (uint16_t c = 0; c < Channels; ++c)
        FitChannel(frames, count, levelFrames, c);
    std::fill(Memory.begin(), Memory.end(), 0.0);
}

double TShapedNoise::Excitation() {
    // xorshift32: cheap, and the same noise every run, so tests repeat.
    Seed ^= Seed << 13;
    Seed ^= Seed >> 17;
    Seed ^= Seed << 5;
    // Uniform in [-sqrt 3, sqrt 3): unit variance.
    return (static_cast<double>(Seed) / 4294967296.0 * 2 - 1) * 1.7320508075688772;
}

void TShapedNoise::NextFrame(double* out) {
    const double e = Excitation();
    for (uint16_t c = 0; c < Channels; ++c) {
        const double* a = Coeffs.data() + c * Taps;
        double* m = Memory.data() + c * Taps;
        double y = e;
        for (size_t k = 0; k < Taps; ++k)
            y -= a[k] * m[k];
        std::copy_backward(m, m + Taps - 1, m + Taps);
        m[0] = y;
        out[c] = Gains[c] * y;
    }
}
