#pragma once
// The room around the virtual card's speakers and microphones, so that echo
// and background noise can be tried without a sound card: what the speakers
// play comes back into every microphone after a delay and at a gain (an
// echo path), and a noise file plays on in the room at a given level. Both
// sides are paced by the monotonic clock, so the room needs only the moment
// each frame was played or captured.
#include "platform/audio/TPcmClip.h"
#include "platform/audio/TWaveFormat.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct TVirtualRoomConfig {
    bool Echo = false;
    uint32_t EchoDelayMs = 0;
    double EchoGainDb = 0;
    std::string NoisePath;   // empty: a quiet room
    double NoiseLevelDb = 0; // the noise's RMS level against full scale
    bool Any() const { return Echo || !NoisePath.empty(); }
};

class TVirtualRoom {
public:
    using Clock = std::chrono::steady_clock;

    explicit TVirtualRoom(const TVirtualRoomConfig& config);

    // Reads the noise file; false when one is named and cannot be read.
    bool Load();

    // A speaker plays `length` bytes of format `f`, the first frame at `start`.
    void Played(Clock::time_point start, const TWaveFormat& f, const uint8_t* data, size_t length);

    // The noise of one capture stream, at its format's rate and level.
    struct TNoise {
        std::vector<float> Samples; // interleaved, full scale = 1
        size_t Position = 0;
    };
    TNoise NoiseFor(const TWaveFormat& f) const;
    // Adds what the room gives a microphone to the block it captured, whose
    // first frame was heard at `start`.
    void Heard(Clock::time_point start, const TWaveFormat& f, uint8_t* data, size_t length,
               TNoise& noise);

    // "DELAY_MS:GAIN_DB" and "FILE:LEVEL_DB"; false when a value is no number.
    static bool ParseEcho(const std::string& value, TVirtualRoomConfig& config);
    static bool ParseNoise(const std::string& value, TVirtualRoomConfig& config);

private:
    // The room keeps the last seconds of what was played, summed over the
    // speakers, as mono samples at one rate, numbered from its start.
    static constexpr uint32_t Rate = 48000;
    static constexpr size_t Span = Rate * 4;

    int64_t IndexAt(Clock::time_point t) const;
    void Advance(int64_t end);
    float At(int64_t index) const;

    TVirtualRoomConfig Config;
    float EchoGain = 0;
    TPcmClip NoiseClip;
    Clock::time_point Epoch;
    std::mutex Lock; // speakers and microphones run on threads of their own
    std::vector<float> Ring;
    int64_t Written = 0; // indices below this are held (the last Span of them)
};
