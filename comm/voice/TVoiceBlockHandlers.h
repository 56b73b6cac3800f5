#pragma once
// The block callbacks of the voice paths: capture encodes a block and sends
// it as one datagram; playback takes the partner's datagrams into a playout
// buffer that hands the device its audio on time, late or lost blocks
// concealed; conference slots take their member's blocks as the
// conference's receiving thread finds them waiting. They run on the audio
// threads, and none of them waits for a datagram without looking at its
// stop request.
#include "comm/voice/IVoiceBlockContext.h"
#include "sound/TSound.h"
#include "sound/TVoicePlayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TVoiceBlockHandlers {
public:
    TVoiceBlockHandlers(TSound& sound, IVoiceBlockContext& context)
        : Sound(sound), Context(context) {}

    void CaptureBlockHandler(uint8_t* block, uint32_t length);
    // Fills the next piece for the speaker; 0 once the stream is asked to stop.
    uint32_t PlayBlockHandler(TVoicePlayout& playout, uint8_t* block, uint32_t capacity);
    // Takes one datagram waiting on the slot's member endpoint, decoded into
    // the block; false when none waits.
    bool MemberBlockHandler(uint8_t* block, uint32_t length, uint8_t slot);

    // The callbacks in the form the engine takes. Each playback stream gets
    // a playout of its own, for the format in force when it starts.
    TSound::BlockCallback Capture() {
        return [this](uint8_t* b, uint32_t n) { CaptureBlockHandler(b, n); };
    }
    TSound::FillCallback Play();
    TDirectSound::TMemberSource Member(uint8_t slot);
    // The playout of the latest playback stream (its figures stay readable
    // after the stream has ended); nullptr before the first.
    std::shared_ptr<const TVoicePlayout> LastPlayout();

    // The meter level of a block: its first sample as 8 bits (128 = silence).
    static uint8_t Level(const uint8_t* block, uint32_t length, bool sixteenBit);
    // Samples closer to 127 than the threshold become 127.
    static void ApplyVoiceBaffle(uint8_t* block, uint32_t length, uint8_t threshold);

private:
    void Heard(uint8_t* block, uint32_t length);

    TSound& Sound;
    IVoiceBlockContext& Context;
    std::mutex Lock; // Latest
    std::shared_ptr<TVoicePlayout> Latest;
    // Coded blocks, one buffer per audio thread that codes: grown to the
    // stream's block once, never allocated per block.
    std::vector<uint8_t> CodedCapture;
    std::array<std::vector<uint8_t>, TDirectSound::SlotCount> CodedSlot;
};
