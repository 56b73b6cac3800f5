// The virtual sound card: WAV parsing and conversion for its microphones,
// real-time pacing of both directions, and file naming of its speakers.
#include "SoundTestUtil.h"
#include "platform/audio/TVirtualSoundCard.h"

#include <gtest/gtest.h>

using namespace soundtest;

namespace {

std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> Chunk(const std::string& tag, const std::vector<uint8_t>& body,
                           uint32_t declared = UINT32_MAX) {
    std::vector<uint8_t> c(tag.begin(), tag.end());
    auto size = Le32(declared == UINT32_MAX ? body.size() : declared);
    c.insert(c.end(), size.begin(), size.end());
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() % 2)
        c.push_back(0);
    return c;
}

std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = bits / 8 * channels;
    std::vector<uint8_t> b{uint8_t(tag), uint8_t(tag >> 8), uint8_t(channels), 0};
    for (auto v : {Le32(rate), Le32(rate * align)})
        b.insert(b.end(), v.begin(), v.end());
    b.insert(b.end(), {uint8_t(align), 0, uint8_t(bits), 0});
    return b;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

} // namespace

TEST(PcmClip, ParsesWhatRealFilesContain) {
    const auto fmt8 = Chunk("fmt ", FmtBody(1, 1, 8000, 8));
    const std::vector<uint8_t> odd{1, 2, 3};
    struct CASE {
        const char* Name;
        std::vector<uint8_t> File;
        bool Ok;
        size_t DataBytes;
    } cases[] = {
        {"canonical", Riff({fmt8, Chunk("data", {1, 2, 3, 4})}), true, 4},
        {"odd chunk padded before data", Riff({fmt8, Chunk("LIST", odd), Chunk("data", {9, 9})}),
         true, 2},
        {"data cut short keeps what is there", Riff({fmt8, Chunk("data", {5, 6}, 1000)}), true, 2},
        {"16-bit keeps whole frames",
         Riff({Chunk("fmt ", FmtBody(1, 2, 8000, 16)), Chunk("data", {1, 2, 3, 4, 5, 6})}), true,
         4},
        {"data before fmt", Riff({Chunk("data", {1, 2}), fmt8}), false, 0},
        {"not PCM", Riff({Chunk("fmt ", FmtBody(3, 1, 8000, 32)), Chunk("data", {1, 2, 3, 4})}),
         false, 0},
        {"24-bit", Riff({Chunk("fmt ", FmtBody(1, 1, 8000, 24)), Chunk("data", {1, 2, 3})}), false,
         0},
        {"zero channels", Riff({Chunk("fmt ", FmtBody(1, 0, 8000, 8)), Chunk("data", {1})}), false,
         0},
        {"no data chunk", Riff({fmt8}), false, 0},
        {"huge chunk size", Riff({fmt8, Chunk("junk", {1}, 0xFFFFFFF0u)}), false, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"empty", {}, false, 0},
    };
    for (const auto& c : cases) {
        TPcmClip clip;
        EXPECT_EQ(clip.Parse(c.File.data(), c.File.size()), c.Ok) << c.Name;
        if (c.Ok) {
            EXPECT_EQ(clip.Data.size(), c.DataBytes) << c.Name;
        }
    }
}

TEST(PcmClip, ConvertsWidthChannelsAndRate) {
    TPcmClip stereo16;
    stereo16.Format = TWaveFormat::Pcm(8000, 16, 2);
    // Frames (L, R): (0x1000, 0x3000), (-0x2000, 0)
    stereo16.Data = {0x00, 0x10, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00};

    const TPcmClip mono8 = stereo16.ConvertedTo(TWaveFormat::Pcm(8000, 8, 1));
    EXPECT_EQ(mono8.Data, (std::vector<uint8_t>{128 + 0x20, 128 - 0x10}));

    const TPcmClip doubled = stereo16.ConvertedTo(TWaveFormat::Pcm(16000, 16, 2));
    EXPECT_EQ(doubled.Data.size(), 4u * 4u);
    const TPcmClip same = stereo16.ConvertedTo(stereo16.Format);
    EXPECT_EQ(same.Data, stereo16.Data);
}

