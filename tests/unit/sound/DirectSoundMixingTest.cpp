// Conference playback: every slot's playout summed onto one output.
#include "SoundTestUtil.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/TDirectSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace soundtest;

TEST(DirectSoundMix, SumsWithClipping) {
    struct CASE {
        uint16_t Bits;
        std::vector<std::vector<uint8_t>> In;
        std::vector<uint8_t> Out;
    } cases[] = {
        {8, {{138, 100}, {148, 100}}, {158, 72}},
        {8, {{250}, {250}}, {255}},
        {8, {{10}, {10}}, {0}},
        {8, {}, {128}},
        {16, {{0x30, 0x75}, {0x30, 0x75}}, {0xFF, 0x7F}}, // 30000 + 30000
        {16, {{0xD0, 0x8A}, {0xD0, 0x8A}}, {0x00, 0x80}}, // -30000 - 30000
        {16, {{0x01, 0x00}, {0xFF, 0xFF}}, {0x00, 0x00}}, // 1 - 1
    };
    for (const auto& c : cases) {
        std::vector<const uint8_t*> sources;
        for (const auto& s : c.In)
            sources.push_back(s.data());
        std::vector<uint8_t> out(c.Out.size(), 0xAA);
        TDirectSound::MixInto(out.data(), out.size(), sources, c.Bits);
        EXPECT_EQ(out, c.Out);
    }
}

TEST(DirectSoundMix, ThreeSlotsSumAndRemovingOneLeavesTheOthers) {
    TempDir dir;
    TVirtualSoundCard card({{}, {dir.File("conf.wav")}, {}, false});
    TDirectSound ds;
    ds.SetBackend(&card);
    ds.BlockSize = 3840;
    ASSERT_EQ(ds.OpenConferenceOutput(TWaveFormat::Pcm(8000, 8, 1)), AudioOk);

    // Each member sends a block of its own level every block period
    // (480 ms) until its slot is stopped.
    const uint8_t level[3] = {10, 20, 30};
    const auto member = [&](uint8_t* b, uint32_t n, uint8_t slot) {
        static thread_local auto next = std::chrono::steady_clock::now();
        while (!ds.SlotStop[slot]) {
            if (std::chrono::steady_clock::now() >= next) {
                next += std::chrono::milliseconds(480);
                std::fill(b, b + n, static_cast<uint8_t>(128 + level[slot]));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    for (uint8_t slot = 0; slot < 3; ++slot)
        ds.StartMemberStream(slot, member);

    const auto lastSample = [&] {
        const TPcmClip out = ReadWav(dir.File("conf.wav"));
        return out.Data.empty() ? -1 : out.Data.back();
    };
    EXPECT_TRUE(WaitFor([&] { return lastSample() == 128 + 60; }));

    ds.StopMemberStream(1);
    ds.WaitMemberStream(1);
    EXPECT_EQ(ds.SlotStop[1], 0);
    EXPECT_TRUE(ds.SlotActive[0] && ds.SlotActive[2]);
    EXPECT_TRUE(WaitFor([&] { return lastSample() == 128 + 40; }));

    ds.StopAllMemberStreams();
    ds.WaitMemberStreams();
    EXPECT_FALSE(ds.OutputOpen());
    for (const auto& active : ds.SlotActive)
        EXPECT_EQ(active, 0);
}

TEST(DirectSoundMix, AMemberWhoGoesQuietFadesOutInsteadOfRepeating) {
    // One block, then nothing: the slot's audio is concealed for a moment
    // and then silent; the output keeps running.
    TempDir dir;
    TVirtualSoundCard card({{}, {dir.File("conf.wav")}, {}, false});
    TDirectSound ds;
    ds.SetBackend(&card);
    ds.BlockSize = 3840;
    ASSERT_EQ(ds.OpenConferenceOutput(TWaveFormat::Pcm(8000, 8, 1)), AudioOk);
    ds.StartMemberStream(0, [&](uint8_t* b, uint32_t n, uint8_t slot) {
        static thread_local bool sent = false;
        if (!sent) {
            std::fill(b, b + n, static_cast<uint8_t>(128 + 40));
            sent = true;
            return;
        }
        while (!ds.SlotStop[slot])
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const auto heard = [&] { return ReadWav(dir.File("conf.wav")).Data; };
    const bool faded = WaitFor([&] {
        const auto d = heard();
        return std::count(d.begin(), d.end(), 128 + 40) >= 3840 && d.size() > 3840 + 8000 &&
               d.back() == 128;
    });
    const auto d = heard();
    EXPECT_TRUE(faded) << d.size() << " " << std::count(d.begin(), d.end(), 128 + 40) << " "
                       << int(d.back());
    ds.StopAllMemberStreams();
    ds.WaitMemberStreams();
}

TEST(DirectSoundMix, StoppingASlotThatNeverStartedDoesNotHang) {
    TDirectSound ds;
    ds.StopMemberStream(4);
    ds.WaitMemberStreams();
    EXPECT_EQ(ds.SlotStop[4], 0);
}
