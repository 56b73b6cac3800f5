// WAV files through the engine: recording, playing, streaming; the quality
// set-up of the engine; event sounds.
#include "SoundTestUtil.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"
#include "sound/TWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>

using namespace soundtest;

namespace {

class Files : public ::testing::Test {
protected:
    void Card(TVirtualCardConfig config) {
        Sound.SetBackend(std::make_unique<TVirtualSoundCard>(std::move(config)));
        Sound.EnumerateDevices();
        Sound.SetBlockUnits(1);
    }
    static bool Returns(std::function<void()> wait) {
        auto done = std::async(std::launch::async, std::move(wait));
        return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    // The data length and RIFF size the header claims.
    static std::pair<uint32_t, uint32_t> Sizes(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        uint8_t h[44] = {};
        const size_t n = f ? std::fread(h, 1, 44, f) : 0;
        if (f)
            std::fclose(f);
        if (n != 44)
            return {0, 0};
        auto le = [&](int at) {
            return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24);
        };
        return {le(40), le(4)};
    }

    TempDir Dir;
    TSound Sound;
    RecordingBox Box;
};

} // namespace

TEST_F(Files, RecordingThenPlayingGivesBackTheSamples) {
    // Without silence in the voice, silence a late device adds shows.
    const auto voice = Audible(Ramp(640 * 5));
    WriteWav(Dir.File("mic.wav"), TWaveFormat::Pcm(8000, 8, 1), voice);
    Card({{{Dir.File("mic.wav"), true}}, {Dir.File("speaker.wav")}, {}, false});

    const auto opened = Clock::now();
    Sound.RecordWaveFileAsync(Dir.File("rec.wav"));
    ASSERT_TRUE(WaitFor([&] { return Sound.BaseSound().BytesRecorded >= 640 * 5; }));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    const auto stopped = Clock::now();
    const auto [length, riff] = Sizes(Dir.File("rec.wav"));
    EXPECT_EQ(length % 640, 0u);
    EXPECT_EQ(riff, length + 36);
    const TPcmClip recorded = ReadWav(Dir.File("rec.wav"));
    ASSERT_GE(recorded.Data.size(), voice.size());
    // The file holds the microphone's blocks in order; the recording thread
    // read each of them before the stop returned.
    std::vector<CAPTURED> blocks;
    for (size_t at = 0; at + 640 <= recorded.Data.size(); at += 640)
        blocks.push_back({{recorded.Data.begin() + static_cast<long>(at),
                           recorded.Data.begin() + static_cast<long>(at + 640)},
                          stopped});
    const BlockSource mic = [&](uint64_t k) {
        const auto from = voice.begin() + static_cast<long>(k % 5 * 640);
        return std::optional<std::vector<uint8_t>>(std::in_place, from, from + 640);
    };
    EXPECT_TRUE(InOrderLosingOnlyWhenLate(blocks, mic, opened, std::chrono::milliseconds(80)));

    // The file plays in its own format; the stream format stays. The
    // speaker gets every sample in order, with silence wherever the
    // playing thread was late.
    const TWaveFormat before = Sound.PlayFormat();
    Sound.PlayWaveFileAsync(Dir.File("rec.wav"));
    ASSERT_TRUE(WaitFor([&] { return !Sound.PlayRunning(); }));
    EXPECT_EQ(Sound.PlayFormat(), before);
    const TPcmClip played = ReadWav(Dir.File("speaker.wav"));
    EXPECT_EQ(WithoutSilence(played.Data), recorded.Data);
    EXPECT_TRUE(Box.Entries().empty());
}

TEST_F(Files, RecordingForLessThanOneBlockKeepsWholeBlocks) {
    Card({{{"", true}}, {}, {}, false});
    Sound.RecordWaveFileAsync(Dir.File("short.wav"));
    ASSERT_TRUE(WaitFor([&] { return Sound.CaptureRunning(); }));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    const auto [length, riff] = Sizes(Dir.File("short.wav"));
    EXPECT_EQ(length % 640, 0u);
    EXPECT_EQ(riff, length + 36);
}