class VirtualCard : public ::testing::Test {
protected:
    // The blocks of a WAV file's data as the card captures them: looping,
    // or ending with a last block padded with silence.
    static BlockSource FileBlocks(std::vector<uint8_t> data, bool loop) {
        return [data = std::move(data), loop](uint64_t k) -> std::optional<std::vector<uint8_t>> {
            if (!loop && k * Block >= data.size())
                return std::nullopt;
            std::vector<uint8_t> block;
            for (uint64_t at = k * Block; block.size() < Block; ++at)
                block.push_back(loop ? data[at % data.size()] : at < data.size() ? data[at] : 128);
            return block;
        };
    }
    // Reads until `count` blocks are in or the device has no more. A block
    // that is due is never more than a period away from a Read, so the
    // timeout only tells the end of the file.
    static std::vector<CAPTURED> ReadBlocks(TAudioInputStream& in, size_t count) {
        std::vector<CAPTURED> got;
        std::vector<uint8_t> block(Block);
        while (got.size() < count && in.Read(block.data(), Block, 2000) == int(Block))
            got.push_back({block, Clock::now()});
        return got;
    }
    // Frames of 8 kHz audio in a span of the monotonic clock.
    static size_t Frames(Clock::duration d) {
        return static_cast<size_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(d).count() * 8000 / 1000000);
    }

    TempDir Dir;
    const TWaveFormat Format = TWaveFormat::Pcm(8000, 8, 1);
    static constexpr size_t Block = 640; // 80 ms
    static constexpr Clock::duration Period = std::chrono::milliseconds(80);
};

TEST_F(VirtualCard, CaptureDeliversTheFileInOrderAndNoFasterThanRealTime) {
    const auto data = Ramp(Block * 4);
    WriteWav(Dir.File("in.wav"), Format, data);
    TVirtualSoundCard card({{{Dir.File("in.wav"), false}}, {}, {}, false});
    std::unique_ptr<TAudioInputStream> in;
    const auto opened = Clock::now();
    ASSERT_EQ(card.OpenInput(0, Format, Block, in), AudioOk);
    const auto got = ReadBlocks(*in, 4);
    EXPECT_TRUE(InOrderLosingOnlyWhenLate(got, FileBlocks(data, false), opened, Period));
    // The file has ended: the device delivers nothing more.
    std::vector<uint8_t> block(Block);
    EXPECT_EQ(in->Read(block.data(), Block, 200), 0);
}

TEST_F(VirtualCard, LoopingCaptureWrapsAndAPaddedLastBlockIsSilence) {
    const auto data = Ramp(Block + 100);
    WriteWav(Dir.File("in.wav"), Format, data);
    // The blocks the source functions give, spelled out for the first two.
    std::vector<uint8_t> wrapped(data.begin() + Block, data.end()), padded = wrapped;
    wrapped.insert(wrapped.end(), data.begin(), data.begin() + (Block - 100));
    padded.resize(Block, 128);
    for (bool loop : {true, false}) {
        EXPECT_EQ(*FileBlocks(data, loop)(1), loop ? wrapped : padded) << loop;
        EXPECT_EQ(FileBlocks(data, loop)(2).has_value(), loop) << loop;
        TVirtualSoundCard card({{{Dir.File("in.wav"), loop}}, {}, {}, false});
        std::unique_ptr<TAudioInputStream> in;
        const auto opened = Clock::now();
        ASSERT_EQ(card.OpenInput(0, Format, Block, in), AudioOk);
        const auto got = ReadBlocks(*in, 2);
        EXPECT_TRUE(InOrderLosingOnlyWhenLate(got, FileBlocks(data, loop), opened, Period)) << loop;
        std::vector<uint8_t> block(Block);
        EXPECT_EQ(in->Read(block.data(), Block, 200), loop ? int(Block) : 0) << loop;
    }
}

