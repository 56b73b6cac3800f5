#include "sound/TNoiseSuppressor.h"

#include <algorithm>
#include <cmath>

namespace {

// Time constants in milliseconds, so that the rules hold at any hop.
// The power judged against its minimum is smoothed over about 40 ms,
// speech presence over about 5 ms, the noise over about 160 ms where no
// speech is present.
constexpr double SmoothMs = 40, PresenceMs = 5, NoiseMs = 160;
// The minimum is the least over 1.5 s, kept as six parts of 250 ms.
constexpr size_t MinimumParts = 6;
constexpr double PartMs = 250;
// A bin at more than five times its minimum holds speech.
constexpr float PresenceRatio = 5.0f;
// The decision-directed a priori SNR: mostly what the last hop's estimate
// had, which keeps the residual noise from warbling (musical noise).
constexpr float DirectedKeep = 0.98f;
constexpr float LeastPrioriSnr = 0.003f; // -25 dB
constexpr float MostPosterioriSnr = 1000.0f;
constexpr float Euler = 0.5772157f;

float Keep(double hopMs, double constantMs) {
    return static_cast<float>(std::exp(-hopMs / constantMs));
}

// The exponential integral E1(x), x > 0, to well under a percent: its
// series below one, a rational fit above (Abramowitz and Stegun 5.1.56).
float ExponentialIntegral(float x) {
    if (x < 1.0f)
        return -Euler - std::log(x) + x * (1.0f - x * (0.25f - x * (1.0f / 18 - x / 96)));
    const float num = x * x + 2.334733f * x + 0.250621f;
    const float den = x * x + 3.330657f * x + 1.681534f;
    return std::exp(-x) / x * (num / den);
}

} // namespace

TNoiseSuppressor::TNoiseSuppressor(size_t bins, double hopMs)
    : Bins(bins), SmoothKeep(Keep(hopMs, SmoothMs)), PresenceKeep(Keep(hopMs, PresenceMs)),
      NoiseKeep(Keep(hopMs, NoiseMs)),
      HopsPerPart(std::max<size_t>(1, static_cast<size_t>(PartMs / hopMs + 0.5))), Power(bins),
      Smoothed(bins), Least(bins), Parts(bins * MinimumParts), PartsLeast(bins), Presence(bins),
      Noise(bins), CleanLast(bins) {}

void TNoiseSuppressor::Gains(const Bin* bins, float floor, float* gains) {
    for (size_t k = 0; k < Bins; ++k)
        Power[k] = std::norm(bins[k]);
    if (First) { // the first hop is all that is known of the noise
        First = false;
        for (size_t k = 0; k < Bins; ++k) {
            Smoothed[k] = Least[k] = PartsLeast[k] = Noise[k] = Power[k];
            std::fill_n(Parts.begin() + static_cast<ptrdiff_t>(k * MinimumParts), MinimumParts,
                        Power[k]);
        }
    }
    const bool partEnds = ++PartHops == HopsPerPart;
    for (size_t k = 0; k < Bins; ++k) {
        const float below = Power[k > 0 ? k - 1 : k], above = Power[k + 1 < Bins ? k + 1 : k];
        const float local = 0.25f * below + 0.5f * Power[k] + 0.25f * above;
        Smoothed[k] = SmoothKeep * Smoothed[k] + (1 - SmoothKeep) * local;
        Least[k] = std::min(Least[k], Smoothed[k]);
        const float least = std::min(Least[k], PartsLeast[k]);
        const float present = Smoothed[k] > PresenceRatio * least ? 1.0f : 0.0f;
        Presence[k] = PresenceKeep * Presence[k] + (1 - PresenceKeep) * present;
        const float keep = NoiseKeep + (1 - NoiseKeep) * Presence[k];
        Noise[k] = keep * Noise[k] + (1 - keep) * Power[k];
        if (partEnds) {
            float* parts = Parts.data() + k * MinimumParts;
            parts[PartAt] = Least[k];
            PartsLeast[k] = *std::min_element(parts, parts + MinimumParts);
            Least[k] = Smoothed[k];
        }
        const float noise = std::max(Noise[k], 1e-3f);
        const float posteriori = std::min(Power[k] / noise, MostPosterioriSnr);
        const float priori = std::max(DirectedKeep * CleanLast[k] / noise +
                                          (1 - DirectedKeep) * std::max(posteriori - 1.0f, 0.0f),
                                      LeastPrioriSnr);
        const float v = std::max(priori * posteriori / (1 + priori), 1e-6f);
        float gain = priori / (1 + priori) * std::exp(0.5f * ExponentialIntegral(v));
        gain = std::clamp(gain, floor, 1.0f);
        CleanLast[k] = gain * gain * Power[k];
        gains[k] = gain;
    }
    if (partEnds) {
        PartHops = 0;
        PartAt = (PartAt + 1) % MinimumParts;
    }
}
