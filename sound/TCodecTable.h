#pragma once

#include "sound/TCodec.h"

#include <cstdint>
#include <memory>
#include <span>

enum class TCodecKind : uint8_t { None, Gsm, Adpcm };

// Every coding a voice stream can use, in the order the options list them.
// A new codec is one more row here (and its TCodec class): the quality flags,
// the status text, the options model and the options page all read this.
struct TCodecEntry {
    TCodecKind Kind;
    uint8_t Flag;                      // its bits in the quality byte; 0 for plain PCM
    const char* Name;                  // the option entry, and the word the status text adds
    bool MonoOnly;                     // its frames carry one channel, whatever the byte says
    std::unique_ptr<TCodec> (*Make)(); // a fresh, reset instance; null for PCM
};

namespace CodecTable {
// Bits of the quality byte that name the codec.
constexpr uint8_t Bits = 0xC0;

std::span<const TCodecEntry> Entries();
// The entry whose bits the byte carries exactly; null when it sets both.
const TCodecEntry* Named(uint8_t quality);
// Its position in Entries(), or -1 (both bits set).
int Position(uint8_t quality);
} // namespace CodecTable

// The codec a stream with this byte uses: ADPCM wins when both bits are set.
TCodecKind CodecKindOf(uint8_t quality);
// A new, reset codec instance; none for PCM.
std::unique_ptr<TCodec> CreateCodec(TCodecKind kind);
// Whether a codec whose frames are mono is named by any of the byte's bits.
bool ForcedMono(uint8_t quality);
