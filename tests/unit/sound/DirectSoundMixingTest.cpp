// Conference playback: every slot's playout summed onto one output.
#include "MemberSocket.h"
#include "SoundTestUtil.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/TDirectSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace soundtest;

namespace {

// Allocations made by the calling thread so far.
thread_local size_t tAllocations = 0;

// A conference output that plays nothing: it paces the mixer like a
// device (one chunk's time a chunk) and notes, at every chunk, how many
// allocations the mixer thread has made so far.
struct TCountingSink : TAudioOutputStream, TAudioBackend {
    static constexpr size_t MaxChunks = 4096;
    std::array<std::atomic<size_t>, MaxChunks> AllocationsAt{};
    std::atomic<size_t> Chunks{0};
    uint32_t ChunkMs = 1;

    int Write(const uint8_t*, size_t) override {
        const size_t n = Chunks.load();
        if (n < MaxChunks) {
            // Write runs on the mixer thread, so the thread-local counter read here is the mixer's
            // own. The entry is stored before Chunks goes up, so a test that sees Chunks above n
            // can rely on entry n being filled.
            AllocationsAt[n] = tAllocations;
            Chunks = n + 1;
        }
        return AudioOk;
    }
    bool WaitForFreeBlock(uint32_t) override {
        // Without this wait the mixer would never be held back and would race through the
        // MaxChunks entries.
        std::this_thread::sleep_for(std::chrono::milliseconds(ChunkMs));
        return true;
    }
    bool WaitAllDone(uint32_t) override { return true; }
    void Reset() override {}

    std::vector<std::string> OutputDeviceNames() override { return {"sink"}; }
    std::vector<std::string> InputDeviceNames() override { return {}; }
    int OpenOutput(unsigned, const TWaveFormat& f, size_t bytes,
                   std::unique_ptr<TAudioOutputStream>& out) override {
        // Kept at 1 ms or more, so that a very short chunk still makes the mixer sleep.
        ChunkMs = std::max<uint32_t>(1, f.DurationMs(static_cast<uint32_t>(bytes)));
        // The mixer owns and deletes what it gets here. The sink lives on the test's stack, so a
        // small forwarding handle is given away in its place.
        out.reset(new TSinkHandle(*this));
        return AudioOk;
    }
    int OpenInput(unsigned, const TWaveFormat&, size_t,
                  std::unique_ptr<TAudioInputStream>&) override {
        return AudioBadDeviceId;
    }
    bool SupportsOutputFormat(const TWaveFormat&) override { return true; }
    TAudioMixer* Mixer() override { return nullptr; }

    // The stream the mixer owns, writing into this sink.
    struct TSinkHandle : TAudioOutputStream {
        explicit TSinkHandle(TCountingSink& sink) : Sink(sink) {}
        int Write(const uint8_t* d, size_t n) override { return Sink.Write(d, n); }
        bool WaitForFreeBlock(uint32_t ms) override { return Sink.WaitForFreeBlock(ms); }
        bool WaitAllDone(uint32_t ms) override { return Sink.WaitAllDone(ms); }
        void Reset() override {}
        TCountingSink& Sink;
    };
};

} // namespace

// Counts every allocation by thread; the pairs below only forward to malloc
// and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // Replaces the global operator for the whole program, so allocations inside the library code
    // count too. The counter is per thread, which keeps the members' and the test's own
    // allocations out of the mixer's figure.
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // malloc may return null for size 0, which would look like exhausted memory here; that is why
    // at least 1 byte is requested.
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

// 8-bit samples are summed as distances from 128: 138 and 148 are +10 and +20, giving 158, and
// twice 100 is -56, giving 72. Twice 250 would be 372 and is held at 255. With no sources the
// output is plain silence, 128.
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
        // Filled with 0xAA so that a mix which added to the old contents, or left them in place,
        // would fail.
        std::vector<uint8_t> out(c.Out.size(), 0xAA);
        TDirectSound::MixInto(out.data(), out.size(), sources, c.Bits);
        EXPECT_EQ(out, c.Out);
    }
}

TEST(DirectSoundMix, ThreeSlotsSumAndRemovingOneLeavesTheOthers) {
    TempDir dir;
    TVirtualSoundCard card({{}, {dir.File("conf.wav")}, {}, false});
    std::array<TMemberSocket, 3> members;
    TDirectSound ds;
    ds.SetBackend(&card);
    ds.BlockSize = 3840;
    ASSERT_EQ(ds.OpenConferenceOutput(TWaveFormat::Pcm(8000, 8, 1)), AudioOk);

    // Each member sends a block of its own level every block period
    // (480 ms) until its slot is stopped.
    const uint8_t level[3] = {10, 20, 30};
    for (uint8_t slot = 0; slot < 3; ++slot)
        ds.StartMemberStream(slot, members[slot].Source());
    std::atomic<bool> done{false};
    std::thread speaking([&] {
        while (!done) {
            for (uint8_t slot = 0; slot < 3; ++slot)
                if (ds.SlotActive[slot])
                    members[slot].Send(std::vector<uint8_t>(3840, 128 + level[slot]));
            std::this_thread::sleep_for(std::chrono::milliseconds(480));
        }
    });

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
    done = true;
    speaking.join();
    EXPECT_FALSE(ds.OutputOpen());
    for (const auto& active : ds.SlotActive)
        EXPECT_EQ(active, 0);
}

