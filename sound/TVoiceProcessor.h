#pragma once

#include "sound/TChannelCleanup.h"
#include "sound/TFarEndLine.h"
#include "sound/TNoiseKind.h"
#include "sound/TSlowGain.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Which of the microphone's clean-ups a stream gets. All three are ours
// alone: they change what we encode, never what goes on the wire.
struct TVoiceProcessing {
    bool EchoCancellation = true;
    bool NoiseSuppression = true;
    bool AutomaticGain = true;
    bool Any() const { return EchoCancellation || NoiseSuppression || AutomaticGain; }
};

// Echo cancellation, noise suppression and automatic gain for one voice
// stream. The capture side hands in each block as captured and gets it back
// cleaned; the playback side hands in each block as it goes to the speaker,
// which is the echo the canceller learns. The echo is removed by our own
// stage (`TEchoStage`: speexdsp's linear filter, and a suppression of what
// is left that stops at the residual echo's expected level, only where an
// echo path exists); noise by a suppressor of our own, held back where the
// background moves like speech (`TNoiseKind`); both suppressions share one
// low-delay filter bank per channel (`TChannelCleanup`), which holds the
// voice back 2.5 ms; gain by a slow gain of our own (`TSlowGain`). All work
// in 10 ms frames at 8, 16 or 32 kHz; at other rates the stream runs
// unprocessed (Start says so).
//
// Both sides come in whole blocks, up to half a second long, on threads of
// their own: a played block is handed over well before it sounds and a
// captured one after it was heard. So each played sample is kept on a line
// numbered by the moment it will sound (after what was queued before it),
// each captured frame is numbered by when it was heard, and the canceller
// takes the far end that sounded at the same moment as the microphone's
// frame. Misjudged moments err towards the far end sounding early, which
// the filter's span absorbs.
//
// Played runs on the playback thread (or the conference mixer), Captured on
// the capture thread. Start and Stop belong where the streams are set up and
// torn down; they take the same lock as the two block calls, so a stream
// still ending on its thread never meets a module that is going away.
class TVoiceProcessor {
public:
    using Clock = std::chrono::steady_clock;

    TVoiceProcessor();
    ~TVoiceProcessor();
    TVoiceProcessor(const TVoiceProcessor&) = delete;
    TVoiceProcessor& operator=(const TVoiceProcessor&) = delete;

    // Whether a stream at this rate can be processed.
    static bool Supports(uint32_t rateHz);

    // Sets up for a stream; false (and every block passes untouched) when
    // nothing is chosen or the rate is one the module does not take.
    // `blockMs` is the block period: how far ahead playback is queued.
    bool Start(uint32_t rateHz, uint16_t channels, uint16_t bits, uint32_t blockMs,
               const TVoiceProcessing& choice);
    void Stop();
    bool Active() const;

    void Played(const uint8_t* block, uint32_t length);
    void Captured(uint8_t* block, uint32_t length);

    // Tests run the streams on a clock of their own.
    void SetClock(std::function<Clock::time_point()> now);

private:
    static constexpr size_t MaxFrameSamples = 640; // 10 ms at 32 kHz, stereo

    size_t FrameSamples() const { return Rate / 100 * Channels; }
    size_t FrameBytes() const { return FrameSamples() * (Bits / 8); }
    void ToSamples(const uint8_t* bytes, int16_t* samples, size_t count) const;
    void FromSamples(const int16_t* samples, uint8_t* bytes, size_t count) const;
    int64_t SampleNow(); // the current moment on the lines
    void CleanFrame(int64_t at, int16_t* samples);
    float NoiseFloor() const;

    mutable std::mutex Lock; // everything below
    bool EchoOn = false, NoiseOn = false;
    TNoiseKind NoiseKind;
    float SuppressionDepth = 0; // how much of noise suppression applies, faded in and out
    std::optional<TSlowGain> Gain;
    std::vector<std::unique_ptr<TChannelCleanup>> Cleanups; // one per channel
    bool Running = false;
    uint32_t Rate = 0;
    uint16_t Channels = 1;
    uint16_t Bits = 16;
    std::function<Clock::time_point()> Now;
    Clock::time_point Epoch{}; // sample 0 of both lines
    bool HaveEpoch = false;
    TFarEndLine Far;
    int64_t NextPlayed = 0; // where the next played piece goes when playback keeps up
    bool HaveHeard = false;
    int64_t HeardCount = 0;                  // samples captured so far, a channel's
    int64_t HeardOffset = 0;                 // where the first of them was heard
    std::array<int64_t, 16> RecentOffsets{}; // of the last blocks' arrivals
    size_t RecentAt = 0;
};
