/*
 * Unpacks the quality byte into stream properties and words it for display. Rates, their texts and
 * the block factors sit in parallel tables with one row per rate index. Lookups mask the index to
 * three bits, which keeps them in bounds and lets a caller pass a whole quality byte.
 */
#include "sound/QualityFlags.h"

namespace {

constexpr uint32_t kRates[QualityFlags::RateCount] = {4000,  8000,  11025, 16000,
                                                      22050, 24000, 32000, 44100};
constexpr const char* kRateTexts[QualityFlags::RateCount] = {
    "4,000", "8,000", "11,025", "16,000", "22,050", "24,000", "32,000", "44,100"};

// One row of block factors, one number for each role.
struct TFactors {
    uint8_t Conference, Radio, Talk;
};
// 22050 Hz takes 6 units in a conference, not the 16 its neighbours suggest;
// peers size their blocks the same way, so it stays.
constexpr TFactors kFactors[QualityFlags::RateCount] = {
    {3, 1, 2}, {6, 1, 3}, {8, 2, 4}, {12, 2, 6}, {6, 3, 8}, {18, 3, 9}, {24, 4, 12}, {33, 5, 17}};

} // namespace

uint16_t ChannelsOf(uint8_t quality) {
    return (quality & QualityFlags::Stereo) && !ForcedMono(quality) ? 2 : 1;
}

uint16_t BitsOf(uint8_t quality) {
    return quality & QualityFlags::SixteenBit ? 16 : 8;
}

uint32_t RateHz(uint8_t rateIndex) {
    return kRates[rateIndex & QualityFlags::RateMask];
}

const char* RateText(uint8_t rateIndex) {
    return kRateTexts[rateIndex & QualityFlags::RateMask];
}

// Index 1 in a talk gives 3, which is 1920 bytes or 240 ms of 8-bit mono at 8000 Hz.
uint32_t BlockFactor(uint8_t rateIndex, TStreamRole role) {
    const TFactors& f = kFactors[rateIndex & QualityFlags::RateMask];
    switch (role) {
    case TStreamRole::Conference:
        return f.Conference;
    case TStreamRole::Radio:
        return f.Radio;
    // Takes in every role not named above.
    default:
        return f.Talk;
    }
}

TQualityTexts TQualityTexts::FromLanguage(const std::map<std::string, std::string>& section) {
    TQualityTexts t;
    const auto take = [&](const char* key, std::string& field) {
        // A key that is present but empty still replaces the default.
        if (const auto it = section.find(key); it != section.end())
            field = it->second;
    };
    take("StatusBarMessage_kHz", t.kHz);
    take("StatusBarMessage_Bit", t.Bit);
    take("StatusBarMessage_Stereo", t.Stereo);
    take("StatusBarMessage_Mono", t.Mono);
    return t;
}

// With the default texts, 0x29 (index 1, 16-bit and stereo bits, no codec bits) gives "
// 8,000kHz;16 bit;stereo".
std::string QualityText(uint8_t quality, const TQualityTexts& texts) {
    std::string text = " ";
    text += RateText(quality);
    text += texts.kHz + ";";
    text += quality & QualityFlags::SixteenBit ? "16" : "8";
    text += " " + texts.Bit + ";";
    text += quality & QualityFlags::Stereo ? texts.Stereo : texts.Mono;
    // Named only by a byte that carries one codec's bits exactly.
    if (const TCodecEntry* codec = CodecTable::Named(quality); codec && codec->Flag != 0)
        text += std::string(";") + codec->Name;
    return text;
}
