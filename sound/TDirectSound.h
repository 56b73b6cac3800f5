#pragma once
// Conference playback: every member slot has a playout buffer, which one
// receiving thread fills with the members' blocks as they arrive; one mixer
// thread takes from every playing slot what the next chunk needs (late or
// lost audio concealed, a member gone quiet fading to silence) and sums the
// slots, with clipping, onto the conference output device. The receiving
// thread sleeps in one wait on every member's descriptor and on a wake-up
// descriptor of its own, which a start or stop of a slot signals: it wakes
// once per datagram and never on a timer, and a stop never needs a
// datagram to arrive.
#include "platform/audio/TAudioDevice.h"
#include "sound/TPlayoutBuffer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TVoiceProcessor;

class TDirectSound {
public:
    static constexpr int SlotCount = 10;
    static constexpr unsigned StopWaitMs = 10000;
    // Where a slot's member is heard from: the descriptor to wait on for its
    // next datagram (-1 while there is none), and a call that takes one
    // waiting datagram, decoded, into the block without waiting (false when
    // none waits). Both run on the receiving thread.
    struct TMemberSource {
        std::function<int()> Descriptor;
        std::function<bool(uint8_t* block, uint32_t length)> Take;
    };

    TDirectSound() = default;
    ~TDirectSound();
    TDirectSound(const TDirectSound&) = delete;
    TDirectSound& operator=(const TDirectSound&) = delete;

    void SetBackend(TAudioBackend* backend) { Backend = backend; }
    // What the mixer plays is what the microphone hears back: the echo
    // canceller learns from it. Set once, before any conference.
    void SetEchoReference(TVoiceProcessor* processor) { EchoReference = processor; }

    uint32_t BlockSize = 5120;
    // The conference output device; set by the engine's output selection.
    unsigned DeviceIndex = 0;
    // Whether the slots' playout smooths (TPlayoutBuffer::SetSmooth); read
    // when a slot starts, set by the engine before that.
    std::atomic<bool> SmoothPlayback{true};
    std::array<std::atomic<uint8_t>, SlotCount> SlotActive{};
    std::array<std::atomic<uint8_t>, SlotCount> SlotStop{};

    // Opens the output device with `format` and starts mixing; returns an
    // AudioResult.
    int OpenConferenceOutput(const TWaveFormat& format);
    void StartMemberStream(uint8_t slot, TMemberSource source);
    void StopMemberStream(uint8_t slot);
    void StopAllMemberStreams();
    // Waits until the receiving thread has let go of a stopped slot (the
    // stop order for one member).
    void WaitMemberStream(uint8_t slot);
    // Waits for every stopped slot, ends the receiving thread, then closes
    // the output device.
    void WaitMemberStreams();
    bool OutputOpen() const { return MixerRunning.load(); }

    // Sums `sources` sample by sample into out (all of one format), with
    // clipping; 8-bit samples are unsigned around 128.
    static void MixInto(uint8_t* out, size_t length, const std::vector<const uint8_t*>& sources,
                        uint16_t bitsPerSample);

private:
    struct SLOT {
        TPlayoutBuffer Playout;
        std::vector<int16_t> Ready;                       // taken from the playout, not yet mixed
        std::chrono::steady_clock::time_point Deadline{}; // when Ready runs out
        TMemberSource Source; // set while the slot is stopped, under Lock
    };

    // The mixer thread's buffers, made for its chunk when it starts, so that
    // mixing allocates nothing chunk by chunk.
    struct TMixScratch {
        std::vector<int16_t> Frames;                       // one slot's chunk
        std::vector<int16_t> Piece;                        // one take from a playout
        std::array<std::vector<uint8_t>, SlotCount> Slots; // each slot's chunk as played
        std::vector<const uint8_t*> Sources;               // the slots that play
    };

    void ReceiverThread(uint32_t blockSize);
    // Queues a block the slot's member sent (receiving thread).
    void Queue(SLOT& s, const uint8_t* block, size_t frames, std::vector<int16_t>& decoded);
    // Wakes the receiving thread to look at the slots again.
    void Signal();
    void StopReceiver();
    void MixerThread(std::unique_ptr<TAudioOutputStream> out, uint32_t chunk);
    void RenderChunk(uint8_t* out, uint32_t length, TMixScratch& scratch);
    // `frames` of the slot's audio, from its playout; under Lock.
    void TakeFrames(SLOT& s, int16_t* out, size_t frames, std::chrono::steady_clock::time_point now,
                    std::vector<int16_t>& piece);
    // Frames in one chunk of the mixer.
    uint32_t ChunkFrames() const;

    TAudioBackend* Backend = nullptr;
    TVoiceProcessor* EchoReference = nullptr;
    TWaveFormat Format;
    std::mutex Lock; // the slot buffers, shared by the receiving thread and the mixer
    std::array<SLOT, SlotCount> Slots;
    std::atomic<bool> MixerRunning{false};
    std::atomic<bool> MixerStop{false};
    std::thread Mixer;
    std::atomic<bool> ReceiverStop{false};
    int WakeFd = -1; // the receiving thread's wake-up (an eventfd)
    std::thread Receiver;
};
