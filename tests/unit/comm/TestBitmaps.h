#pragma once
// Small BMP files built in memory for the picture tests.

#include <cstdint>
#include <string>

namespace msgtest {

inline void PutLE(std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

// A bottom-up BMP of `bits` per pixel (24 or 8) filled with `fill` bytes.
inline std::string MakeBmp(int width, int height, int bits, uint8_t fill = 0xFF) {
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint32_t stride = ((uint32_t(width) * bits + 31) / 32) * 4;
    const uint32_t pixels = stride * uint32_t(height);
    const uint32_t off = 14 + 40 + colours * 4;
    std::string s = "BM";
    PutLE(s, off + pixels, 4);
    PutLE(s, 0, 4);
    PutLE(s, off, 4);
    PutLE(s, 40, 4);
    PutLE(s, uint32_t(width), 4);
    PutLE(s, uint32_t(height), 4);
    PutLE(s, 1, 2);
    PutLE(s, uint32_t(bits), 2);
    PutLE(s, 0, 4);
    PutLE(s, pixels, 4);
    PutLE(s, 2835, 4);
    PutLE(s, 2835, 4);
    PutLE(s, 0, 4);
    PutLE(s, 0, 4);
    for (uint32_t i = 0; i < colours; ++i)
        PutLE(s, i * 0x010101u, 4);
    s.append(pixels, char(fill));
    return s;
}

} // namespace msgtest
