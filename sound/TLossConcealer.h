#pragma once
// Fills a gap in received voice from the audio before it. For the first
// 10 ms the last pitch period is repeated at full level, as G.711
// Appendix I does (later two periods, then three, the joins cross-faded).
// Then the concealment recedes: its level falls to -9 dB within 40 ms and
// on to -12 dB over most of a second, and the repetition gives way to
// noise with the envelope and level of the last audio (sooner where that
// audio was less periodic), so a long gap sounds like a voice going on
// behind a wall, not like a buzz. Three 240 ms blocks lost in a row leave
// no silence; only after 750 ms does the level fall, smoothly, to silence
// at 950 ms, so a partner who has stopped sending goes quiet within a
// second. The first good audio after a gap is faded in over the continued
// concealment: the gap never starts or ends with a step. Samples are
// 16-bit, channels interleaved; the pitch is searched on the first channel.
#include "sound/TShapedNoise.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TLossConcealer {
public:
    void Configure(uint32_t rate, uint16_t channels);
    // Forgets the audio heard so far (a new stream).
    void Reset();

    // Good audio, in place: after a gap its start is faded in over the
    // continued concealment; then it becomes the history.
    void Receive(int16_t* frames, size_t count);
    // `count` frames of concealment continuing what came before.
    void Conceal(int16_t* frames, size_t count);
    // Audio was cut out: the next good audio fades in over the continued
    // repetition as after a gap, so the cut makes no step.
    void Join();

    // Frames concealed since the last good audio.
    size_t GapFrames() const { return Erased; }
    // Whether the gap has gone on so long that the concealment is silence.
    bool Quiet() const { return Erased >= QuietFrames; }

    // The level's course through a gap, in ms from its start.
    static constexpr double FullMs = 10;      // the repetition at full level
    static constexpr double FloorGain = 0.25; // -12 dB: above a noise gate at talk level
    static constexpr double FadeMs = 750;     // three talk blocks and a bit, then the fall
    static constexpr double QuietMs = 950;    // silence from here on
    // The longest the repetition lasts beyond FullMs before only noise is
    // left (for a voice that repeats perfectly).
    static constexpr double MaxVoicedMs = 200;

    // The period in frames, within the voice's pitch range, at which
    // `frames` (at least MaxPitch + window frames) repeats best.
    size_t FindPitch(const int16_t* frames, size_t count) const;
    size_t MinPitch() const { return PitchMin; }
    size_t MaxPitch() const { return PitchMax; }
    uint32_t Rate() const { return SampleRate; }

private:
    void StartGap();
    void Remember(const int16_t* frames, size_t count);
    // How closely the history's end repeats after one pitch period (0..1).
    double Periodicity() const;
    // The level of the concealment `erased` frames into the gap.
    double GainAfter(size_t erased) const;
    // The share (amplitude) of the repetition in it; the noise has the rest
    // of the power.
    double VoicedAfter(size_t erased) const;
    // The next frame of the concealment, attenuated, into out.
    void NextFrame(int16_t* out);
    int Sample(size_t cyclePosition, uint16_t channel) const;
    // One period for the first 10 ms of a gap, two up to 20 ms, then
    // three: a longer cycle sounds less like a buzz.
    size_t PeriodsAfter(size_t erased) const;
    double Ms(size_t frames) const { return 1000.0 * static_cast<double>(frames) / SampleRate; }

    uint32_t SampleRate = 8000;
    uint16_t Channels = 1;
    size_t PitchMin = 40, PitchMax = 120, Window = 80, HistoryFrames = 390;
    size_t QuietFrames = 7600;
    std::vector<int16_t> History; // the last HistoryFrames frames, oldest first
    size_t Stored = 0;            // frames of History that hold audio
    // The gap being filled.
    size_t Erased = 0;
    std::vector<int16_t> Saved; // History at the start of the gap
    size_t Pitch = 40;
    size_t Periods = 1;
    size_t Position = 0;     // within the repeated cycle
    size_t Overlap = 10;     // cross-fade at the cycle's join
    double VoicedMs = 200;   // how long the repetition lasts beyond FullMs
    std::vector<int> Offset; // the step at the gap's start, decaying
    TShapedNoise Noise;
    std::vector<double> NoiseFrame;
    std::vector<int16_t> Scratch;
};
