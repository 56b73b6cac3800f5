#pragma once
// The description of a PCM stream as devices and WAV files carry it.
#include <cstdint>

struct TWaveFormat {
    uint16_t FormatTag = 1; // PCM
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 8000;
    uint32_t AvgBytesPerSec = 8000;
    uint16_t BlockAlign = 1;
    uint16_t BitsPerSample = 8;
    uint16_t Size = 0; // extra bytes after the record, always 0 for PCM

    // Recomputes the fields that follow from channels, rate and width.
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
