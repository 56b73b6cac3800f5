#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

// What the linear echo filter leaves of the echo, taken out band by band and
// no further: each band is lowered by the power its residual echo is
// expected to have (the filter's echo estimate in that band times how much
// of it the filter has been seen to leave), so a near talker who speaks
// over the far end keeps the bands where it is louder than that residue,
// and never above what the microphone held in the band. Works on the bins
// of a 10 ms window, a hop at a time; the transforms are the filter bank's
// (TLowDelayBank).
class TResidualEchoSuppressor {
public:
    using Bin = std::complex<float>;

    // `bins`: of a 10 ms window; `hopMs`: how far apart the hops are.
    TResidualEchoSuppressor(size_t bins, double hopMs);

    // One hop: `residual` holds the bins of the linear filter's output,
    // `estimate` those of its echo estimate (what it took away); `echoOnly`
    // whether the hop holds the far end's echo and hardly anything else,
    // which is when the leak is measured. Writes a gain for every bin.
    void Gains(const Bin* residual, const Bin* estimate, bool echoOnly, float* gains);

private:
    // The rule itself: from the bands' powers to a gain per band.
    void BandGains(bool echoOnly);

    size_t Window;
    size_t Bins;
    float LeakFollow, Ringing;   // per hop
    std::vector<size_t> BandOf;  // band of each bin
    std::vector<float> Leak;     // per band: residual echo power / estimate power
    std::vector<float> Expected; // per band: expected residual echo power
    std::vector<float> Gain;     // per band
    std::vector<float> BandResidual, BandEstimate, BandMic; // this hop's powers
};
