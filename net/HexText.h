#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes as lowercase hexadecimal digits, two per byte, most significant
// first: how keys, checksums and instance numbers are written.
inline std::string HexText(const void* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
