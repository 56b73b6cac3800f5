/*
 * Exercises TWaveFile against real files: recording, reading back, and the errors for damaged or
 * unreachable ones. Each test gets a fresh temporary folder that is removed after it. A recording
 * goes through Create, Write and Finish, and its raw bytes are compared with a header spelled out
 * by hand, so writer and reader cannot pass by sharing a mistake. Damaged inputs start from a good
 * built header and change one thing each.
 */
#include "sound/TWaveFile.h"

#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WavFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qvcodecs-wav-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Path(const char* name) const { return (Dir / name).string(); }
    std::vector<uint8_t> Bytes(const std::string& path) const {
        std::ifstream f(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
        // empty vector, so callers check the size before they index.
        return {std::istreambuf_iterator<char>(f), {}};
    }
    void Put(const std::string& path, const std::vector<uint8_t>& bytes) const {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    static uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
        // The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24
        // does not fit a signed int. The caller must make sure that four bytes exist from `at` on.
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
    }

    fs::path Dir;
};

TWaveFormat Format(uint16_t channels, uint32_t rate, uint16_t bits) {
    TWaveFormat f;
    f.SetChannels(channels);
    f.SetSamplesPerSec(rate);
    f.SetBitsPerSample(bits);
    return f;
}

} // namespace

TEST_F(WavFiles, RecordingPatchesSizesAndReadsBack) {
    const auto path = Path("rec.wav");
    const TWaveFormat fmt = Format(1, 8000, 8);
    TWaveFile w;
    ASSERT_EQ(w.Create(path, fmt), TWaveFile::TError::None);
    // Read while the writer is still open: the full header must already be on disk, with the RIFF
    // size (offset 4) and the data length (offset 40) still zero.
    const auto early = Bytes(path);
    ASSERT_EQ(early.size(), 44u);
    EXPECT_EQ(Le32(early, 4), 0u);
    EXPECT_EQ(Le32(early, 40), 0u);

    std::vector<uint8_t> block(1920);
    // Five blocks of 1920 bytes make the 9600 passed to Finish. The n * 31 term starts each block
    // at a different value, so swapped or repeated blocks would show.
    for (int n = 0; n < 5; ++n) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(n * 31 + i);
        ASSERT_EQ(w.Write(block.data(), block.size()), TWaveFile::TError::None);
    }
    ASSERT_EQ(w.Finish(9600), TWaveFile::TError::None);
    EXPECT_FALSE(w.IsOpen());

    const auto bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), 44u + 9600);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 44);
    // Little-endian by hand: the data length 9600 is 0x2580, stored as 80 25. The RIFF size is
    // 9600 + 36 = 9636, or 0x25A4, because it leaves out its own first 8 bytes. The rate 8000 is
    // 0x1F40.
    const uint8_t expected[44] = {'R', 'I', 'F',  'F',  0xA4, 0x25, 0,    0,    'W',  'A', 'V',
                                  'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                  1,   0,   0x40, 0x1F, 0,    0,    0x40, 0x1F, 0,    0,   1,
                                  0,   8,   0,    'd',  'a',  't',  'a',  0x80, 0x25, 0,   0};
    EXPECT_EQ(header, std::vector<uint8_t>(expected, expected + 44));
    EXPECT_EQ(Le32(bytes, 4), 9636u);
    EXPECT_EQ(Le32(bytes, 40), 9600u);

    TWaveFile r;
    // Starts from values unlike the recorded format, so the comparison cannot pass on what was
    // there before the open.
    TWaveFormat got = Format(2, 44100, 16);
    got.ExtraSize = 7;
    ASSERT_EQ(r.OpenRead(path, got), TWaveFile::TError::None);
    EXPECT_EQ(got, fmt);
    EXPECT_EQ(r.DataLength(), 9600u);
    std::vector<uint8_t> data(4000);
    std::vector<uint8_t> all;
    long n;
    while ((n = r.Read(data.data(), data.size())) > 0)
        all.insert(all.end(), data.begin(), data.begin() + n);
    // A negative result would end the loop too; only 0 means the data ran out normally.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(all, std::vector<uint8_t>(bytes.begin() + 44, bytes.end()));
}