TEST_F(VirtualCard, PlaybackFileIsARealTimeRecordWithSilenceWhereItRanDry) {
    TVirtualSoundCard card({{}, {Dir.File("out.wav")}, {}, false});
    std::unique_ptr<TAudioOutputStream> out;
    ASSERT_EQ(card.OpenOutput(0, Format, Block, out), AudioOk);
    const std::vector<uint8_t> a(Block, 10), b(Block, 20);
    const auto beforeFirst = Clock::now();
    ASSERT_EQ(out->Write(a.data(), Block), AudioOk);
    const auto afterFirst = Clock::now();
    ASSERT_TRUE(out->WaitForFreeBlock(10000));
    ASSERT_EQ(out->Write(a.data(), Block), AudioOk);
    ASSERT_TRUE(out->WaitForFreeBlock(10000)); // waits until the first block has played
    const auto afterSecond = Clock::now();
    EXPECT_GE(afterSecond - beforeFirst, Period);
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the device runs dry
    const auto beforeThird = Clock::now();
    ASSERT_EQ(out->Write(b.data(), Block), AudioOk);
    const auto afterThird = Clock::now();
    ASSERT_TRUE(out->WaitAllDone(10000));
    out.reset();

    const TPcmClip file = ReadWav(Dir.File("out.wav"));
    ASSERT_EQ(file.Format, Format);
    // Every block comes out whole and in order; silence is all the rest.
    std::vector<uint8_t> blocks = a;
    blocks.insert(blocks.end(), a.begin(), a.end());
    blocks.insert(blocks.end(), b.begin(), b.end());
    EXPECT_EQ(WithoutSilence(file.Data), blocks);
    ASSERT_GE(file.Data.size(), 3 * Block);
    EXPECT_EQ(file.Data.front(), 10);
    EXPECT_EQ(file.Data.back(), 20);
    // One frame per tick of the device clock, from the start of the first
    // block to the end of the last (a frame of rounding at each end).
    EXPECT_GE(file.Data.size() + 1, Frames(beforeThird - afterFirst) + Block);
    EXPECT_LE(file.Data.size(), Frames(afterThird - beforeFirst) + Block + 1);
    // The time the device ran dry is silence: all of the wait for the third
    // block, but for what was still queued (at most one block).
    size_t gap = 0;
    while (gap < file.Data.size() - Block && file.Data[file.Data.size() - Block - 1 - gap] == 128)
        ++gap;
    EXPECT_GE(gap + Block + 2, Frames(beforeThird - afterSecond));
}

TEST_F(VirtualCard, ResetDropsWhatHasNotPlayed) {
    TVirtualSoundCard card({{}, {Dir.File("out.wav")}, {}, false});
    std::unique_ptr<TAudioOutputStream> out;
    ASSERT_EQ(card.OpenOutput(0, Format, 8000 * 5, out), AudioOk);
    const std::vector<uint8_t> longBlock(8000 * 5, 50); // five seconds
    const auto before = Clock::now();
    ASSERT_EQ(out->Write(longBlock.data(), longBlock.size()), AudioOk);
    out->Reset();
    const auto after = Clock::now();
    out.reset();
    // Only what the device clock had reached stays.
    EXPECT_LE(ReadWav(Dir.File("out.wav")).Data.size(),
              std::min(longBlock.size(), Frames(after - before) + 1));
}

