#pragma once
// The block callbacks of the voice paths: capture encodes a block and sends
// it as one datagram, playback and conference slots receive one datagram
// and decode it into their block. They run on the audio threads.
#include "sound/TSound.h"
#include "sound/TVoiceContext.h"

#include <cstdint>

class TVoiceHandlers {
public:
    TVoiceHandlers(TSound& sound, TVoiceContext& context) : Sound(sound), Context(context) {}

    void CaptureBlockHandler(uint8_t* block, uint32_t length);
    void PlayBlockHandler(uint8_t* block, uint32_t length);
    void MemberBlockHandler(uint8_t* block, uint32_t length, uint8_t slot);

    // The callbacks in the form the engine takes.
    TSound::BlockCallback Capture() {
        return [this](uint8_t* b, uint32_t n) { CaptureBlockHandler(b, n); };
    }
    TSound::BlockCallback Play() {
        return [this](uint8_t* b, uint32_t n) { PlayBlockHandler(b, n); };
    }
    TDirectSound::MemberCallback Member() {
        return [this](uint8_t* b, uint32_t n, uint8_t slot) { MemberBlockHandler(b, n, slot); };
    }

    // The meter level of a block: its first sample as 8 bits (128 = silence).
    static uint8_t Level(const uint8_t* block, uint32_t length, bool sixteenBit);
    // Samples closer to 127 than the threshold become 127.
    static void ApplyVoiceBaffle(uint8_t* block, uint32_t length, uint8_t threshold);

private:
    // True when a datagram of the heard peer was taken (not the wake-up).
    bool Receive(TUDPServer* endpoint, TCodec* decoder, uint8_t* block, uint32_t length,
                 bool talkFilter);

    TSound& Sound;
    TVoiceContext& Context;
};
