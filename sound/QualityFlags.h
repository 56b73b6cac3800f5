#pragma once

#include "sound/TCodecTable.h"
#include "sound/TStreamRole.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The one-byte description of a voice stream that peers exchange in their
// call, radio and conference commands: rate index in bits 0-2, 16-bit samples
// in bit 3, stereo in bit 5, codec in bits 6-7 (TCodecTable.h).
namespace QualityFlags {
constexpr uint8_t RateMask = 0x07;
constexpr uint8_t SixteenBit = 0x08;
constexpr uint8_t Stereo = 0x20;
// 8000 Hz, 8-bit, mono, no codec: what answers and the autoresponder fall back to.
constexpr uint8_t Fallback = 1;
constexpr uint8_t RateCount = 8;
} // namespace QualityFlags

// A mono-only codec (GSM) keeps the stream mono, whatever the stereo bit says.
uint16_t ChannelsOf(uint8_t quality);
uint16_t BitsOf(uint8_t quality);
uint32_t RateHz(uint8_t rateIndex);
// "4,000" ... "44,100"; only the low three bits of the index count.
const char* RateText(uint8_t rateIndex);

// Block size in units of 640 bytes per channel and byte per sample, by rate
// and by what the stream is for: radio wants short blocks for quick
// tune-in, a conference long ones to keep six streams cheap.
uint32_t BlockFactor(uint8_t rateIndex, TStreamRole role);

// The interface texts that QualityText puts together; the defaults are the
// English ones, the caller passes the language file's.
struct TQualityTexts {
    std::string kHz = "kHz";
    std::string Bit = "bit";
    std::string Stereo = "stereo";
    std::string Mono = "mono";

    // Takes the StatusBarMessage_kHz, _Bit, _Stereo and _Mono texts of a
    // language section; a key it lacks keeps its default.
    static TQualityTexts FromLanguage(const std::map<std::string, std::string>& section);
};

// The status bar and tray description, e.g. " 8,000kHz;8 bit;mono;GSM". The
// stereo word follows the byte even where GSM forces mono.
std::string QualityText(uint8_t quality, const TQualityTexts& texts = {});