TEST_F(VirtualCard, AStreamThatRanDryBeforeItsResetEndsInSilenceUpToThen) {
    // A partner whose last blocks were lost: the stream is silent until it
    // is stopped, and the file keeps to the wall clock to the end.
    TVirtualSoundCard card({{}, {Dir.File("out.wav")}, {}, false});
    std::unique_ptr<TAudioOutputStream> out;
    ASSERT_EQ(card.OpenOutput(0, Format, Block, out), AudioOk);
    const std::vector<uint8_t> a(Block, 10);
    const auto before = Clock::now();
    ASSERT_EQ(out->Write(a.data(), Block), AudioOk);
    ASSERT_TRUE(out->WaitAllDone(10000));
    std::this_thread::sleep_for(2 * Period);
    const auto stopping = Clock::now();
    out->Reset();
    out.reset();
    const TPcmClip file = ReadWav(Dir.File("out.wav"));
    EXPECT_GE(file.Data.size() + 1, Frames(stopping - before));
    EXPECT_EQ(WithoutSilence(file.Data), a);
    EXPECT_EQ(file.Data.back(), 128);
}

TEST_F(VirtualCard, DevicesFormatsAndConcurrentOutputs) {
    TVirtualSoundCard card({{{"", false}}, {Dir.File("out.wav")}, {44100}, false});
    EXPECT_EQ(card.OutputDeviceNames(), std::vector<std::string>{"Virtual output 1 (out.wav)"});
    EXPECT_EQ(card.InputDeviceNames(), std::vector<std::string>{"Virtual input 1 (silence)"});
    EXPECT_TRUE(card.SupportsOutputFormat(Format));
    EXPECT_FALSE(card.SupportsOutputFormat(TWaveFormat::Pcm(44100, 8, 1)));

    std::unique_ptr<TAudioOutputStream> first, second, refused;
    std::unique_ptr<TAudioInputStream> in;
    EXPECT_EQ(card.OpenOutput(1, Format, Block, refused), AudioBadDeviceId);
    EXPECT_EQ(card.OpenOutput(0, TWaveFormat::Pcm(44100, 8, 1), Block, refused), AudioBadFormat);
    EXPECT_EQ(card.OpenInput(1, Format, Block, in), AudioBadDeviceId);
    ASSERT_EQ(card.OpenOutput(0, Format, Block, first), AudioOk);
    EXPECT_EQ(card.OutputPathFor(0), Dir.File("out-2.wav"));
    ASSERT_EQ(card.OpenOutput(0, Format, Block, second), AudioOk);
    EXPECT_TRUE(std::filesystem::exists(Dir.File("out-2.wav")));
    first.reset();
    EXPECT_EQ(card.OutputPathFor(0), Dir.File("out.wav"));

    // A silent microphone delivers silence.
    ASSERT_EQ(card.OpenInput(0, Format, Block, in), AudioOk);
    std::vector<uint8_t> block(Block, 0);
    ASSERT_EQ(in->Read(block.data(), Block, 10000), int(Block));
    EXPECT_EQ(block, std::vector<uint8_t>(Block, 128));
}

TEST(VirtualCardOptions, ParsesTheCommandLine) {
    TVirtualCardConfig config;
    EXPECT_TRUE(TVirtualSoundCard::ParseOption("--virtual-in=a.wav", config));
    EXPECT_TRUE(TVirtualSoundCard::ParseOption("--virtual-in-loop=b.wav", config));
    EXPECT_TRUE(TVirtualSoundCard::ParseOption("--virtual-out=c.wav", config));
    EXPECT_FALSE(TVirtualSoundCard::ParseOption("--virtual-inx=a.wav", config));
    EXPECT_FALSE(TVirtualSoundCard::ParseOption("/minimize", config));
    ASSERT_EQ(config.Inputs.size(), 2u);
    EXPECT_EQ(config.Inputs[0].Path, "a.wav");
    EXPECT_FALSE(config.Inputs[0].Loop);
    EXPECT_TRUE(config.Inputs[1].Loop);
    EXPECT_EQ(config.Outputs, std::vector<std::string>{"c.wav"});
}