TEST(DirectSoundMix, AMemberWhoGoesQuietFadesOutInsteadOfRepeating) {
    // One block, then nothing: the slot's audio is concealed for a moment
    // and then silent; the output keeps running.
    TempDir dir;
    TVirtualSoundCard card({{}, {dir.File("conf.wav")}, {}, false});
    TMemberSocket member;
    TDirectSound ds;
    ds.SetBackend(&card);
    ds.BlockSize = 3840;
    ASSERT_EQ(ds.OpenConferenceOutput(TWaveFormat::Pcm(8000, 8, 1)), AudioOk);
    ds.StartMemberStream(0, member.Source());
    member.Send(std::vector<uint8_t>(3840, 128 + 40));
    const auto heard = [&] { return ReadWav(dir.File("conf.wav")).Data; };
    const bool faded = WaitFor([&] {
        const auto d = heard();
        return std::count(d.begin(), d.end(), 128 + 40) >= 3840 && d.size() > 3840 + 8000 &&
               d.back() == 128;
    });
    const auto d = heard();
    EXPECT_TRUE(faded) << d.size() << " " << std::count(d.begin(), d.end(), 128 + 40) << " "
                       << int(d.back());
    // The member sends nothing more: the stop alone wakes the receiving
    // thread, which lets go of the slot.
    ds.StopAllMemberStreams();
    ds.WaitMemberStream(0);
    EXPECT_EQ(ds.SlotStop[0], 0);
    ds.WaitMemberStreams();
}

TEST(DirectSoundMix, StoppingASlotThatNeverStartedDoesNotHang) {
    TDirectSound ds;
    ds.StopMemberStream(4);
    ds.WaitMemberStreams();
    // The stop request must not stay set on the idle slot, as the member callbacks here give up as
    // soon as they see SlotStop.
    EXPECT_EQ(ds.SlotStop[4], 0);
}

TEST(DirectSoundMix, TheMixerAllocatesNothingChunkByChunk) {
    // 16-bit stereo, so that every conversion runs; members who play, one
    // who goes quiet (concealed, then faded) and one who leaves.
    TCountingSink sink;
    std::array<TMemberSocket, 3> members;
    TDirectSound ds;
    ds.SetBackend(&sink);
    const TWaveFormat format = TWaveFormat::Pcm(16000, 16, 2);
    ds.BlockSize = 16000 * 4 / 10; // 100 ms blocks
    ASSERT_EQ(ds.OpenConferenceOutput(format), AudioOk);
    std::atomic<int> sent[3]{};
    for (uint8_t slot = 0; slot < 3; ++slot)
        ds.StartMemberStream(slot, members[slot].Source());
    std::atomic<bool> done{false};
    std::thread speaking([&] {
        std::vector<uint8_t> b(ds.BlockSize);
        while (!done) {
            for (uint8_t slot = 0; slot < 3; ++slot) {
                if (!ds.SlotActive[slot] || (slot == 1 && sent[1] >= 3))
                    continue;
                for (uint32_t i = 0; i + 1 < b.size(); i += 2) {
                    b[i] = static_cast<uint8_t>(i * (slot + 1));
                    b[i + 1] = static_cast<uint8_t>(slot * 20);
                }
                members[slot].Send(b);
                ++sent[slot];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A first stretch for the buffers to take their size, then the stretch
    // that counts: members playing, one quiet, and one gone halfway.
    ASSERT_TRUE(WaitFor([&] { return sink.Chunks >= 20; }));
    const size_t from = sink.Chunks;
    ASSERT_TRUE(WaitFor([&] { return sink.Chunks >= from + 25; }));
    ds.StopMemberStream(2);
    ds.WaitMemberStream(2);
    const size_t half = sink.Chunks;
    ASSERT_TRUE(WaitFor([&] { return sink.Chunks >= half + 25; }));
    const size_t to = sink.Chunks - 1;
    EXPECT_EQ(sink.AllocationsAt[to] - sink.AllocationsAt[from], 0u)
        << "between chunk " << from << " and " << to;
    EXPECT_GE(sent[0], 5);
    ds.StopAllMemberStreams();
    ds.WaitMemberStreams();
    done = true;
    speaking.join();
}
