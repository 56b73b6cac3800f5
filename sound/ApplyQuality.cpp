#include "sound/ApplyQuality.h"

void ApplyQuality(uint8_t quality, TStreamRole role, TQualityTarget& sound) {
    const uint16_t channels = ChannelsOf(quality);
    const TCodecKind kind = CodecKindOf(quality);
    sound.SetCodecs(kind, CreateCodec(kind), CreateCodec(kind));
    const uint16_t bits = BitsOf(quality);
    const uint8_t rateIndex = quality & QualityFlags::RateMask;
    const uint32_t factor = BlockFactor(rateIndex, role);
    sound.SetChannels(channels);
    sound.SetSamplesPerSec(RateHz(rateIndex));
    sound.SetBitsPerSample(bits);
    sound.SetFlags(channels != 1, bits == 16);
    // Rate index 1 as 16-bit stereo in a talk gives 2 * 3 * 16 / 8 = 12.
    sound.SetBlockUnits(channels * factor * bits / 8);
}

uint32_t VoiceDatagramBytes(uint8_t quality, TStreamRole role) {
    const uint16_t channels = ChannelsOf(quality);
    const uint16_t bits = BitsOf(quality);
    const uint32_t block =
        640u * channels * BlockFactor(quality & QualityFlags::RateMask, role) * bits / 8;
    std::unique_ptr<TCodec> codec = CreateCodec(CodecKindOf(quality));
    if (!codec)
        return block;
    codec->SetBlockSize(block, bits == 16 ? 1 : 0);
    return codec->EncodedSize();
}
