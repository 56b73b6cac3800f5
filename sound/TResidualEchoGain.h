#pragma once

#include <cstddef>
#include <vector>

// How far each band of the linear echo filter's output is lowered: by the
// power its residual echo is expected to have, and no further, so a near
// talker who speaks over the far end keeps the bands where it is louder
// than that residue: the filter's echo estimate in the band times how much
// of it the filter has been seen to leave. Never above what the microphone
// itself held in the band: where the filter's estimate outlives the echo (a
// far end that has just stopped), its output is the estimate's own mistake.
class TResidualEchoGain {
public:
    // `bandOf`: the band of each bin of the spectra handed in.
    explicit TResidualEchoGain(std::vector<size_t> bandOf);

    // One hop's spectra of the filter's output and of its echo estimate
    // (what it took away; the two add up to its input); `echoOnly` whether
    // the hop holds the far end's echo and hardly anything else, which is
    // when the leak is measured; `estimateFloor` the power of a band below
    // which its estimate tells nothing of the leak.
    void Update(const float* residualRe, const float* residualIm, const float* estimateRe,
                const float* estimateIm, bool echoOnly, float estimateFloor);
    // Amplitude gain of a bin's band, as last updated.
    float Gain(size_t bin) const { return Gains[BandOf[bin]]; }

private:
    std::vector<size_t> BandOf;
    std::vector<float> Leak;     // per band: residual echo power / estimate power
    std::vector<float> Expected; // per band: expected residual echo power, ringing on
    std::vector<float> Gains;
    std::vector<float> Residual, Estimate, Mic; // per band, this hop
};
