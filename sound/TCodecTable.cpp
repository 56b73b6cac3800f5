/*
 * Answers questions about the quality byte, and creates coders, from one constant table. A byte
 * with both codec bits, 0xC0, gets different answers: Position returns -1 and Named null,
 * CodecKindOf gives ADPCM, and ForcedMono is true because the GSM bit is present.
 */
#include "sound/TCodecTable.h"

#include "sound/ADPCM.h"
#include "sound/Gsm/GSM.h"

namespace {

template <class Codec> std::unique_ptr<TCodec> Make() {
    return std::make_unique<Codec>();
}

// Row order matters: Position returns an index into it, and CodecKindOf scans it backwards, so a
// later row wins.
constexpr TCodecEntry kEntries[] = {
    {TCodecKind::None, 0x00, "PCM", false, nullptr},
    {TCodecKind::Gsm, 0x40, "GSM", true, &Make<GSM>},
    {TCodecKind::Adpcm, 0x80, "ADPCM", false, &Make<ADPCM>},
};

} // namespace

std::span<const TCodecEntry> CodecTable::Entries() {
    return kEntries;
}

const TCodecEntry* CodecTable::Named(uint8_t quality) {
    const int position = Position(quality);
    return position < 0 ? nullptr : &kEntries[position];
}

int CodecTable::Position(uint8_t quality) {
    // Masking drops the lower six bits: 0x41 becomes 0x40 and gives position 1.
    for (size_t i = 0; i < std::size(kEntries); ++i)
        if (kEntries[i].Flag == (quality & Bits))
            return static_cast<int>(i);
    return -1;
}

TCodecKind CodecKindOf(uint8_t quality) {
    // The bits read from the high one down, so a byte with both names ADPCM.
    for (auto it = std::rbegin(kEntries); it != std::rend(kEntries); ++it)
        if (it->Flag != 0 && (quality & it->Flag) == it->Flag)
            return it->Kind;
    return TCodecKind::None;
}

std::unique_ptr<TCodec> CreateCodec(TCodecKind kind) {
    for (const auto& entry : kEntries)
        if (entry.Kind == kind)
            return entry.Make ? entry.Make() : nullptr;
    return nullptr;
}

bool ForcedMono(uint8_t quality) {
    for (const auto& entry : kEntries)
        if (entry.MonoOnly && (quality & entry.Flag) == entry.Flag)
            return true;
    return false;
}
