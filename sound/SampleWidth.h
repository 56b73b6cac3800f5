#pragma once

#include <cstdint>

// The two sample-width mappings shared by the codecs and the level meters.
// Their exact truncation is part of what a peer hears, so keep them as they
// are: 0 and 255 become -32767 and 32511, -32768 and 32767 become 0 and 255.

// y = (x - 128) * 32767 / 128, truncated toward zero.
inline int16_t Sample8To16(uint8_t x) {
    return static_cast<int16_t>((static_cast<int32_t>(x) - 128) * 32767 / 128);
}

// x = y * float(128 / 32767) + 128, truncated toward zero. The product of a
// 16-bit integer and a single-precision constant is exact in a double, so this
// gives the same bytes as an extended-precision evaluation would.
inline uint8_t Sample16To8(int16_t y) {
    constexpr double EightBitScale = static_cast<double>(128.0f / 32767.0f);
    return static_cast<uint8_t>(static_cast<int32_t>(y * EightBitScale + 128.0));
}
