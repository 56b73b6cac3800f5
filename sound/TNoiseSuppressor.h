#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// Noise suppression on the bins of the filter bank, one gain a bin: the
// noise's power is followed where speech is absent (minima-controlled
// recursive averaging: a bin whose smoothed power stands well above its
// least of the last second and a half holds speech, and the noise there is
// left as it was), the speech's share is judged by the decision-directed
// a priori SNR, and the gain is the log-spectral amplitude estimator's
// (Ephraim and Malah), never below the floor the caller asks for. It needs
// no lookahead: a hop's gains come from that hop and the ones before.
class TNoiseSuppressor {
public:
    using Bin = std::complex<float>;

    // `bins`: of the bank's window; `hopMs`: how far apart the hops are.
    TNoiseSuppressor(size_t bins, double hopMs);

    // One hop's bins of the signal to clean; writes a gain for every bin,
    // none below `floor` (an amplitude ratio, at most 1).
    void Gains(const Bin* bins, float floor, float* gains);

private:
    size_t Bins;
    float SmoothKeep, PresenceKeep, NoiseKeep; // per hop
    size_t HopsPerPart;                        // of the minimum's window
    size_t PartHops = 0, PartAt = 0;
    bool First = true;
    std::vector<float> Power;      // |Y|^2 of the last hop
    std::vector<float> Smoothed;   // over time and neighbouring bins
    std::vector<float> Least;      // of the current part of the window
    std::vector<float> Parts;      // least of each earlier part, a row a bin
    std::vector<float> PartsLeast; // the least of those
    std::vector<float> Presence;   // speech presence probability
    std::vector<float> Noise;      // the noise's power
    std::vector<float> CleanLast;  // the estimate's power, the last hop
};
