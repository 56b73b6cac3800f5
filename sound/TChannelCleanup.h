#pragma once

#include "sound/TEchoStage.h"
#include "sound/TLowDelayBank.h"
#include "sound/TNoiseSuppressor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The spectral clean-ups of one microphone channel, in 10 ms frames: the
// echo canceller's residual suppression and noise suppression share one
// filter bank, each bin taking both gains (as if one ran after the other),
// so the two together hold the voice back by one hop of the bank (2.5 ms)
// and no more.
// Where neither has anything to do (no echo path, no noise suppression)
// the microphone passes exactly, as late as the bank would give it.
class TChannelCleanup {
public:
    TChannelCleanup(uint32_t rateHz, bool echo, bool noise, size_t echoTailSamples);

    bool EchoPath() const { return Echo && Echo->EchoPath(); }

    // One frame: `far` as it sounded during it, `mic` in place. Noise
    // suppression goes no deeper than `noiseFloor` (an amplitude ratio) and
    // takes the share `noiseDepth` (0 to 1) of its effect, so it can be
    // faded in. `heard`, when noise suppression is on, gets the same frame
    // without it.
    void Process(const int16_t* far, int16_t* mic, float noiseFloor, float noiseDepth,
                 int16_t* heard);

private:
    using Bin = TLowDelayBank::Bin;

    size_t FrameSamples;
    TLowDelayBank Bank;
    std::unique_ptr<TEchoStage> Echo;
    std::unique_ptr<TNoiseSuppressor> Noise;
    TLowDelayBank::TAnalysis Raw, Residual, Estimate;
    TLowDelayBank::TSynthesis Out, Heard;
    std::vector<float> RawFrame, ResidualFrame, EstimateFrame, OutHop, HeardHop;
    std::vector<Bin> RawBins, ResidualBins, EstimateBins, Echoed, Scaled;
    std::vector<float> EchoGains, NoiseGains;
};
