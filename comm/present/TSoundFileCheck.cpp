#include "comm/present/TSoundFileCheck.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {
constexpr size_t FormatTagOffset = 8;
constexpr size_t FormatLengthOffset = 16;
constexpr size_t FormatBodyOffset = 20;
constexpr uint32_t FormatLengthLimit = 19;
constexpr size_t ChunkHeaderSize = 8;
} // namespace

bool TSoundFileCheck::HeaderIsPlayable(const uint8_t* bytes, size_t size) {
    if (size < MinimumSize)
        return false;
    if (std::memcmp(bytes + FormatTagOffset, "WAVEfmt ", 8) != 0)
        return false;
    const uint32_t formatLength = bytes[FormatLengthOffset] | (bytes[FormatLengthOffset + 1] << 8) |
                                  (bytes[FormatLengthOffset + 2] << 16) |
                                  (uint32_t(bytes[FormatLengthOffset + 3]) << 24);
    if (formatLength >= FormatLengthLimit)
        return false;
    const size_t dataHeader = FormatBodyOffset + formatLength;
    if (dataHeader + ChunkHeaderSize > size)
        return false;
    return std::memcmp(bytes + dataHeader, "data", 4) == 0;
}

bool TSoundFileCheck::FileIsPlayable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(in.tellg());
    if (size < static_cast<long long>(MinimumSize))
        return false;
    // The check never looks past the 46th byte.
    std::vector<uint8_t> head(MinimumSize);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (in.gcount() != static_cast<std::streamsize>(head.size()))
        return false;
    return HeaderIsPlayable(head.data(), head.size());
}
