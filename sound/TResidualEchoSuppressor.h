#pragma once

#include "sound/TResidualEchoGain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the linear echo filter leaves of the echo, taken out band by band and
// no further (how far: TResidualEchoGain), so a near talker who speaks over
// the far end keeps the bands where it is louder than that residue.
// Works in half frames (hops of 5 ms) with windows of one frame, and so
// gives its output one hop late.
class TResidualEchoSuppressor {
public:
    // `window`: samples of one frame (10 ms), even.
    explicit TResidualEchoSuppressor(size_t window);

    size_t Hop() const { return Window / 2; }
    // One hop: `residual` is the linear filter's output, `estimate` its echo
    // estimate (what it took away); `echoOnly` whether the hop holds the far
    // end's echo and hardly anything else, which is when the leak is
    // measured. Writes one hop of output.
    void Process(const float* residual, const float* estimate, bool echoOnly, float* out);

private:
    void Transform(const std::vector<float>& x, std::vector<float>& re, std::vector<float>& im);

    size_t Window;
    size_t Bins;
    std::vector<float> Cos, Sin, Taper;        // twiddles for index (k * n) % Window; sqrt-Hann
    std::vector<float> ResidualIn, EstimateIn; // the last window of each input
    std::vector<float> Overlap;                // the second half of the previous synthesis
    TResidualEchoGain Rule;
    std::vector<float> ReA, ImA, ReB, ImB, Frame;
};