TEST_F(WavFiles, ReadStopsAtTheDataLengthNotTheFileEnd) {
    const auto path = Path("tail.wav");
    uint8_t header[44];
    // The header claims 8 data bytes while 20 follow, so a reader that goes by the file size would
    // return 12 too many.
    TWaveFile::BuildHeader(header, Format(2, 16000, 16), 8);
    std::vector<uint8_t> bytes(header, header + 44);
    for (int i = 0; i < 20; ++i)
        bytes.push_back(static_cast<uint8_t>(i)); // 8 data bytes, then a trailing chunk
    Put(path, bytes);

    TWaveFile r;
    TWaveFormat f;
    ASSERT_EQ(r.OpenRead(path, f), TWaveFile::TError::None);
    EXPECT_EQ(f.Channels, 2);
    EXPECT_EQ(f.AvgBytesPerSec, 64000u);
    uint8_t buf[64];
    EXPECT_EQ(r.Read(buf, sizeof buf), 8);
    EXPECT_EQ(r.Read(buf, sizeof buf), 0);
    EXPECT_EQ(buf[7], 7);
}

TEST_F(WavFiles, DamagedFilesGiveClearErrors) {
    uint8_t good[44];
    TWaveFile::BuildHeader(good, Format(1, 8000, 8), 100);
    // The header keeps claiming 100 bytes whatever size is asked for here: 99 is one short and
    // must fail, 100 is the exact fit.
    auto withData = [&](size_t dataBytes) {
        std::vector<uint8_t> b(good, good + 44);
        b.resize(44 + dataBytes, 128);
        return b;
    };
    // Changes one byte of an otherwise valid file. Offset 43 is the top byte of the data length,
    // so 0xFF there claims about 4 GB; 22 is the low byte of the channel count and 20 that of the
    // format tag.
    auto patched = [&](size_t at, uint8_t v) {
        auto b = withData(100);
        b[at] = v;
        return b;
    };
    struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TWaveFile::TError Error;
    } const cases[] = {
        {"empty", {}, TWaveFile::TError::TooShort},
        {"half a header", std::vector<uint8_t>(good, good + 30), TWaveFile::TError::TooShort},
        {"data length beyond the end", withData(99), TWaveFile::TError::SizeTooLarge},
        {"huge data length", patched(43, 0xFF), TWaveFile::TError::SizeTooLarge},
        {"zero channels", patched(22, 0), TWaveFile::TError::BadFormat},
        {"zero bytes per second",
         [&] {
             auto b = withData(100);
             // 8000 fits in the two low bytes of this four-byte field, so clearing them makes the
             // whole rate zero.
             b[28] = b[29] = 0;
             return b;
         }(),
         TWaveFile::TError::BadFormat},
        {"not PCM", patched(20, 0x11), TWaveFile::TError::BadFormat},
        {"exact fit", withData(100), TWaveFile::TError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = Path("bad.wav");
        Put(path, c.Bytes);
        TWaveFile r;
        TWaveFormat f = Format(2, 44100, 16);
        const TWaveFormat before = f;
        EXPECT_EQ(r.OpenRead(path, f), c.Error);
        EXPECT_EQ(r.IsOpen(), c.Error == TWaveFile::TError::None);
        if (c.Error != TWaveFile::TError::None) {
            EXPECT_EQ(f, before) << "a failed open must not change the playback format";
            EXPECT_FALSE(r.ErrorText().empty());
        }
    }
}

TEST_F(WavFiles, SystemErrorsCarryTheSystemText) {
    TWaveFile r;
    TWaveFormat f;
    EXPECT_EQ(r.OpenRead(Path("missing.wav"), f), TWaveFile::TError::System);
    // The error text is held in code page 1251, so it is converted before it is compared with the
    // system's own message.
    EXPECT_EQ(Cp1251ToUtf8(r.ErrorText()), std::strerror(ENOENT));
    // A folder or a FIFO in a sound's place: refused at once, never read.
    std::filesystem::create_directory(Path("folder.wav"));
    EXPECT_EQ(r.OpenRead(Path("folder.wav"), f), TWaveFile::TError::System);
    EXPECT_EQ(Cp1251ToUtf8(r.ErrorText()), std::strerror(EISDIR));
    // Opening a FIFO for reading normally blocks until a writer appears. There is none here, so a
    // plain blocking open would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo.wav").c_str(), 0600), 0);
    EXPECT_EQ(r.OpenRead(Path("fifo.wav"), f), TWaveFile::TError::System);
    EXPECT_FALSE(r.IsOpen());

    TWaveFile w;
    EXPECT_EQ(w.Create(Path("no/such/folder.wav"), f), TWaveFile::TError::System);
    EXPECT_FALSE(w.IsOpen());
    // After a failed Create the object stays usable and answers Write with an error of its own
    // instead of the earlier system error.
    EXPECT_EQ(w.Write(reinterpret_cast<const uint8_t*>("x"), 1), TWaveFile::TError::NotOpen);
}
