/*
 * Reads and writes PCM WAV files with a fixed header, through one descriptor used either way. For
 * reading, OpenRead checks the header and leaves the descriptor at the first sample, from where
 * Read continues. For writing, Create puts down a header with zero lengths, Write appends samples,
 * and Finish fills in the lengths and closes. Failures in opening, writing or finishing go through
 * Fail, which records the error and closes the file.
 */
#include "sound/TWaveFile.h"

#include "platform/TRegularFile.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The top byte is made unsigned before its shift, because from 0x80 up it would reach the sign bit
// of an int.
uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One write may take only part of the data, so the loop carries on from where it stopped. An
// interrupted call is repeated, while a result of 0 counts as failure and so cannot loop forever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// pwrite leaves the file position alone, so patching the header does not move the place where
// samples are appended.
bool PatchAt(int fd, off_t offset, uint32_t value) {
    uint8_t bytes[4];
    Put32(bytes, value);
    return ::pwrite(fd, bytes, 4, offset) == 4;
}

} // namespace

TWaveFile::~TWaveFile() {
    Close();
}

// Only the descriptor is released. A created file that never went through Finish keeps the zero
// lengths in its header.
void TWaveFile::Close() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Length = Position = 0;
}

TWaveFile::TError TWaveFile::Fail(TError error) {
    LastError = error;
    // errno is saved before Close, whose own system call could overwrite it. For the same reason,
    // callers come here straight from the failed call.
    LastErrno = error == TError::System ? errno : 0;
    Close();
    return error;
}

// The fields are taken from the same fixed offsets that BuildHeader uses. The outputs are written
// only on success, so a refused header leaves the caller's format untouched.
TWaveFile::TError TWaveFile::ParseHeader(const uint8_t* header, size_t size, uint64_t fileSize,
                                         TWaveFormat& format, uint32_t& dataLength) {
    // This check also keeps the subtraction further down from wrapping below zero.
    if (size < kHeaderSize || fileSize < kHeaderSize)
        return TError::TooShort;
    TWaveFormat f;
    f.FormatTag = Get16(header + 20);
    f.Channels = Get16(header + 22);
    f.SamplesPerSec = Get32(header + 24);
    f.AvgBytesPerSec = Get32(header + 28);
    f.BlockAlign = Get16(header + 32);
    f.BitsPerSample = Get16(header + 34);
    f.ExtraSize = 0;
    // The engine plays PCM only, and its block periods and timeouts divide by
    // these fields.
    if (f.FormatTag != TWaveFormat::kPcm || f.Channels == 0 || f.SamplesPerSec == 0 ||
        f.AvgBytesPerSec == 0 || f.BlockAlign == 0 || f.BitsPerSample == 0)
        return TError::BadFormat;
    const uint32_t length = Get32(header + 40);
    // A length smaller than the rest of the file is accepted, as other data may follow the
    // samples.
    if (length > fileSize - kHeaderSize)
        return TError::SizeTooLarge;
    format = f;
    dataLength = length;
    return TError::None;
}

void TWaveFile::BuildHeader(uint8_t (&header)[kHeaderSize], const TWaveFormat& format,
                            uint32_t dataLength) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size counts everything after its own field: 36 header bytes plus the samples, so
    // 8000 bytes of sound give 8036. With no samples yet, it stays 0 until Finish.
    Put32(header + 4, dataLength == 0 ? 0 : dataLength + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    // The format fields that follow take 16 bytes, from offset 20 up to 36.
    Put32(header + 16, 16);
    Put16(header + 20, format.FormatTag);
    Put16(header + 22, format.Channels);
    Put32(header + 24, format.SamplesPerSec);
    Put32(header + 28, format.AvgBytesPerSec);
    Put16(header + 32, format.BlockAlign);
    Put16(header + 34, format.BitsPerSample);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataLength);
}

