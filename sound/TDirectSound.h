#pragma once
// Conference playback: every member slot owns a one-block buffer that
// loops until its thread replaces it with the next received block; one
// mixer thread sums the playing buffers, with clipping, onto the
// conference output device. A slot thread blocks in its callback until its
// member's endpoint delivers a datagram.
#include "platform/audio/TAudioDevice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TVoiceProcessor;

class TDirectSound {
public:
    static constexpr int SlotCount = 10;
    // Leaves one decoded block of the slot's member in the buffer.
    using MemberCallback = std::function<void(uint8_t* block, uint32_t length, uint8_t slot)>;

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
    std::array<std::atomic<uint8_t>, SlotCount> SlotActive{};
    std::array<std::atomic<uint8_t>, SlotCount> SlotStop{};

    // Opens the output device with `format` and starts mixing; returns an
    // AudioResult.
    int OpenConferenceOutput(const TWaveFormat& format);
    void StartMemberStream(uint8_t slot, MemberCallback callback);
    void StopMemberStream(uint8_t slot);
    void StopAllMemberStreams();
    // Waits for one slot's thread to end (the stop order for one member).
    void WaitMemberStream(uint8_t slot);
    // Waits for every slot thread, then closes the output device.
    void WaitMemberStreams();
    bool OutputOpen() const { return MixerRunning.load(); }

    // Sums `sources` sample by sample into out (all of one format), with
    // clipping; 8-bit samples are unsigned around 128.
    static void MixInto(uint8_t* out, size_t length, const std::vector<const uint8_t*>& sources,
                        uint16_t bitsPerSample);

private:
    struct SLOT {
        std::vector<uint8_t> Buffer; // the looping block, empty until the first one
        size_t Position = 0;
        std::thread Thread;
    };

    void SlotThread(uint8_t slot, uint32_t blockSize, MemberCallback callback);
    void MixerThread(std::unique_ptr<TAudioOutputStream> out, uint32_t chunk);
    void RenderChunk(uint8_t* out, uint32_t length);

    TAudioBackend* Backend = nullptr;
    TVoiceProcessor* EchoReference = nullptr;
    TWaveFormat Format;
    std::mutex Lock; // the slot buffers, shared by the slot threads and the mixer
    std::array<SLOT, SlotCount> Slots;
    std::atomic<bool> MixerRunning{false};
    std::atomic<bool> MixerStop{false};
    std::thread Mixer;
};
