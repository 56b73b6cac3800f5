/*
 * Decodes a quality byte and hands the target new codecs, the format fields and the block size in
 * units.
 */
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
