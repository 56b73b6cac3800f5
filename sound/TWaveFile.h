#pragma once

#include "sound/TWaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads and writes the canonical WAV layout the engine plays and records: a
// 44-byte header (RIFF, "WAVEfmt ", a 16-byte format chunk, the data chunk
// header) and the samples from offset 44 on.
class TWaveFile {
public:
    static constexpr size_t HeaderSize = 44;

    enum class TError {
        None,
        System,       // open, read, write or seek failed: see SystemText
        TooShort,     // shorter than its header
        SizeTooLarge, // the data length reaches past the end of the file
        BadFormat,    // a format no device could play (zero channels, rate...)
        NotOpen,
    };

    TWaveFile() = default;
    ~TWaveFile();
    TWaveFile(const TWaveFile&) = delete;
    TWaveFile& operator=(const TWaveFile&) = delete;

    // Reads the header into `format` (extra size 0) and leaves the file at the
    // first data byte. The tags are not checked; the sizes are, so that a
    // damaged file gives an error instead of a read past its end.
    TError OpenRead(const std::string& path, TWaveFormat& format);
    uint32_t DataLength() const { return Length; }
    uint32_t Remaining() const { return Length - Position; }
    // Reads up to `size` data bytes; returns how many (0 at the end of the
    // data), or -1 on a read error.
    long Read(uint8_t* buffer, size_t size);

    // Creates or truncates the file and writes the header with zero sizes, so
    // that a recording cut short still leaves a readable file.
    TError Create(const std::string& path, const TWaveFormat& format);
    TError Write(const uint8_t* data, size_t size);
    // Patches the data length and the RIFF size, then closes the file.
    TError Finish(uint32_t dataLength);

    void Close();
    bool IsOpen() const { return Fd >= 0; }

    // The last error as text for the error box: the system's message for a
    // system error, our own otherwise (Windows-1251).
    std::string ErrorText() const;

    // The header logic on its own, for files and for fuzzing.
    static TError ParseHeader(const uint8_t* header, size_t size, uint64_t fileSize,
                              TWaveFormat& format, uint32_t& dataLength);
    static void BuildHeader(uint8_t (&header)[HeaderSize], const TWaveFormat& format,
                            uint32_t dataLength);

private:
    TError Fail(TError error);

    int Fd = -1;
    uint32_t Length = 0;
    uint32_t Position = 0;
    TError LastError = TError::None;
    int LastErrno = 0;
};
