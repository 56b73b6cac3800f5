#include "sound/TResidualEchoSuppressor.h"

#include "platform/QvAssert.h"

#include <algorithm>
#include <cmath>

namespace {

// Bands of 400 Hz (four bins of a 10 ms window): narrow enough to keep the
// near talker's formants apart from the far end's, wide enough that the
// leak measured in them is steady.
constexpr size_t BinsPerBand = 4;
// A window is a whole number of these (80, 160 or 320 samples).
constexpr size_t Lanes = 8;
// The residual is taken out with this much to spare (6 dB): an estimate a
// little low must not leave an echo audible.
constexpr float Spare = 4.0f;
// The deepest a band goes: 40 dB, below which a residual echo is inaudible
// under the far end's own speech.
constexpr float Floor = 0.01f;
// The leak is the mean ratio of residual to estimate over the hops that hold
// echo alone, over about a tenth of a second of them; until the first such
// hop the filter is taken to leave all it estimates.
constexpr float LeakFollow = 0.05f;
constexpr float LeakStart = 1.0f, LeakLeast = 1e-5f, LeakMost = 10.0f;
// A band's echo estimate below this power tells nothing of the leak.
constexpr float EstimateFloor = 1.0f;
// The residual echo rings on for a while after its estimate: it is taken
// to fade by 1 dB a hop (20 dB in 0.1 s).
constexpr float Ringing = 0.8f;

} // namespace

TResidualEchoSuppressor::TResidualEchoSuppressor(size_t window)
    : Window(window), Bins(window / 2 + 1), Cos(Bins * window), Sin(Bins * window), Taper(window),
      ResidualIn(window), EstimateIn(window), Overlap(window / 2), BandOf(Bins),
      Leak((Bins + BinsPerBand - 1) / BinsPerBand, LeakStart), Expected(Leak.size()),
      Gain(Leak.size()), ReA(Bins), ImA(Bins), ReB(Bins), ImB(Bins), Frame(window),
      BandResidual(Leak.size()), BandEstimate(Leak.size()) {
    for (size_t n = 0; n < window; ++n) {
        const double a = 2 * M_PI * static_cast<double>(n) / static_cast<double>(window);
        // Its square and the square half a window on add up to one, so
        // analysis and synthesis with it give back what came in.
        Taper[n] = static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(a)));
    }
    // The whole transform as two tables, a row a bin: the rows are read
    // straight through, which the compiler turns into vector arithmetic.
    for (size_t k = 0; k < Bins; ++k)
        for (size_t n = 0; n < window; ++n) {
            const double a = 2 * M_PI * static_cast<double>((k * n) % window) / window;
            Cos[k * window + n] = static_cast<float>(std::cos(a));
            Sin[k * window + n] = static_cast<float>(std::sin(a));
        }
    for (size_t k = 0; k < Bins; ++k)
        BandOf[k] = k / BinsPerBand;
}

void TResidualEchoSuppressor::Transform(const std::vector<float>& x, std::vector<float>& re,
                                        std::vector<float>& im) {
    for (size_t n = 0; n < Window; ++n)
        Frame[n] = x[n] * Taper[n];
    for (size_t k = 0; k < Bins; ++k) {
        const float* c = Cos.data() + k * Window;
        const float* s = Sin.data() + k * Window;
        // Eight sums side by side, which the compiler keeps in one vector.
        float r[Lanes] = {}, i[Lanes] = {};
        for (size_t n = 0; n < Window; n += Lanes)
            for (size_t j = 0; j < Lanes; ++j) {
                r[j] += Frame[n + j] * c[n + j];
                i[j] -= Frame[n + j] * s[n + j];
            }
        float sumR = 0, sumI = 0;
        for (size_t j = 0; j < Lanes; ++j) {
            sumR += r[j];
            sumI += i[j];
        }
        re[k] = sumR;
        im[k] = sumI;
    }
}

void TResidualEchoSuppressor::Process(const float* residual, const float* estimate, bool echoOnly,
                                      float* out) {
    const size_t hop = Hop();
    std::copy(ResidualIn.begin() + hop, ResidualIn.end(), ResidualIn.begin());
    std::copy(residual, residual + hop, ResidualIn.end() - hop);
    std::copy(EstimateIn.begin() + hop, EstimateIn.end(), EstimateIn.begin());
    std::copy(estimate, estimate + hop, EstimateIn.end() - hop);
    Transform(ResidualIn, ReA, ImA);
    Transform(EstimateIn, ReB, ImB);

    std::fill(BandResidual.begin(), BandResidual.end(), 0.0f);
    std::fill(BandEstimate.begin(), BandEstimate.end(), 0.0f);
    for (size_t k = 0; k < Bins; ++k) {
        BandResidual[BandOf[k]] += ReA[k] * ReA[k] + ImA[k] * ImA[k];
        BandEstimate[BandOf[k]] += ReB[k] * ReB[k] + ImB[k] * ImB[k];
    }
    const float estimateFloor = EstimateFloor * static_cast<float>(Window * Window);
    for (size_t b = 0; b < Leak.size(); ++b) {
        if (!echoOnly || BandEstimate[b] < estimateFloor)
            continue;
        const float ratio = BandResidual[b] / BandEstimate[b];
        Leak[b] = std::clamp(Leak[b] + LeakFollow * (ratio - Leak[b]), LeakLeast, LeakMost);
    }
    for (size_t b = 0; b < Leak.size(); ++b) {
        const float echo = Spare * Leak[b] * BandEstimate[b];
        Expected[b] = std::max(echo, Expected[b] * Ringing);
        const float power = BandResidual[b];
        float gain = 1.0f;
        if (Expected[b] > 0)
            gain = power > Expected[b] ? std::sqrt(1.0f - Expected[b] / power) : 0.0f;
        Gain[b] = std::max(gain, Floor);
    }
    for (size_t k = 0; k < Bins; ++k) {
        ReA[k] *= Gain[BandOf[k]];
        ImA[k] *= Gain[BandOf[k]];
    }
    // Back to samples: the real inverse of the bins, tapered again, the first
    // half added to what the previous window left.
    const float scale = 1.0f / static_cast<float>(Window);
    std::fill(Frame.begin(), Frame.end(), 0.0f);
    for (size_t k = 0; k < Bins; ++k) {
        // The first and the last bin stand for themselves, the others also
        // for their mirror images.
        const float weight = (k == 0 || k + 1 == Bins) ? scale : 2 * scale;
        const float r = ReA[k] * weight, i = ImA[k] * weight;
        const float* c = Cos.data() + k * Window;
        const float* s = Sin.data() + k * Window;
        for (size_t n = 0; n < Window; ++n)
            Frame[n] += r * c[n] - i * s[n];
    }
    for (size_t n = 0; n < Window; ++n)
        Frame[n] *= Taper[n];
    for (size_t n = 0; n < hop; ++n) {
        out[n] = Overlap[n] + Frame[n];
        Overlap[n] = Frame[n + hop];
    }
}
