#pragma once
// A PCM wave format record with the fields of the classic wave format
// header, shared by the devices, the engine and the WAV files. The setters
// keep block align and average bytes per second consistent with the fields
// already held, in the order the quality code sets them.
#include <cstdint>

struct TWaveFormat {
    static constexpr uint16_t PcmFormatTag = 1;

    uint16_t FormatTag = PcmFormatTag;
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 8000;
    uint32_t AvgBytesPerSec = 8000;
    uint16_t BlockAlign = 1;
    uint16_t BitsPerSample = 8;
    uint16_t ExtraSize = 0;

    void SetChannels(uint16_t channels) {
        Channels = channels;
        Recompute();
    }
    void SetSamplesPerSec(uint32_t rate) {
        SamplesPerSec = rate;
        Recompute();
    }
    void SetBitsPerSample(uint16_t bits) {
        BitsPerSample = bits;
        Recompute();
    }
    bool Stereo() const { return Channels != 1; }
    bool SixteenBit() const { return BitsPerSample / 8 != 1; }

    void Recompute() {
        BlockAlign = static_cast<uint16_t>(BitsPerSample / 8 * Channels);
        AvgBytesPerSec = BlockAlign * SamplesPerSec;
    }
    static TWaveFormat Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
        TWaveFormat f;
        f.SamplesPerSec = rate;
        f.BitsPerSample = bits;
        f.Channels = channels;
        f.Recompute();
        return f;
    }
    // Milliseconds of sound in `bytes` of this format (0 for a broken record).
    uint32_t DurationMs(uint64_t bytes) const {
        return AvgBytesPerSec ? static_cast<uint32_t>(bytes * 1000 / AvgBytesPerSec) : 0;
    }
    bool operator==(const TWaveFormat&) const = default;
};
