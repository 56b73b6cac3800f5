#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

// Which of the microphone's clean-ups a stream gets. All three are ours
// alone: they change what we encode, never what goes on the wire.
struct TVoiceProcessing {
    bool EchoCancellation = true;
    bool NoiseSuppression = true;
    bool AutomaticGain = true;
    bool Any() const { return EchoCancellation || NoiseSuppression || AutomaticGain; }
};

// Echo cancellation, noise suppression and automatic gain for one voice
// stream, on WebRTC's audio processing module (the one PulseAudio and
// PipeWire use for their echo-cancel modules). The capture side hands in each
// block as captured and gets it back cleaned; the playback side hands in each
// block as it goes to the speaker, which is the echo the canceller learns.
// The module works in 10 ms frames at 8, 16 or 32 kHz; at other rates the
// stream runs unprocessed (Start says so).
//
// Both sides come in whole blocks, up to half a second long, on threads of
// their own: a played block is handed over well before it sounds and a
// captured one after it was heard. Fed as they come, the canceller would see
// the far end jump back and forth by a block against the microphone. So
// each played frame is kept with the moment it will sound (after what was
// queued before it), each captured frame is dated by when it was heard, and
// the far end reaches the module frame by frame, just before the first
// microphone frame that could hold its echo. Misjudged moments err towards
// feeding the far end early, which the canceller's filter absorbs.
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
    void ToSamples(const uint8_t* bytes, int16_t* samples) const;
    void FromSamples(const int16_t* samples, uint8_t* bytes) const;
    void KeepFarFrame(const uint8_t* bytes, Clock::time_point at);
    // Hands the module every kept far-end frame that sounds by `until`.
    void FeedFarEnd(Clock::time_point until);

    mutable std::mutex Lock; // Module and the format below
    std::unique_ptr<webrtc::AudioProcessing> Module;
    uint32_t Rate = 0;
    uint16_t Channels = 1;
    uint16_t Bits = 16;
    std::function<Clock::time_point()> Now;
    // Far-end frames waiting for their moment: a ring of whole frames.
    std::vector<int16_t> FarSamples;
    std::vector<Clock::time_point> FarTimes;
    size_t FarHead = 0, FarCount = 0;
    std::vector<uint8_t> FarPartial; // the start of a frame the next piece ends
    Clock::time_point NextPlayStart{};
};
