// The engine's streams on the virtual card: capture order and pacing,
// pause, the stop order with the wake-up datagram, and device errors.
#include "MemberSocket.h"
#include "SoundTestUtil.h"
#include "net/TUDPServer.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/ApplyQuality.h"
#include "sound/SoundErrors.h"
#include "sound/TSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace soundtest;

namespace {

// Fixture that gives each test its own engine, folder and message box. The tests start streams on
// the engine's threads with callbacks that hold references to test locals, so a test stops its
// stream and waits for the end before it reads the final counts.
class Streams : public ::testing::Test {
protected:
    // Braced configs in the tests read: microphones as path and loop flag, speaker files, then
    // sample rates the card refuses. The backend has to be in place before the devices are
    // enumerated, since the lists come from it.
    void Card(TVirtualCardConfig config) {
        Sound.SetBackend(std::make_unique<TVirtualSoundCard>(std::move(config)));
        Sound.EnumerateDevices();
        Sound.SetBlockUnits(1); // 640 bytes, 80 ms at 8 kHz 8-bit mono
    }
    // Runs `wait` on another thread and reports whether it returned in time,
    // so a hanging stop fails the test instead of hanging it.
    static bool Returns(std::function<void()> wait) {
        auto done = std::async(std::launch::async, std::move(wait));
        return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }

    // Members are destroyed in reverse order: the box uninstalls itself, then the engine goes, and
    // the folder is deleted last, so it outlives the engine that plays into its files.
    TempDir Dir;
    TSound Sound;
    RecordingBox Box;
};

// A voice endpoint on an ephemeral loopback port and a peer that sends to it.
struct Link {
    TUDPServer Endpoint{"127.0.0.1", "0"};
    TUDPServer Peer{"127.0.0.1", "0"};
    // Both sockets let the system pick a port, so the peer can be aimed at the endpoint only here,
    // once the endpoint is bound and its port is known.
    Link() { Peer.Service = std::to_string(Endpoint.LocalPort()); }
    void Send(uint8_t fill, size_t length) {
        const std::vector<uint8_t> d(length, fill);
        Peer.SendTo("127.0.0.1", d.data(), d.size());
    }
};

} // namespace

TEST_F(Streams, CaptureStreamDeliversTheFileBlocksInOrder) {
    const auto data = Ramp(640 * 6);
    WriteWav(Dir.File("in.wav"), TWaveFormat::Pcm(8000, 8, 1), data);
    Card({{{Dir.File("in.wav"), true}}, {}, {}, false});
    EXPECT_TRUE(Sound.SoundCardPresent());
    std::mutex lock;
    std::vector<CAPTURED> blocks;
    const auto opened = Clock::now();
    Sound.StartCaptureStream([&](uint8_t* b, uint32_t n) {
        std::lock_guard g(lock);
        blocks.push_back({{b, b + n}, Clock::now()});
    });
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard g(lock);
        return blocks.size() >= 6;
    }));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    const BlockSource file = [&](uint64_t k) {
        const auto from = data.begin() + static_cast<long>(k % 6 * 640);
        return std::optional<std::vector<uint8_t>>(std::in_place, from, from + 640);
    };
    EXPECT_TRUE(InOrderLosingOnlyWhenLate(blocks, file, opened, std::chrono::milliseconds(80)));
    EXPECT_EQ(Sound.BaseSound().BytesRecorded, blocks.size() * 640);
    EXPECT_FALSE(Sound.BaseSound().CaptureStop);
}

