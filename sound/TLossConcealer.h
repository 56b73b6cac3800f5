#pragma once
// Fills a gap in received voice from the audio before it, the way G.711
// Appendix I does: the last pitch period (later two, then three) is
// repeated, its joins are cross-faded, the level falls after 10 ms by a
// fifth every 10 ms, and the first good audio after the gap is faded in
// over the continued repetition. Unlike there, the fall stops at -12 dB
// and the repetition goes on until a block and a bit are missing: two
// blocks lost in a row leave no silence longer than a block, and only then
// does the gap fade to silence. The gap is never silence at once
// and never starts or ends with a step. Samples are 16-bit, channels
// interleaved; the pitch is searched on the first channel.
#include <cstddef>
#include <cstdint>
#include <vector>

class TLossConcealer {
public:
    void Configure(uint32_t rate, uint16_t channels);
    // Forgets the audio heard so far (a new stream).
    void Reset();

    // Good audio, in place: after a gap its start is faded in over the
    // continued repetition; then it becomes the history.
    void Receive(int16_t* frames, size_t count);
    // `count` frames of concealment continuing what came before.
    void Conceal(int16_t* frames, size_t count);
    // Audio was cut out: the next good audio fades in over the continued
    // repetition as after a gap, so the cut makes no step.
    void Join();

    // Frames concealed since the last good audio.
    size_t GapFrames() const { return Erased; }
    static constexpr double FloorGain = 0.25; // -12 dB: above a noise gate at talk level
    static constexpr double HoldMs = 250;     // a 240 ms talk block and a bit
    // The period in frames, within the voice's pitch range, at which
    // `frames` (at least MaxPitch + window frames) repeats best.
    size_t FindPitch(const int16_t* frames, size_t count) const;
    size_t MinPitch() const { return PitchMin; }
    size_t MaxPitch() const { return PitchMax; }
    uint32_t Rate() const { return SampleRate; }

private:
    void StartGap();
    void Remember(const int16_t* frames, size_t count);
    // The level of the repetition `erased` frames into the gap.
    double GainAfter(size_t erased) const;
    // The next frame of the repetition, attenuated, into out.
    void NextFrame(int16_t* out);
    int Sample(size_t cyclePosition, uint16_t channel) const;
    // One period for the first 10 ms of a gap, two up to 20 ms, then
    // three: a longer cycle sounds less like a buzz.
    size_t PeriodsAfter(size_t erased) const;

    uint32_t SampleRate = 8000;
    uint16_t Channels = 1;
    size_t PitchMin = 40, PitchMax = 120, Window = 80, HistoryFrames = 390;
    std::vector<int16_t> History; // the last HistoryFrames frames, oldest first
    size_t Stored = 0;            // frames of History that hold audio
    // The gap being filled.
    size_t Erased = 0;
    std::vector<int16_t> Saved; // History at the start of the gap
    size_t Pitch = 40;
    size_t Periods = 1;
    size_t Position = 0;     // within the repeated cycle
    size_t Overlap = 10;     // cross-fade at the cycle's join
    std::vector<int> Offset; // the step at the gap's start, decaying
    std::vector<int16_t> Scratch;
};