TEST_F(Files, StreamingFeedsWholeBlocksAndStopsEarlyWhenAsked) {
    // 2.5 blocks: the last callback gets the previous block's tail.
    const auto data = Ramp(640 * 2 + 320);
    WriteWav(Dir.File("msg.wav"), TWaveFormat::Pcm(8000, 8, 1), data);
    Card({{}, {}, {}, false});
    std::vector<std::vector<uint8_t>> blocks;
    Sound.StreamWaveFile(Dir.File("msg.wav"),
                         [&](uint8_t* b, uint32_t n) { blocks.emplace_back(b, b + n); });
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(std::equal(data.begin() + 1280, data.end(), blocks[2].begin()));
    EXPECT_TRUE(std::equal(blocks[1].begin() + 320, blocks[1].end(), blocks[2].begin() + 320));
    EXPECT_FALSE(Sound.FileStreamRunning());

    // A long message stopped from another thread ends at once.
    WriteWav(Dir.File("long.wav"), TWaveFormat::Pcm(8000, 8, 1), Ramp(8000 * 60));
    std::atomic<int> calls{0};
    auto streaming = std::async(std::launch::async, [&] {
        Sound.StreamWaveFile(Dir.File("long.wav"), [&](uint8_t*, uint32_t) { ++calls; });
    });
    ASSERT_TRUE(WaitFor([&] { return calls >= 1; }));
    Sound.StopFileStream();
    EXPECT_EQ(streaming.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_LT(calls, 60 * 8000 / 640);
}

TEST_F(Files, AMissingFileShowsTheSystemText) {
    Card({{{"", true}}, {Dir.File("out.wav")}, {}, false});
    Sound.PlayWaveFileAsync(Dir.File("missing.wav"));
    ASSERT_TRUE(WaitFor([&] { return !Sound.PlayRunning(); }));
    Sound.StreamWaveFile(Dir.File("missing.wav"), [](uint8_t*, uint32_t) {});
    Sound.RecordWaveFileAsync(Dir.File("no-such-folder/rec.wav"));
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    const auto shown = Box.Entries();
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& e : shown) {
        EXPECT_EQ(e.Caption, "Ошибка!");
        EXPECT_EQ(e.Text, std::strerror(ENOENT));
    }
}

TEST_F(Files, QualityAndSupportedRatesOnTheEngine) {
    Card({{}, {Dir.File("out.wav")}, {44100}, false});
    EXPECT_TRUE(Sound.OutputPlaysRate(1)); // asked of the card when first needed
    EXPECT_FALSE(Sound.OutputPlaysRate(7));

    ApplyQuality(1, TStreamRole::Talk, Sound);
    EXPECT_EQ(Sound.BlockSize(), 1920u);
    EXPECT_EQ(Sound.BaseSound().BlockSize, 1920u);
    EXPECT_EQ(Sound.DirectSound().BlockSize, 1920u);
    EXPECT_EQ(Sound.PlayFormat(), TWaveFormat::Pcm(8000, 8, 1));
    EXPECT_EQ(Sound.CaptureFormat(), Sound.PlayFormat());
    EXPECT_EQ(Sound.VoiceInput().Codec(), nullptr);

    ApplyQuality(0x80 | 0x20 | 0x08 | 7, TStreamRole::Radio, Sound); // ADPCM 16-bit stereo 44.1 kHz
    EXPECT_EQ(Sound.PlayFormat().AvgBytesPerSec, 176400u);
    EXPECT_EQ(Sound.BlockSize(), 12800u);
    EXPECT_TRUE(Sound.Stereo() && Sound.Is16Bit());
    EXPECT_NE(Sound.VoiceInput().Codec(), nullptr);
    EXPECT_NE(Sound.VoiceOutput().Codec(), nullptr);
    EXPECT_NE(Sound.VoiceInput().Codec(), Sound.VoiceOutput().Codec());
}

TEST_F(Files, EventSoundsPlayOnceOrLoopUntilStopped) {
    const auto ring = Ramp(800); // 100 ms
    WriteWav(Dir.File("ring.wav"), TWaveFormat::Pcm(8000, 8, 1), ring);
    Card({{}, {Dir.File("out.wav")}, {}, false});

    // Played once, whole, and then only the silence it ends on.
    Sound.EventSound().PlayAsync(Dir.File("ring.wav"));
    ASSERT_TRUE(WaitFor([&] { return !Sound.EventSound().IsPlaying(); }));
    const auto once = ReadWav(Dir.File("out.wav")).Data;
    ASSERT_GE(once.size(), ring.size());
    EXPECT_TRUE(std::equal(ring.begin(), ring.end(), once.begin()));
    EXPECT_TRUE(std::all_of(once.begin() + static_cast<long>(ring.size()), once.end(),
                            [](uint8_t v) { return v == 128; }));

    Sound.EventSound().PlayAsync(Dir.File("ring.wav"), true);
    const auto copies = [&] {
        const auto data = ReadWav(Dir.File("out.wav")).Data;
        int n = 0;
        for (auto it = data.begin();
             (it = std::search(it, data.end(), ring.begin(), ring.end())) != data.end();
             it += ring.size())
            ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return copies() >= 3; }));
    Sound.EventSound().Stop();
    EXPECT_FALSE(Sound.EventSound().IsPlaying());
    // Nothing to play is no error.
    Sound.EventSound().PlayAsync(Dir.File("missing.wav"));
    ASSERT_TRUE(WaitFor([&] { return !Sound.EventSound().IsPlaying(); }));
    EXPECT_TRUE(Box.Entries().empty());
}
