#include "sound/TResidualEchoSuppressor.h"

#include <algorithm>
#include <cmath>

namespace {

// Bands of 400 Hz (four bins of a 10 ms window): narrow enough to keep the
// near talker's formants apart from the far end's, wide enough that the
// leak measured in them is steady.
constexpr size_t BinsPerBand = 4;
// The residual is taken out with this much to spare (6 dB): an estimate a
// little low must not leave an echo audible.
constexpr float Spare = 4.0f;
// The deepest a band goes: 40 dB, below which a residual echo is inaudible
// under the far end's own speech.
constexpr float Floor = 0.01f;
// The leak is the mean ratio of residual to estimate over the hops that hold
// echo alone, over about a tenth of a second of them (this share of the
// difference a 5 ms step); until the first such hop the filter is taken to
// leave all it estimates.
constexpr double LeakFollowPer5Ms = 0.05;
constexpr float LeakStart = 1.0f, LeakLeast = 1e-5f, LeakMost = 10.0f;
// A band's echo estimate below this power tells nothing of the leak.
constexpr float EstimateFloor = 1.0f;
// The residual echo rings on for a while after its estimate: it is taken
// to fade by 1 dB in 5 ms (20 dB in 0.1 s).
constexpr double RingingPer5Ms = 0.8;

} // namespace

TResidualEchoSuppressor::TResidualEchoSuppressor(size_t bins, double hopMs)
    : Window(2 * (bins - 1)), Bins(bins),
      LeakFollow(static_cast<float>(1 - std::pow(1 - LeakFollowPer5Ms, hopMs / 5))),
      Ringing(static_cast<float>(std::pow(RingingPer5Ms, hopMs / 5))), BandOf(Bins),
      Leak((Bins + BinsPerBand - 1) / BinsPerBand, LeakStart), Expected(Leak.size()),
      Gain(Leak.size()), BandResidual(Leak.size()), BandEstimate(Leak.size()),
      BandMic(Leak.size()) {
    for (size_t k = 0; k < Bins; ++k)
        BandOf[k] = k / BinsPerBand;
}

void TResidualEchoSuppressor::Gains(const Bin* residual, const Bin* estimate, bool echoOnly,
                                    float* gains) {
    std::fill(BandResidual.begin(), BandResidual.end(), 0.0f);
    std::fill(BandEstimate.begin(), BandEstimate.end(), 0.0f);
    std::fill(BandMic.begin(), BandMic.end(), 0.0f);
    for (size_t k = 0; k < Bins; ++k) {
        BandResidual[BandOf[k]] += std::norm(residual[k]);
        BandEstimate[BandOf[k]] += std::norm(estimate[k]);
        // The filter's input is its output plus its estimate.
        BandMic[BandOf[k]] += std::norm(residual[k] + estimate[k]);
    }
    BandGains(echoOnly);
    for (size_t k = 0; k < Bins; ++k)
        gains[k] = Gain[BandOf[k]];
}

void TResidualEchoSuppressor::BandGains(bool echoOnly) {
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
        gain = std::max(gain, Floor);
        // Never above what the microphone itself held in the band: where
        // the filter's estimate outlives the echo (a far end that has just
        // stopped), its output is the estimate's own mistake.
        if (power > BandMic[b])
            gain = std::min(gain, std::sqrt(BandMic[b] / power));
        Gain[b] = gain;
    }
}
