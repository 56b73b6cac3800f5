// The first-run files laid beside the executable: every default sound
// exists as a plain WAV, the autoresponder message has the one format a call
// carries, and every emoticon of the table has its picture.

#include "platform/AppPaths.h"
#include "settings/TQVSettingsRepository.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::string AppDir() {
    const char* app = std::getenv("QV_TEST_APPDIR");
    return app != nullptr ? app : "";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

struct WavFormat {
    std::uint16_t tag, channels, bits;
    std::uint32_t rate, dataSize;
};

// Accepts only the plain layout: RIFF, a 16-byte PCM format chunk and the
// data chunk right after it, with the sizes adding up.
bool ReadPlainWav(const std::string& bytes, WavFormat& f) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 8, "WAVEfmt ") != 0 || U32(bytes, 16) != 16 ||
        bytes.compare(36, 4, "data") != 0)
        return false;
    f = {U16(bytes, 20), U16(bytes, 22), U16(bytes, 34), U32(bytes, 24), U32(bytes, 40)};
    return U32(bytes, 4) == bytes.size() - 8 && f.dataSize == bytes.size() - 44;
}

TEST(ShippedResources, FirstRunSoundsArePlainPcmWavFiles) {
    TQVSettingsRepository repo;
    QVManagerSettings man;
    repo.ResetToDefaults(man);
    std::vector<std::string> paths(repo.SoundFiles.Path.begin(), repo.SoundFiles.Path.begin() + 5);
    paths.push_back(".\\Sounds\\Autoresponder.wav");
    for (const auto& stored : paths) {
        const std::string bytes = ReadFile(AppPaths::Resolve(stored, AppDir(), ""));
        WavFormat f{};
        ASSERT_TRUE(ReadPlainWav(bytes, f)) << stored;
        EXPECT_EQ(f.tag, 1) << stored;
        EXPECT_EQ(f.channels, 1) << stored;
        EXPECT_GT(f.dataSize, 0u) << stored;
        EXPECT_LT(bytes.size(), 64u * 1024) << stored; // short event sounds
    }
    WavFormat a{};
    ASSERT_TRUE(ReadPlainWav(ReadFile(AppDir() + "/Sounds/Autoresponder.wav"), a));
    EXPECT_EQ(a.rate, 8000u);
    EXPECT_EQ(a.bits, 8);
}

TEST(ShippedResources, EveryEmoticonHasAnUncompressedBitmap) {
    TQVSettingsRepository repo;
    ASSERT_TRUE(repo.LoadSmiles(AppDir(), ""));
    ASSERT_GE(repo.TSmiles.size(), 4u);
    for (const auto& s : repo.TSmiles) {
        const std::string bmp = ReadFile(AppDir() + "/Smiles/" + s.File);
        ASSERT_GE(bmp.size(), 54u) << s.File;
        EXPECT_EQ(bmp.compare(0, 2, "BM"), 0) << s.File;
        EXPECT_EQ(U32(bmp, 2), bmp.size()) << s.File;
        EXPECT_EQ(U32(bmp, 14), 40u) << s.File; // BITMAPINFOHEADER
        const auto width = U32(bmp, 18), height = U32(bmp, 22);
        const auto bits = U16(bmp, 28);
        EXPECT_EQ(U32(bmp, 30), 0u) << s.File; // no compression
        const std::size_t row = (width * bits / 8 + 3) & ~3u;
        EXPECT_EQ(bmp.size(), U32(bmp, 10) + row * height) << s.File;
    }
}

} // namespace
