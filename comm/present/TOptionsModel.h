#pragma once
#include "comm/peers/TNickRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The options dialog's rules: the nick, the audio quality bytes, translucency,
// the language list and the network re-apply. Texts are 8-bit.
class TOptionsModel {
public:
    static constexpr size_t MaxNickLength = TNickRule::MaxLength;
    static constexpr int TranslucencySteps = 50;
    // The sampling-frequency lists stop at 44.1 kHz.
    static constexpr uint8_t LastListedRateIndex = 4;

    enum TNickType {
        NickComputerName = TNickRule::ComputerName,
        NickLogin = TNickRule::Login,
        NickName = TNickRule::Name
    };
    // The command to broadcast when Apply changed the nick, else nothing.
    static std::optional<std::string> RenameCommand(const std::string& before,
                                                    const std::string& after);

    // Opacity is 50 % plus the track bar position; alpha in 0..255.
    static int TranslucencyAlpha(int position);

    // Audio quality: bits 0-2 rate index, 3 16-bit, 5 stereo, 6-7 codec. A
    // codec position is its row in CodecTable::Entries(), as the codec list
    // shows them.
    enum TCodecPosition { CodecPcm = 0, CodecGsm = 1, CodecAdpcm = 2 };
    // rateIndices: the rate index of each sampling-frequency entry, in list order.
    static uint8_t RebuildTalkQuality(uint8_t before, int frequencyPosition, int codecPosition,
                                      const std::vector<uint8_t>& rateIndices);
    static uint8_t RebuildSpeakerQuality(uint8_t before, int frequencyPosition, int codecPosition,
                                         bool stereo, bool sixteenBit,
                                         const std::vector<uint8_t>& rateIndices);
    static int FrequencyPosition(uint8_t quality, const std::vector<uint8_t>& rateIndices);
    static int CodecPosition(uint8_t quality);
    // Whether the microphone's clean-ups run at the frequency of this entry;
    // no entry chosen is nothing to warn about.
    static bool ProcessingRunsAt(int frequencyPosition, const std::vector<uint8_t>& rateIndices);
    static bool QualityStereo(uint8_t quality) { return quality & 0x20; }
    static bool QualitySixteenBit(uint8_t quality) { return quality & 0x08; }

    // What Apply does to the network when a subnet page control changed.
    struct TNetworkPlan {
        bool Rediscover = false;
        std::string SubnetMask; // used when Rediscover
        std::vector<std::string> Targets;
        std::string StoredIPList;
    };
    struct TNetworkChoice {
        bool AutoDetection = true;
        bool PreviousAutoDetection = true;
        std::string MaskText;
        bool UseUserSubnet = true;
        bool UseIPList = false;
        std::vector<std::string> IPList;
    };
    static TNetworkPlan PlanNetworkApply(const TNetworkChoice& choice,
                                         const std::vector<std::string>& broadcastAddresses);
};