TEST_F(VirtualCard, ItsQueueFollowsItsOwnClockNotTheNominalRate) {
    // Bounds from the moments around each call: the stream started during
    // the write, and the queue was read between two clock readings, so
    // whatever the machine's load the queue lies between them. A card that
    // ignored its clock setting falls outside one of them.
    struct TCase {
        double Ppm;
    };
    for (const TCase c : {TCase{0}, TCase{100000}, TCase{-100000}}) {
        SCOPED_TRACE(c.Ppm);
        TVirtualCardConfig config{{}, {Dir.File("skew.wav")}, {}, false};
        config.ClockPpm = c.Ppm;
        TVirtualSoundCard card(config);
        std::unique_ptr<TAudioOutputStream> out;
        const size_t second = 8000;
        ASSERT_EQ(card.OpenOutput(0, Format, second, out), AudioOk);
        EXPECT_EQ(out->QueuedFrames(), std::optional<uint64_t>(0));
        const std::vector<uint8_t> data(second, 128);
        const auto beforeWrite = Clock::now();
        ASSERT_EQ(out->Write(data.data(), data.size()), AudioOk);
        const auto afterWrite = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto beforeQuery = Clock::now();
        const auto queued = out->QueuedFrames();
        const auto afterQuery = Clock::now();
        ASSERT_TRUE(queued.has_value());
        const double speed = 1 + c.Ppm * 1e-6;
        const auto playedAtLeast = double(Frames(beforeQuery - afterWrite)) * speed;
        const auto playedAtMost = double(Frames(afterQuery - beforeWrite) + 1) * speed;
        EXPECT_LE(double(*queued), double(second) - playedAtLeast + 1);
        EXPECT_GE(double(*queued), double(second) - playedAtMost - 1);
        // Once it has all played, nothing is left.
        ASSERT_TRUE(out->WaitAllDone(20000));
        EXPECT_EQ(out->QueuedFrames(), std::optional<uint64_t>(0));
    }
}

TEST_F(VirtualCard, ASlowClockRecordsAndPlaysSlowerThanNominal) {
    // A card 10 % slow takes at least 1/0.9 of the nominal time; sleeping
    // never ends early, so this bound holds on any machine.
    TVirtualCardConfig config{{{"", false}}, {Dir.File("slow.wav")}, {}, false};
    config.ClockPpm = -100000;
    TVirtualSoundCard card(config);
    std::unique_ptr<TAudioInputStream> in;
    const auto opened = Clock::now();
    ASSERT_EQ(card.OpenInput(0, Format, Block, in), AudioOk);
    EXPECT_EQ(ReadBlocks(*in, 3).size(), 3u);
    EXPECT_GE(Clock::now() - opened, 3 * Period / 0.9);
    std::unique_ptr<TAudioOutputStream> out;
    ASSERT_EQ(card.OpenOutput(0, Format, Block, out), AudioOk);
    const std::vector<uint8_t> data(Block, 128);
    const auto start = Clock::now();
    ASSERT_EQ(out->Write(data.data(), data.size()), AudioOk);
    ASSERT_TRUE(out->WaitAllDone(20000));
    EXPECT_GE(Clock::now() - start, Period / 0.9);
}

TEST(VirtualCardOptions, TakesAClockOffsetInPartsPerMillion) {
    struct TCase {
        const char* Arg;
        bool Taken;
        double Ppm;
    };
    for (const TCase& c :
         {TCase{"--virtual-clock=500", true, 500}, TCase{"--virtual-clock=-250.5", true, -250.5},
          TCase{"--virtual-clock=0", true, 0}, TCase{"--virtual-clock=100000", true, 100000},
          TCase{"--virtual-clock=100001", false, 0}, TCase{"--virtual-clock=", false, 0},
          TCase{"--virtual-clock=5ppm", false, 0}, TCase{"--virtual-clock=nan", false, 0}}) {
        TVirtualCardConfig config;
        EXPECT_EQ(TVirtualSoundCard::ParseOption(c.Arg, config), c.Taken) << c.Arg;
        EXPECT_EQ(config.ClockPpm, c.Ppm) << c.Arg;
    }
}
