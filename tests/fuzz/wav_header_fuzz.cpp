// Any bytes as a whole WAV file: the header parser must either refuse them or
// hand out a format the engine can divide by and a data length that stays
// inside the file; reading the file through TWaveFile must never go past it.

#include "sound/TWaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ScratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/qvcodecs-fuzz-wav-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

void CheckParse(const uint8_t* data, size_t size) {
    TWaveFormat format;
    uint32_t length = 0;
    if (TWaveFile::ParseHeader(data, size, size, format, length) != TWaveFile::TError::None)
        return;
    if (size < TWaveFile::HeaderSize || length > size - TWaveFile::HeaderSize)
        std::abort();
    if (format.AvgBytesPerSec == 0 || format.BlockAlign == 0 || format.Channels == 0 ||
        format.ExtraSize != 0)
        std::abort();
}

void CheckFile(const uint8_t* data, size_t size) {
    const std::string path = ScratchFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TWaveFile file;
    TWaveFormat format;
    if (file.OpenRead(path, format) != TWaveFile::TError::None)
        return;
    std::vector<uint8_t> block(997);
    size_t total = 0;
    long n;
    while ((n = file.Read(block.data(), block.size())) > 0)
        total += static_cast<size_t>(n);
    if (n < 0 || total != file.DataLength() || total + TWaveFile::HeaderSize > size)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckParse(data, size);
    CheckFile(data, size);
    return 0;
}
