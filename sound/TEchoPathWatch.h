#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether what the speaker plays comes back into the microphone, judged from
// our own evidence alone: frames in which the linear filter takes most of
// the microphone away (10 dB or more) while the far end plays. Speech that
// has nothing to do with the far end cannot be modelled from it, so without
// a path (a headset, a muted speaker, a silent far end) such frames never
// come and the microphone can pass untouched. Echo is believed at once and
// doubted slowly: a path, once seen, is kept through seconds of double talk
// in which the near talker hides it.
class TEchoPathWatch {
public:
    // `spanFrames`: how many frames back an echo may come from.
    void Reset(size_t spanFrames);
    // One frame's powers (mean square of the samples): the far end as it
    // sounded, the microphone as the filter took it, and the filter's output.
    void Frame(double far, double in, double out);
    // Whether anything that could come back was played over the span.
    bool FarActive() const { return Active; }
    bool EchoPath() const { return Coupled; }
    // Whether the last frame was one of that evidence: the far end's echo
    // and hardly anything else, so what the filter left is residual echo.
    bool EchoOnly() const { return Only; }

private:
    std::vector<double> FarPowers; // the last spanFrames frames
    size_t FarAt = 0;
    double FarSum = 0;
    bool Active = false;
    bool Only = false;
    double Evidence = 0; // frames of evidence, fading while the far end plays
    bool Coupled = false;
};
