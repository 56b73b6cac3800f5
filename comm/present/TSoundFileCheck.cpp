/*
 * Decides from the first 46 bytes whether a sound file has the plain layout that may be played.
 * FileIsPlayable reads those bytes and HeaderIsPlayable judges them, so the rule also works on a
 * buffer in memory.
 */
#include "comm/present/TSoundFileCheck.h"

#include "platform/TRegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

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
    // This guards the fixed offsets read below.
    if (size < MinimumSize)
        return false;
    if (std::memcmp(bytes + FormatTagOffset, "WAVEfmt ", 8) != 0)
        return false;
    // The length is little-endian. The top byte is widened to unsigned before its shift, so it
    // cannot run into an int's sign bit.
    const uint32_t formatLength = bytes[FormatLengthOffset] | (bytes[FormatLengthOffset + 1] << 8) |
                                  (bytes[FormatLengthOffset + 2] << 16) |
                                  (uint32_t(bytes[FormatLengthOffset + 3]) << 24);
    // The longest accepted chunk has 18 bytes, which puts the data header at 38 and its end at 46,
    // exactly MinimumSize.
    if (formatLength >= FormatLengthLimit)
        return false;
    const size_t dataHeader = FormatBodyOffset + formatLength;
    if (dataHeader + ChunkHeaderSize > size)
        return false;
    return std::memcmp(bytes + dataHeader, "data", 4) == 0;
}

bool TSoundFileCheck::FileIsPlayable(const std::string& path) {
    int fd = -1;
    if (TRegularFile::OpenForReading(path, fd) != TRegularFile::TResult::Ok)
        return false;
    // The check never looks past the 46th byte.
    std::vector<uint8_t> head(MinimumSize);
    struct stat st {};
    // A short read counts as failure, and the descriptor is closed either way.
    const bool whole =
        ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(MinimumSize) &&
        ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    ::close(fd);
    return whole && HeaderIsPlayable(head.data(), head.size());
}
