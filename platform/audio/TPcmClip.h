#pragma once
// A whole PCM sound in memory, as the virtual sound card's microphones hold
// it: parsed from any RIFF/WAVE file with an 8- or 16-bit PCM format chunk
// and converted to the format a capture stream asks for.
#include "platform/audio/TWaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TPcmClip {
public:
    TWaveFormat Format;
    std::vector<uint8_t> Data;

    // Parses a WAV file image; false when it is not 8- or 16-bit PCM.
    bool Parse(const uint8_t* bytes, size_t length);
    bool Load(const std::string& path);
    // The same sound in another PCM format (rate by linear interpolation).
    TPcmClip ConvertedTo(const TWaveFormat& target) const;
};
