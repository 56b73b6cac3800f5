#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The options dialog plays a chosen sound only when its header looks like a
// plain RIFF/WAVE file: "WAVEfmt " at offset 8, a format chunk shorter than
// 19 bytes, and a "data" chunk right after it.
class TSoundFileCheck {
public:
    static constexpr size_t MinimumSize = 46;

    static bool HeaderIsPlayable(const uint8_t* bytes, size_t size);
    // Reads the file's beginning; a file that cannot be read is not playable.
    static bool FileIsPlayable(const std::string& path);
};
