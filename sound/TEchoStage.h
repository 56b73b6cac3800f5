#pragma once

#include "sound/TEchoPathWatch.h"
#include "sound/TResidualEchoSuppressor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpeexEchoState_;

// The echo canceller of one microphone channel, in 10 ms frames: a linear
// adaptive filter (speexdsp's) removes what it can model of the far end,
// and where an echo path exists, what is left of the echo is suppressed per
// band down to the level the filter expects of it (TResidualEchoSuppressor),
// so a near talker who speaks over the far end keeps its level. Where no
// path exists the microphone passes as it came. Either way the output comes
// half a frame late, so a change of mind never moves the audio.
class TEchoStage {
public:
    TEchoStage(uint32_t rateHz, size_t frameSamples, size_t tailSamples);
    ~TEchoStage();
    TEchoStage(const TEchoStage&) = delete;
    TEchoStage& operator=(const TEchoStage&) = delete;

    // `far`: the far end as it sounded during this frame; `mic` in place.
    void Process(const int16_t* far, int16_t* mic);
    bool EchoPath() const { return Watch.EchoPath(); }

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
    static constexpr size_t MaxHop = 160; // half a frame at 32 kHz
    std::vector<float> Residual, Estimate, Suppressed;
    std::vector<int16_t> Held; // the raw microphone's last half frame
};