TEST_F(Streams, PausedPlaybackConsumesNothingAndResumesWithTheNextDatagram) {
    Card({{}, {Dir.File("out.wav")}, {}, false});
    Link link;
    std::atomic<int> played{0};
    std::atomic<int> firstFill{-1};
    // Paused before the start, so that the callback cannot slip in and take the datagram first.
    Sound.PausePlay(true);
    Sound.StartPlayStream([&](uint8_t* b, uint32_t n) {
        link.Endpoint.ReceiveRaw(nullptr, b, n);
        if (played++ == 0)
            firstFill = b[0];
    });
    link.Send(7, 640);
    // While paused, the datagram stays in the socket however long we wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The datagram is already waiting, so a callback that ran would get past its receive and count
    // itself. Zero therefore means that it was not called at all.
    EXPECT_EQ(played, 0);
    Sound.PausePlay(false);
    ASSERT_TRUE(WaitFor([&] { return played >= 1; }));
    EXPECT_EQ(firstFill, 7);
    // The stop comes before the datagram. The callback may be blocked in its receive, and when the
    // datagram releases it the stop must already be there to be found; the other way round, it
    // could go back to waiting with nothing left to wake it.
    Sound.StopPlay();
    link.Send(' ', 1); // the wake-up datagram
    ASSERT_TRUE(Returns([&] { Sound.WaitPlayStopped(); }));
}

TEST_F(Streams, StoppingAPlaybackBlockedOnTheNetworkEndsAfterTheWakeUp) {
    Card({{}, {Dir.File("out.wav")}, {}, false});
    Link link;
    std::atomic<int> calls{0};
    Sound.StartPlayStream([&](uint8_t* b, uint32_t n) {
        ++calls;
        link.Endpoint.ReceiveRaw(nullptr, b, n);
    });
    ASSERT_TRUE(WaitFor([&] { return calls >= 1; }));
    Sound.StopPlay();
    // The wake-up goes to the endpoint's own port from 127.0.0.1.
    TUDPServer waker("127.0.0.1", "0");
    waker.Service = std::to_string(link.Endpoint.LocalPort());
    waker.SendTo("127.0.0.1", " ", 1);
    ASSERT_TRUE(Returns([&] { Sound.WaitPlayStopped(); }));
    EXPECT_FALSE(Sound.PlayRunning());
    EXPECT_FALSE(Sound.BaseSound().PlayStop);
    EXPECT_TRUE(Box.Entries().empty());
}

TEST_F(Streams, DeviceErrorsAreShownAndLeaveTheFlagsClear) {
    Card({{}, {Dir.File("out.wav")}, {8000}, false});
    Sound.StartPlayStream([](uint8_t*, uint32_t) {});
    ASSERT_TRUE(Returns([&] { Sound.WaitPlayStopped(); }));
    Sound.SelectInputDevice(3);
    Sound.StartCaptureStream([](uint8_t*, uint32_t) {});
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    const auto shown = Box.Entries();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Caption, "Ошибка!");
    EXPECT_EQ(shown[0].Text, "Неверный формат данных");
    EXPECT_EQ(shown[0].IconKind, TMessageBox::ErrorIcon);
    EXPECT_EQ(shown[1].Text, "Неверный идентификатор устройства");
    EXPECT_FALSE(Sound.PlayRunning());
    EXPECT_FALSE(Sound.CaptureRunning());
}

TEST_F(Streams, ACaptureDeviceThatDeliversNothingStopsWhenAsked) {
    WriteWav(Dir.File("empty.wav"), TWaveFormat::Pcm(8000, 8, 1), {});
    Card({{{Dir.File("empty.wav"), false}}, {}, {}, false});
    std::atomic<int> calls{0};
    Sound.StartCaptureStream([&](uint8_t*, uint32_t) { ++calls; });
    ASSERT_TRUE(WaitFor([&] { return Sound.CaptureRunning(); }));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Box.Entries().empty());
}

