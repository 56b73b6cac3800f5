#include "sound/TResidualEchoGain.h"

#include <algorithm>
#include <cmath>

namespace {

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
// The residual echo rings on for a while after its estimate: it is taken
// to fade by 1 dB a hop (20 dB in 0.1 s).
constexpr float Ringing = 0.8f;

} // namespace

TResidualEchoGain::TResidualEchoGain(std::vector<size_t> bandOf)
    : BandOf(std::move(bandOf)), Leak(BandOf.empty() ? 0 : BandOf.back() + 1, LeakStart),
      Expected(Leak.size()), Gains(Leak.size(), 1.0f), Residual(Leak.size()), Estimate(Leak.size()),
      Mic(Leak.size()) {}

void TResidualEchoGain::Update(const float* residualRe, const float* residualIm,
                               const float* estimateRe, const float* estimateIm, bool echoOnly,
                               float estimateFloor) {
    std::fill(Residual.begin(), Residual.end(), 0.0f);
    std::fill(Estimate.begin(), Estimate.end(), 0.0f);
    std::fill(Mic.begin(), Mic.end(), 0.0f);
    for (size_t k = 0; k < BandOf.size(); ++k) {
        const float rr = residualRe[k], ri = residualIm[k], er = estimateRe[k], ei = estimateIm[k];
        const float mr = rr + er, mi = ri + ei;
        const size_t b = BandOf[k];
        const float estimate = er * er + ei * ei;
        Residual[b] += rr * rr + ri * ri;
        Estimate[b] += estimate;
        Mic[b] += mr * mr + mi * mi;
    }
    for (size_t b = 0; b < Leak.size(); ++b) {
        if (!echoOnly || Estimate[b] < estimateFloor)
            continue;
        const float ratio = Residual[b] / Estimate[b];
        Leak[b] = std::clamp(Leak[b] + LeakFollow * (ratio - Leak[b]), LeakLeast, LeakMost);
    }
    for (size_t b = 0; b < Leak.size(); ++b) {
        const float echo = Spare * Leak[b] * Estimate[b];
        Expected[b] = std::max(echo, Expected[b] * Ringing);
        const float power = Residual[b];
        float gain = 1.0f;
        if (Expected[b] > 0)
            gain = power > Expected[b] ? std::sqrt(1.0f - Expected[b] / power) : 0.0f;
        gain = std::max(gain, Floor);
        if (power > Mic[b])
            gain = std::min(gain, std::sqrt(Mic[b] / power));
        Gains[b] = gain;
    }
}
