// The voice streams over real UDP sockets on loopback, through voice's
// endpoint sockets: levels, the noise gate, codecs, the talk-mode sender
// filter, and a whole talk path from a microphone file to a speaker file.
#include "../sound/SoundTestUtil.h"
#include "comm/manager/StreamRoleOf.h"
#include "comm/voice/TEndpointSocket.h"
#include "comm/voice/VoiceRoutes.h"
#include "net/TUDPServer.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/ApplyQuality.h"
#include "sound/TLevelMeter.h"
#include "sound/TNoiseGate.h"
#include "sound/TPlayoutBuffer.h"
#include "sound/TSound.h"
#include "sound/TVoicePlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

using namespace soundtest;

namespace {

constexpr ManagerState Talking = ManagerState::Talking, Speaker = ManagerState::Speaker,
                       Listener = ManagerState::Listener;

uint32_t Ipv4(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// What the engine adapter gives a stream: a socket on one endpoint, and
// whom the stream is with; the levels, the datagrams heard and the gate's
// threshold as the streams report and ask them.
class FakeLink {
public:
    explicit FakeLink(TSound& sound) : Sound(sound) {
        Sound.VoiceInput().OnLevel = [this](uint8_t level) { OutLevel = level; };
        Sound.VoiceOutput().OnLevel = [this](uint8_t level) { InLevel = level; };
        Sound.VoiceOutput().OnHeard = [this](int slot) { Heard.push_back(slot); };
        Sound.VoiceOutput().GateThreshold = [this] { return Baffle; };
    }
    // A stream set up as the engine sets it up in our state now.
    TSound::FillCallback Play() {
        return Sound.VoicePlayback(Socket, VoiceRoutes::Hearing(StateValue, Ipv4(Partner.c_str())),
                                   true);
    }
    void CaptureBlock(uint8_t* block, uint32_t length) {
        Sound.VoiceInput().Connect(&Socket,
                                   VoiceRoutes::Sending(StateValue, Ipv4(Partner.c_str())));
        Sound.VoiceInput().Send(block, length);
    }
    TSound::BlockCallback Capture() {
        Sound.VoiceInput().Connect(&Socket,
                                   VoiceRoutes::Sending(StateValue, Ipv4(Partner.c_str())));
        return [this](uint8_t* b, uint32_t n) { Sound.VoiceInput().Send(b, n); };
    }
    bool MemberBlock(uint8_t* block, uint32_t length, uint8_t slot) {
        return Sound.VoiceOutput().TakeMember(slot, Socket, block, length);
    }

    TSound& Sound;
    std::atomic<ManagerState> StateValue{Talking};
    std::vector<int> Heard; // the streams here run on the test's thread
    std::string Partner = "127.0.0.1";
    TUDPServer* Endpoint = nullptr;
    TEndpointSocket Socket{[this] { return Endpoint; }};
    uint8_t Baffle = 0;
    std::atomic<int> OutLevel{-1}, InLevel{-1};
};

std::string PortOf(TUDPServer& s) {
    return std::to_string(s.LocalPort());
}

} // namespace

TEST(VoiceLevels, FirstSampleAndNoiseGate) {
    struct CASE {
        std::vector<uint8_t> Block;
        bool Wide;
        uint8_t Level;
    } levels[] = {
        {{128, 0}, false, 128},    {{0, 0}, true, 128},     {{200, 3}, false, 200},
        {{0xFF, 0x7F}, true, 255}, {{0x00, 0x80}, true, 0},
    };
    for (const auto& c : levels)
        EXPECT_EQ(
            LevelMeter::BlockLevel(c.Block.data(), static_cast<uint32_t>(c.Block.size()), c.Wide),
            c.Level);

    std::vector<uint8_t> block{125, 124, 129, 130, 127, 0, 255};
    NoiseGate::Apply(block.data(), static_cast<uint32_t>(block.size()), 3);
    EXPECT_EQ(block, (std::vector<uint8_t>{127, 124, 127, 130, 127, 0, 255}));
    NoiseGate::Apply(block.data(), static_cast<uint32_t>(block.size()), 0);
    EXPECT_EQ(block, (std::vector<uint8_t>{127, 124, 127, 130, 127, 0, 255}));
}

// The first piece of a stream: a few ms of silence, then what came.
std::vector<uint8_t> FirstPiece(TSound::FillCallback& fill, size_t lead) {
    std::vector<uint8_t> piece(2 * 5120);
    const uint32_t n = fill(piece.data(), static_cast<uint32_t>(piece.size()));
    piece.resize(n);
    if (n < lead)
        return {};
    // Silence, or the noise gate's 127.
    EXPECT_TRUE(std::all_of(piece.begin(), piece.begin() + static_cast<long>(lead),
                            [](uint8_t v) { return v == 128 || v == 127; }));
    return {piece.begin() + static_cast<long>(lead), piece.end()};
}

TEST(VoiceHandlers, TalkHearsOnlyThePartnerAndListenersHearAnyone) {
    TSound sound;
    TUDPServer endpoint("0.0.0.0", "0");
    TUDPServer partner("127.0.0.3", "0"), stranger("127.0.0.2", "0"), loopback("127.0.0.1", "0");
    for (TUDPServer* s : {&partner, &stranger, &loopback})
        s->Service = PortOf(endpoint);
    FakeLink ctx(sound);
    ctx.Endpoint = &endpoint;
    ctx.Partner = "127.0.0.3";
    ctx.Baffle = 3;
    // The few ms of silence that start a stream, at 8000 Hz.
    const auto lead = static_cast<size_t>((TPlayoutBuffer::SafetyMs + TVoicePlayout::MarginMs) * 8);

    // Strangers, and 127.0.0.1 too (no wake-up datagram exists any more),
    // are not heard in a call.
    const std::vector<uint8_t> foreign(4, 50), voice{125, 140, 124, 100};
    stranger.SendTo("127.0.0.1", foreign.data(), 4);
    loopback.SendTo("127.0.0.1", " ", 1);
    partner.SendTo("127.0.0.1", voice.data(), 4);
    TSound::FillCallback talk = ctx.Play();
    EXPECT_EQ(FirstPiece(talk, lead), (std::vector<uint8_t>{127, 140, 124, 100}));
    EXPECT_EQ(ctx.InLevel, 128);
    EXPECT_EQ(ctx.Heard, std::vector<int>{TVoiceOutput::PlayStream});

    // A radio listener plays whoever sends.
    ctx.StateValue = Listener;
    stranger.SendTo("127.0.0.1", foreign.data(), 4);
    TSound::FillCallback listen = ctx.Play();
    EXPECT_EQ(FirstPiece(listen, lead), foreign);
    // So does a conference slot, from its own endpoint, and only what waits
    // there: it never waits itself.
    stranger.SendTo("127.0.0.1", voice.data(), 4);
    std::vector<uint8_t> block(4);
    EXPECT_TRUE(ctx.MemberBlock(block.data(), 4, 2));
    EXPECT_EQ(block[1], 140);
    EXPECT_FALSE(ctx.MemberBlock(block.data(), 4, 2));
    EXPECT_EQ(ctx.Heard, (std::vector<int>{TVoiceOutput::PlayStream, TVoiceOutput::PlayStream, 2}));
}

TEST(VoiceHandlers, AStopNeedsNoDatagram) {
    // Playback waiting for a partner who sends nothing: the stop request
    // alone ends the wait. (A conference slot never waits in its handler;
    // the conference's receiving thread is woken by the stop itself.)
    TSound sound;
    TUDPServer endpoint("127.0.0.1", "0");
    FakeLink ctx(sound);
    ctx.Endpoint = &endpoint;
    TSound::FillCallback fill = ctx.Play();
    std::vector<uint8_t> block(2 * 5120);
    // The speaker is kept fed with silence meanwhile, as the loop calls it.
    auto played = std::async(std::launch::async, [&] {
        for (;;) {
            const uint32_t n = fill(block.data(), static_cast<uint32_t>(block.size()));
            if (n == 0 ||
                !std::all_of(block.begin(), block.begin() + n, [](uint8_t v) { return v == 128; }))
                return n;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.BaseSound().PlayStop = true;
    ASSERT_EQ(played.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(played.get(), 0u);
}

TEST(VoiceHandlers, CaptureSendsToThePartnerOrToEveryTarget) {
    TSound sound;
    TUDPServer a("127.0.0.1", "0");
    TUDPServer endpoint("127.0.0.1", "0");
    FakeLink ctx(sound);
    ctx.Endpoint = &endpoint;
    std::vector<uint8_t> block(1920, 130), got(4000);

    // The target list carries addresses only; both peers share a port here,
    // so use one receiver and count datagrams.
    endpoint.Service = PortOf(a);
    endpoint.Targets = {"127.0.0.1", "127.0.0.1"};
    ctx.StateValue = Speaker;
    ctx.CaptureBlock(block.data(), 1920);
    EXPECT_EQ(a.ReceiveRaw(nullptr, got.data(), got.size()), 1920);
    EXPECT_EQ(a.ReceiveRaw(nullptr, got.data(), got.size()), 1920);
    EXPECT_EQ(ctx.OutLevel, 130);

    // GSM in a call: one datagram of 12 frames to the partner.
    ApplyQuality(0x41, TStreamRole::Talk, sound);
    ctx.StateValue = Talking;
    ctx.CaptureBlock(block.data(), 1920);
    EXPECT_EQ(a.ReceiveRaw(nullptr, got.data(), got.size()), 396);
    EXPECT_EQ(got[0] >> 4, 0xD);
}

namespace {

// One side of a call: its engine on a virtual card and its voice endpoint.
struct Side {
    Side(TVirtualCardConfig card, uint8_t quality) {
        Sound.SetBackend(std::make_unique<TVirtualSoundCard>(std::move(card)));
        Sound.EnumerateDevices();
        ApplyQuality(quality, TStreamRole::Talk, Sound);
        Ctx.Endpoint = &Endpoint;
    }
    TSound Sound;
    TUDPServer Endpoint{"127.0.0.1", "0"};
    FakeLink Ctx{Sound};
};

double Sample(uint8_t v) {
    return double(v) - 128.0;
}

// Normalised correlation of a sent block against the output at `at`.
double Correlation(const std::vector<uint8_t>& sent, const TPcmClip& out, size_t at) {
    double sx = 0, sy = 0, sxy = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        const double x = Sample(sent[i]), y = Sample(out.Data[at + i]);
        sx += x * x, sy += y * y, sxy += x * y;
    }
    return sx > 0 && sy > 0 ? sxy / std::sqrt(sx * sy) : 0;
}

struct MATCH {
    double FirstDelayMs = -1;
    double MeanCorrelation = 0;
    size_t Blocks = 0;
    bool Exact = true;
};

// Finds every sent block in the output, in order. Between blocks there is
// only what the speaker adds where a block came late: a few ms of silence
// at the start, concealment, silence where it ran dry. After such a gap a
// block's first 10 ms are faded in; the rest is the block itself.
MATCH Match(const std::vector<std::vector<uint8_t>>& sent, const TPcmClip& out) {
    MATCH m;
    size_t at = 0;
    double sum = 0;
    for (const auto& block : sent) {
        size_t best = 0;
        double bestC = -2;
        for (size_t p = at; p <= at + block.size() && p + block.size() <= out.Data.size(); ++p) {
            const double c = Correlation(block, out, p);
            if (c > bestC)
                bestC = c, best = p;
            if (c > 0.999999)
                break;
        }
        if (bestC < -1)
            break; // the output ends before this block
        const size_t fade = best == at && m.Blocks > 0 ? 0 : 80;
        if (!std::equal(block.begin() + static_cast<long>(fade), block.end(),
                        out.Data.begin() + static_cast<long>(best + fade)))
            m.Exact = false;
        if (m.Blocks == 0)
            m.FirstDelayMs = best * 1000.0 / out.Format.SamplesPerSec;
        sum += bestC;
        at = best + block.size();
        ++m.Blocks;
    }
    m.MeanCorrelation = m.Blocks ? sum / m.Blocks : 0;
    return m;
}

} // namespace

struct TALKCASE {
    const char* Name;
    uint8_t Quality;
    bool Exact;
    double MinCorrelation;
};

class TalkOverLoopback : public ::testing::TestWithParam<TALKCASE> {};

TEST_P(TalkOverLoopback, SpeechArrivesIntactNoSoonerThanOneBlockLater) {
    const std::string speech = std::string(QV_TEST_DATA) + "/speech-8k16.wav";
    TPcmClip source;
    ASSERT_TRUE(source.Load(speech)) << speech;
    const TALKCASE& c = GetParam();
    TempDir dir;
    // The microphone loops, so a capture that loses blocks on a busy
    // machine still gets as many as it waits for.
    Side caller({{{speech, true}}, {}, {}, false}, c.Quality);
    Side callee({{}, {dir.File("heard.wav")}, {}, false}, c.Quality);
    caller.Endpoint.Service = PortOf(callee.Endpoint);
    const uint32_t block = caller.Sound.BlockSize(); // 1920 bytes, 240 ms
    const size_t blocks = source.ConvertedTo(TWaveFormat::Pcm(8000, 8, 1)).Data.size() / block;
    ASSERT_GE(blocks, 4u);
    const auto period = std::chrono::milliseconds(block / 8);

    // The speaker is fed silence until the first block comes: the time
    // that block was handed over is the time of the file's first sample
    // after the silence before it.
    std::atomic<size_t> played{0};
    std::atomic<size_t> silentBefore{0};
    std::atomic<bool> voiceCame{false};
    std::chrono::steady_clock::time_point firstPlayed;
    callee.Sound.StartFillStream([&, fill = callee.Ctx.Play()](uint8_t* b, uint32_t cap) {
        const uint32_t n = fill(b, cap);
        if (!voiceCame && std::all_of(b, b + n, [](uint8_t v) { return v == 128; })) {
            silentBefore += n;
            return n;
        }
        if (!voiceCame.exchange(true))
            firstPlayed = std::chrono::steady_clock::now();
        played += n;
        return n;
    });
    // What the encoder is given is what the speaker must give back.
    std::mutex lock;
    std::vector<std::vector<uint8_t>> sent;
    const auto captured = [&] {
        std::lock_guard g(lock);
        return sent.size();
    };
    const auto captureStart = std::chrono::steady_clock::now();
    caller.Sound.StartCaptureStream([&, send = caller.Ctx.Capture()](uint8_t* b, uint32_t n) {
        {
            std::lock_guard g(lock);
            sent.emplace_back(b, b + n);
        }
        send(b, n);
    });
    ASSERT_TRUE(WaitFor([&] { return captured() >= blocks; }));
    caller.Sound.StopCapture();
    caller.Sound.WaitCaptureStopped();
    // Once the speaker has been handed as much as was sent, the last block
    // is on its way: let it play out, then stop (no datagram needed).
    const size_t count = captured();
    ASSERT_TRUE(WaitFor([&] { return played >= count * block; }));
    std::this_thread::sleep_for(3 * period);
    callee.Sound.StopPlay();
    ASSERT_TRUE(callee.Sound.WaitPlayStopped());

    TPcmClip heard = ReadWav(dir.File("heard.wav"));
    ASSERT_GE(heard.Data.size(), silentBefore.load());
    heard.Data.erase(heard.Data.begin(), heard.Data.begin() + static_cast<long>(silentBefore));
    const MATCH m = Match(sent, heard);
    EXPECT_EQ(m.Blocks, count);
    if (c.Exact) {
        EXPECT_TRUE(m.Exact);
    }
    EXPECT_GE(m.MeanCorrelation, c.MinCorrelation);
    // The first block is full one period after the capture started, and
    // only then sent, received and heard. How much later it is heard
    // depends on the machine: the engine's own share is measured by the
    // benchmarks.
    const double delayMs =
        m.FirstDelayMs +
        std::chrono::duration<double, std::milli>(firstPlayed - captureStart).count();
    const double periodMs = std::chrono::duration<double, std::milli>(period).count();
    std::printf("[ %s ] correlation %.3f, delay %.0f ms (%.2f blocks)\n", c.Name, m.MeanCorrelation,
                delayMs, delayMs / periodMs);
    EXPECT_GE(delayMs, periodMs);
}

INSTANTIATE_TEST_SUITE_P(Codecs, TalkOverLoopback,
                         ::testing::Values(TALKCASE{"PCM", 1, true, 0.999},
                                           TALKCASE{"GSM", 0x41, false, 0.75},
                                           TALKCASE{"ADPCM", 0x81, false, 0.9}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StreamRole, FollowsTheManagerState) {
    struct CASE {
        ManagerState State;
        TStreamRole Role;
    } cases[] = {
        {ManagerState::Idle, TStreamRole::Talk},
        {ManagerState::Ringing, TStreamRole::Talk},
        {ManagerState::Talking, TStreamRole::Talk},
        {ManagerState::Autoresponding, TStreamRole::Talk},
        {ManagerState::Speaker, TStreamRole::Radio},
        {ManagerState::Listener, TStreamRole::Radio},
        {ManagerState::ConferenceOwner, TStreamRole::Conference},
        {ManagerState::ConferenceMember, TStreamRole::Conference},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(StreamRoleOf(c.State), c.Role) << int(StateByte(c.State));
}