TEST_F(Streams, AStopAsAStreamEndsByItselfDoesNotEndTheNextOne) {
    Card({{{"", true}}, {Dir.File("out.wav")}, {}, false});
    // Pointers to members let the same steps run for both directions, which have matching start,
    // stop and wait methods.
    struct CASE {
        const char* Name;
        void (TSound::*StartThread)(std::function<std::string()>);
        void (TSound::*StartStream)(TSound::BlockCallback);
        void (TSound::*Stop)();
        bool (TSound::*Wait)();
    } cases[] = {
        {"play", &TSound::StartPlayThread, &TSound::StartPlayStream, &TSound::StopPlay,
         &TSound::WaitPlayStopped},
        {"capture", &TSound::StartCaptureThread, &TSound::StartCaptureStream, &TSound::StopCapture,
         &TSound::WaitCaptureStopped},
    };
    for (const CASE& c : cases) {
        // A stream past its loop, as a file that has played to its end.
        std::promise<void> leftLoop, finish;
        // Two signals hold the thread at a known point: leftLoop says that its body is running,
        // and finish lets it return. The stop falls between them, while the stream still counts as
        // running. The empty string returned means no error to show.
        auto left = leftLoop.get_future();
        std::shared_future<void> finished = finish.get_future().share();
        (Sound.*c.StartThread)([&] {
            leftLoop.set_value();
            finished.wait();
            return std::string();
        });
        left.wait();
        (Sound.*c.Stop)(); // no loop is left to clear this stop
        finish.set_value();
        ASSERT_TRUE(Returns([&] { (Sound.*c.Wait)(); })) << c.Name;

        std::atomic<int> blocks{0};
        (Sound.*c.StartStream)([&](uint8_t* b, uint32_t n) {
            std::fill(b, b + n, 128);
            ++blocks;
        });
        // A stop left over from the first stream would end this one before three blocks. The check
        // is an EXPECT so that the stream is still stopped below when it fails.
        EXPECT_TRUE(WaitFor([&] { return blocks >= 3; })) << c.Name;
        (Sound.*c.Stop)();
        ASSERT_TRUE(Returns([&] { (Sound.*c.Wait)(); })) << c.Name;
    }
}

TEST_F(Streams, StartWhileRunningIsIgnored) {
    Card({{{"", true}}, {}, {}, false});
    std::atomic<int> first{0}, second{0};
    Sound.StartCaptureStream([&](uint8_t*, uint32_t) { ++first; });
    Sound.StartCaptureStream([&](uint8_t*, uint32_t) { ++second; });
    // Two blocks take at least 160 ms, which gives a wrongly started second stream time to show
    // itself before the count is checked.
    ASSERT_TRUE(WaitFor([&] { return first >= 2; }));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    EXPECT_EQ(second, 0);
}