TWaveFile::TError TWaveFile::OpenRead(const std::string& path, TWaveFormat& format) {
    // An object can be reused: the previous file is closed first, or its descriptor would leak.
    Close();
    // A folder or FIFO under a sound's name is refused here, before any
    // reader or device sees it.
    if (TRegularFile::OpenForReading(path, Fd) != TRegularFile::TResult::Ok)
        return Fail(TError::System);
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        return Fail(TError::System);
    uint8_t header[kHeaderSize];
    // A file shorter than the header gives a short count here, which ParseHeader turns into
    // TooShort.
    const ssize_t got = ::pread(Fd, header, kHeaderSize, 0);
    if (got < 0)
        return Fail(TError::System);
    uint32_t length = 0;
    const TError e = ParseHeader(header, static_cast<size_t>(got),
                                 static_cast<uint64_t>(st.st_size), format, length);
    if (e != TError::None)
        return Fail(e);
    // pread did not move the file position, so it is set to the first sample for Read.
    if (::lseek(Fd, kHeaderSize, SEEK_SET) < 0)
        return Fail(TError::System);
    Length = length;
    Position = 0;
    LastError = TError::None;
    return TError::None;
}

long TWaveFile::Read(uint8_t* buffer, size_t size) {
    if (Fd < 0) {
        LastError = TError::NotOpen;
        return -1;
    }
    // The request is cut to what remains of the sound, so bytes after the samples are not returned
    // as audio.
    size_t want = size < Remaining() ? size : Remaining();
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::read(Fd, buffer + done, want - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            LastError = TError::System;
            LastErrno = errno;
            return -1;
        }
        if (n == 0)
            break; // the file shrank under us: stop where it ends
        done += static_cast<size_t>(n);
    }
    // Position follows the bytes that really came, which may be fewer than wanted.
    Position += static_cast<uint32_t>(done);
    return static_cast<long>(done);
}

TWaveFile::TError TWaveFile::Create(const std::string& path, const TWaveFormat& format) {
    Close();
    // An existing file of this name is emptied at once, even if the recording fails later.
    Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0)
        return Fail(TError::System);
    uint8_t header[kHeaderSize];
    BuildHeader(header, format, 0);
    if (!WriteAll(Fd, header, kHeaderSize))
        return Fail(TError::System);
    LastError = TError::None;
    return TError::None;
}

// The bytes are not counted here: the caller keeps the total and gives it to Finish. A failed
// write closes the file, so later writes report NotOpen.
TWaveFile::TError TWaveFile::Write(const uint8_t* data, size_t size) {
    if (Fd < 0)
        return LastError = TError::NotOpen;
    if (!WriteAll(Fd, data, size))
        return Fail(TError::System);
    return TError::None;
}

TWaveFile::TError TWaveFile::Finish(uint32_t dataLength) {
    if (Fd < 0)
        return LastError = TError::NotOpen;
    // After 8000 bytes of samples, offset 40 gets 8000 and offset 4 gets 8036.
    if (!PatchAt(Fd, 40, dataLength) || !PatchAt(Fd, 4, dataLength + 36))
        return Fail(TError::System);
    const int rc = ::close(Fd);
    // Cleared before the result is checked, so that Fail does not close the same descriptor number
    // again.
    Fd = -1;
    if (rc != 0)
        return Fail(TError::System);
    return TError::None;
}

// The text is in CP1251, and empty when there is no error. System errors are worded from the saved
// errno, so calls made since then do not change the message.
std::string TWaveFile::ErrorText() const {
    switch (LastError) {
    case TError::None:
        return {};
    case TError::System:
        return Utf8ToCp1251(std::strerror(LastErrno));
    case TError::TooShort:
        return Utf8ToCp1251("Файл WAV короче своего заголовка");
    case TError::SizeTooLarge:
        return Utf8ToCp1251("Длина данных в заголовке файла WAV больше самого файла");
    case TError::BadFormat:
        return Utf8ToCp1251("Неверный формат данных");
    case TError::NotOpen:
        return Utf8ToCp1251("Файл WAV не открыт");
    }
    return {};
}
