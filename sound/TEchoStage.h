#pragma once

#include "sound/TEchoPathWatch.h"
#include "sound/TResidualEchoSuppressor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpeexEchoState_;

// The echo canceller of one microphone channel: a linear adaptive filter
// (speexdsp's) removes what it can model of the far end, 10 ms at a time,
// and where an echo path exists, what is left of the echo is suppressed per
// band down to the level the filter expects of it (TResidualEchoSuppressor),
// so a near talker who speaks over the far end keeps its level. Where no
// path exists the microphone passes as it came. The suppression's gains
// are applied by the channel's filter bank (TChannelCleanup), together with
// those of noise suppression.
class TEchoStage {
public:
    using Bin = TResidualEchoSuppressor::Bin;

    // `bins` and `hopMs`: of the filter bank that applies the gains.
    TEchoStage(uint32_t rateHz, size_t frameSamples, size_t tailSamples, size_t bins, double hopMs);
    ~TEchoStage();
    TEchoStage(const TEchoStage&) = delete;
    TEchoStage& operator=(const TEchoStage&) = delete;

    // One frame: `far` as it sounded during it, `mic` as it came; writes the
    // filter's output and its echo estimate (what it took away).
    void Filter(const int16_t* far, const int16_t* mic, float* residual, float* estimate);
    bool EchoPath() const { return Watch.EchoPath(); }
    // One hop of the last frame, as bins of the output and of the estimate:
    // the suppression's gain for every bin.
    void Gains(const Bin* residual, const Bin* estimate, float* gains) {
        Suppressor.Gains(residual, estimate, Watch.EchoOnly(), gains);
    }

private:
    // The filter's own input stage takes the steady part out of the
    // microphone (a notch at 0 Hz) before it subtracts its estimate; the
    // same notch here tells what the estimate was.
    struct TNotch {
        explicit TNotch(uint32_t rateHz);
        float Next(float in);
        float Radius, Den2, M0 = 0, M1 = 0;
    };

    size_t FrameSamples;
    SpeexEchoState_* Echo = nullptr;
    TNotch Notch;
    TResidualEchoSuppressor Suppressor;
    TEchoPathWatch Watch;
    std::vector<int16_t> Linear;
};