TEST_F(Streams, RecordingStoppedWithinTheFirstBlockKeepsWholeBlocks) {
    Card({{{"", true}}, {}, {}, false});
    std::atomic<uint64_t> stored{0};
    Sound.StartCaptureThread([&] {
        return Sound.BaseSound().RecordFileLoop(0, Sound.CaptureFormat(),
                                                [&](const uint8_t*, uint32_t n) {
                                                    stored += n;
                                                    return true;
                                                });
    });
    ASSERT_TRUE(WaitFor([&] { return Sound.CaptureRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Sound.StopCapture();
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    EXPECT_EQ(stored % 640, 0u);
    EXPECT_EQ(Sound.BaseSound().BytesRecorded, stored);
    EXPECT_TRUE(Box.Entries().empty());
}

TEST_F(Streams, StoppingPlaybackDuringAConferenceLeavesTheNextStreamRunning) {
    Card({{}, {Dir.File("out.wav")}, {}, false});
    ASSERT_EQ(Sound.DirectSound().OpenConferenceOutput(Sound.PlayFormat()), AudioOk);
    TMemberSocket silent; // a member who sends nothing
    Sound.StartMemberStream(0, silent.Source());
    EXPECT_TRUE(Sound.PlayRunning());
    Sound.StopPlay(); // what ending every session does, whatever runs
    Sound.StopAllMemberStreams();
    Sound.DirectSound().WaitMemberStreams();
    EXPECT_FALSE(Sound.PlayRunning());

    std::atomic<int> blocks{0};
    Sound.StartPlayStream([&](uint8_t* b, uint32_t n) {
        std::fill(b, b + n, 128);
        ++blocks;
    });
    ASSERT_TRUE(WaitFor([&] { return blocks >= 3; }));
    Sound.StopPlay();
    ASSERT_TRUE(Returns([&] { Sound.WaitPlayStopped(); }));
}

TEST_F(Streams, AnIndexPastTheEndOfAListIsTheSystemDefault) {
    Card({{{"", false}}, {Dir.File("a.wav"), Dir.File("b.wav")}, {}, false});
    const std::pair<unsigned, unsigned> outputs[] = {{0, 0}, {1, 1}, {2, 0}, {900, 0}};
    for (const auto& [stored, opened] : outputs) {
        Sound.SelectOutputDevice(stored);
        EXPECT_EQ(Sound.OutputDevice(), opened) << stored;
    }
    Sound.SelectInputDevice(4);
    EXPECT_EQ(Sound.InputDevice(), 0u);
    // The stream opens the default and plays: no error box.
    Sound.StartCaptureStream([this](uint8_t*, uint32_t) { Sound.StopCapture(); });
    ASSERT_TRUE(Returns([&] { Sound.WaitCaptureStopped(); }));
    EXPECT_TRUE(Box.Entries().empty());
}

TEST_F(Streams, ConferenceFollowsTheOutputDeviceAndGetsADecoderPerSlot) {
    Card({{}, {Dir.File("a.wav"), Dir.File("b.wav")}, {}, false});
    Sound.SelectOutputDevice(1);
    EXPECT_EQ(Sound.DirectSound().DeviceIndex, 1u);
    // A stored index past the end of the list stands for the system
    // default, the first device, for the conference as for the others.
    Sound.SelectOutputDevice(5);
    EXPECT_EQ(Sound.OutputDevice(), 0u);
    EXPECT_EQ(Sound.DirectSound().DeviceIndex, 0u);
    Sound.SelectOutputDevice(1);

    ApplyQuality(0x81, TStreamRole::Conference, Sound); // ADPCM in a conference
    TMemberSocket member;
    Sound.StartMemberStream(0, member.Source());
    Sound.StartMemberStream(3, member.Source());
    ASSERT_NE(Sound.VoiceOutput().SlotCodec(0), nullptr);
    ASSERT_NE(Sound.VoiceOutput().SlotCodec(3), nullptr);
    EXPECT_NE(Sound.VoiceOutput().SlotCodec(0), Sound.VoiceOutput().SlotCodec(3));
    EXPECT_NE(Sound.VoiceOutput().SlotCodec(0), Sound.VoiceOutput().Codec());
    EXPECT_EQ(Sound.VoiceOutput().SlotCodec(1), nullptr);
    Sound.StopAllMemberStreams();
    Sound.DirectSound().WaitMemberStreams();
}

TEST(CaptureResumption, TheBlockRecordedAcrossTheAnswerKeepsWhatCameAfterIt) {
    // 100 frames of 8 kHz 8-bit mono: 12.5 ms, so 1 ms is 8 frames.
    const TWaveFormat f = TWaveFormat::Pcm(8000, 8, 1);
    const auto resumed = Clock::time_point{} + std::chrono::seconds(100);
    using std::chrono::microseconds;
    struct CASE {
        microseconds EndAfter; // when the block ended, from the resumption
        bool Kept;
        size_t Silenced; // leading frames that became silence
    } cases[] = {
        {microseconds(-5000), false, 0}, // all before: nothing goes out
        {microseconds(0), false, 0},
        {microseconds(2500), true, 80},  // the last 20 frames came after it
        {microseconds(12000), true, 4},  // nearly all of it came after
        {microseconds(12500), true, 0},  // began as the stream resumed
        {microseconds(400000), true, 0}, // long after: unchanged
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.EndAfter.count());
        std::vector<uint8_t> block(100, 200);
        EXPECT_EQ(
            TBaseSound::KeepSinceResumption(block.data(), 100, f, resumed + c.EndAfter, resumed),
            c.Kept);
        if (!c.Kept)
            continue;
        EXPECT_EQ(std::count(block.begin(), block.end(), 128), static_cast<long>(c.Silenced));
        EXPECT_TRUE(std::all_of(block.begin() + static_cast<long>(c.Silenced), block.end(),
                                [](uint8_t v) { return v == 200; }));
    }
}
