#pragma once

#include <cstdint>
#include <memory>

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
// Played runs on the playback thread, Captured on the capture thread; the
// module locks between them. Start and Stop only while both are stopped.
class TVoiceProcessor {
public:
    TVoiceProcessor();
    ~TVoiceProcessor();
    TVoiceProcessor(const TVoiceProcessor&) = delete;
    TVoiceProcessor& operator=(const TVoiceProcessor&) = delete;

    // Whether a stream at this rate can be processed.
    static bool Supports(uint32_t rateHz);

    // Sets up for a stream; false (and every block passes untouched) when
    // nothing is chosen or the rate is one the module does not take.
    // `blockMs` is the block period, the delay the echo comes back after.
    bool Start(uint32_t rateHz, uint16_t channels, uint16_t bits, uint32_t blockMs,
               const TVoiceProcessing& choice);
    void Stop();
    bool Active() const { return Module != nullptr; }

    void Played(const uint8_t* block, uint32_t length);
    void Captured(uint8_t* block, uint32_t length);

private:
    template <class Frame> void EachFrame(uint8_t* block, uint32_t length, Frame frame);

    std::unique_ptr<webrtc::AudioProcessing> Module;
    uint32_t Rate = 0;
    uint16_t Channels = 1;
    uint16_t Bits = 16;
    int DelayMs = 0;
};
