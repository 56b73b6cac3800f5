/*
 * Stateless rules that turn list positions, ticks and texts into stored values and commands, and
 * back again. A quality byte is built in layers: the chosen rate entry gives the base, WithCodec
 * puts the codec bits on it, and the speaker variant then adds stereo and 16-bit. The network plan
 * only describes what to do; carrying it out is left to the caller.
 */
#include "comm/present/TOptionsModel.h"

#include "sound/QualityFlags.h"
#include "sound/TCodecTable.h"
#include "sound/TVoiceProcessor.h"

namespace {
constexpr uint8_t StereoBit = 0x20;
constexpr uint8_t SixteenBitBit = 0x08;
constexpr uint8_t RateBits = 0x07;

// The old codec bits are cleared first, so two codecs can never mix in one byte. A position
// outside the table leaves them all zero.
uint8_t WithCodec(uint8_t quality, int codecPosition) {
    quality &= static_cast<uint8_t>(~CodecTable::Bits);
    const auto codecs = CodecTable::Entries();
    if (codecPosition >= 0 && static_cast<size_t>(codecPosition) < codecs.size())
        quality |= codecs[codecPosition].Flag;
    return quality;
}
} // namespace

std::optional<std::string> TOptionsModel::RenameCommand(const std::string& before,
                                                        const std::string& after) {
    if (before == after)
        return std::nullopt;
    return "Rename " + TNickRule::Limited(after);
}

int TOptionsModel::TranslucencyAlpha(int position) {
    if (position < 0)
        position = 0;
    if (position > TranslucencySteps)
        position = TranslucencySteps;
    // Multiplying before dividing keeps the integer result exact to one step: position 0 gives
    // 127, 25 gives 191 and 50 gives 255.
    return (50 + position) * 255 / 100;
}

uint8_t TOptionsModel::RebuildTalkQuality(uint8_t before, int frequencyPosition, int codecPosition,
                                          const std::vector<uint8_t>& rateIndices) {
    // Without a valid frequency position the old byte is the base, and only its codec bits change.
    uint8_t quality = before;
    // The rate entry replaces the whole byte, so earlier stereo and 16-bit
    // bits are dropped; talk always runs mono 8-bit.
    if (frequencyPosition >= 0 && static_cast<size_t>(frequencyPosition) < rateIndices.size())
        quality = rateIndices[frequencyPosition];
    return WithCodec(quality, codecPosition);
}

uint8_t TOptionsModel::RebuildSpeakerQuality(uint8_t before, int frequencyPosition,
                                             int codecPosition, bool stereo, bool sixteenBit,
                                             const std::vector<uint8_t>& rateIndices) {
    // The talk rule supplies rate and codec. With rate entry 3 and a codec flag of 0, ticking both
    // boxes gives 0x03 | 0x20 | 0x08 = 0x2B.
    uint8_t quality = RebuildTalkQuality(before, frequencyPosition, codecPosition, rateIndices);
    if (stereo)
        quality |= StereoBit;
    if (sixteenBit)
        quality |= SixteenBitBit;
    return quality;
}

int TOptionsModel::FrequencyPosition(uint8_t quality, const std::vector<uint8_t>& rateIndices) {
    // Only the three rate bits are compared, so 0x2B finds the entry holding 3. The first match
    // wins, and a rate missing from the list gives -1.
    for (size_t i = 0; i < rateIndices.size(); ++i)
        if (rateIndices[i] == (quality & RateBits))
            return static_cast<int>(i);
    return -1;
}

int TOptionsModel::CodecPosition(uint8_t quality) {
    return CodecTable::Position(quality);
}

TOptionsModel::TNetworkPlan
TOptionsModel::PlanNetworkApply(const TNetworkChoice& choice,
                                const std::vector<std::string>& broadcastAddresses) {
    TNetworkPlan plan;
    if (choice.AutoDetection != choice.PreviousAutoDetection) {
        plan.Rediscover = true;
        plan.SubnetMask = choice.AutoDetection ? std::string() : choice.MaskText;
    }
    if (choice.UseUserSubnet)
        plan.Targets = broadcastAddresses;
    // The stored text keeps every address even while the list is switched off, so the user does
    // not lose it: A and B become "A;B;". Broadcast targets come first, and with both choices off
    // there are no targets.
    for (const auto& address : choice.IPList) {
        plan.StoredIPList += address + ";";
        if (choice.UseIPList)
            plan.Targets.push_back(address);
    }
    return plan;
}

bool TOptionsModel::ProcessingRunsAt(int frequencyPosition,
                                     const std::vector<uint8_t>& rateIndices) {
    if (frequencyPosition < 0 || static_cast<size_t>(frequencyPosition) >= rateIndices.size())
        return true;
    return TVoiceProcessor::Supports(RateHz(rateIndices[frequencyPosition]));
}
