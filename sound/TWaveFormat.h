#pragma once

#include <cstdint>

// A PCM wave format record with the fields of the classic wave format header.
// The setters keep block align and average bytes per second consistent with
// the fields already held, in the order the quality code sets them.
struct TWaveFormat {
    static constexpr uint16_t kPcm = 1;

    uint16_t FormatTag = kPcm;
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 8000;
    uint32_t AvgBytesPerSec = 8000;
    uint16_t BlockAlign = 1;
    uint16_t BitsPerSample = 8;
    uint16_t ExtraSize = 0;

    void SetChannels(uint16_t channels);
    void SetSamplesPerSec(uint32_t rate);
    void SetBitsPerSample(uint16_t bits);

    bool Stereo() const { return Channels != 1; }
    bool SixteenBit() const { return BitsPerSample / 8 != 1; }

    bool operator==(const TWaveFormat&) const = default;

private:
    void Recompute();
};
