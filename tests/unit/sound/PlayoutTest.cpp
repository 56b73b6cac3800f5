// The receive side of voice without sockets or clocks: the concealment of
// lost audio on real speech, and the playout buffer driven by a simulated
// device and link (times are made up, so nothing here depends on the
// machine's speed).
#include "platform/audio/TPcmClip.h"
#include "sound/TLossConcealer.h"
#include "sound/TPlayoutBuffer.h"
#include "sound/TVoicePlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Time = TPlayoutBuffer::Time;
using Ms = std::chrono::duration<double, std::milli>;

std::vector<int16_t> Speech() {
    TPcmClip clip;
    EXPECT_TRUE(clip.Load(std::string(QV_TEST_DATA) + "/speech-8k16.wav"));
    std::vector<int16_t> x(clip.Data.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<int16_t>(clip.Data[2 * i] | (clip.Data[2 * i + 1] << 8));
    return x;
}

int LargestStep(const std::vector<int16_t>& x) {
    int step = 0;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::abs(x[i] - x[i - 1]));
    return step;
}

double Energy(const int16_t* x, size_t n) {
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += double(x[i]) * x[i];
    return e;
}

} // namespace

TEST(LossConcealer, FillsGapsInSpeechBetterThanSilenceWithoutSteps) {
    // Every fifth 20 ms frame of speech is lost and concealed. What fills
    // the gap must be closer to the lost audio than silence is, and neither
    // the gap nor the return of the voice may step further than the voice
    // itself ever does.
    const std::vector<int16_t> speech = Speech();
    ASSERT_GT(speech.size(), 16000u);
    const size_t frame = 160;
    TLossConcealer c;
    c.Configure(8000, 1);
    std::vector<int16_t> out(speech.size());
    double errConcealed = 0, errSilence = 0;
    for (size_t at = 0; at + frame <= speech.size(); at += frame) {
        int16_t* piece = out.data() + at;
        if ((at / frame) % 5 == 4) {
            c.Conceal(piece, frame);
            // The first 10 ms, before the level falls, carry the comparison.
            for (size_t i = 0; i < 80; ++i) {
                const double d = double(piece[i]) - speech[at + i];
                errConcealed += d * d;
            }
            errSilence += Energy(speech.data() + at, 80);
        } else {
            std::copy_n(speech.begin() + static_cast<long>(at), frame, piece);
            c.Receive(piece, frame);
        }
    }
    EXPECT_LT(errConcealed, 0.6 * errSilence);
    EXPECT_LE(LargestStep(out), LargestStep(speech));
}

TEST(LossConcealer, RecedesToAFloorForThreeBlocksThenFadesToSilenceAndBackIn) {
    // The level falls at once but never below the floor while three talk
    // blocks could be missing in a row (silence came after one block
    // before; now only after QuietMs, so that three lost blocks leave no
    // silence and a partner who stopped still goes quiet within a second).
    // Levels are taken over 100 ms: the noise that takes over from the
    // repetition varies from one 10 ms piece to the next.
    struct CASE {
        uint32_t Rate;
        uint16_t Channels;
    } cases[] = {{8000, 1}, {16000, 2}, {44100, 1}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.Rate);
        // A 110 Hz tone, the same on every channel.
        const size_t n = k.Rate / 10;
        std::vector<int16_t> tone(n * k.Channels);
        for (size_t i = 0; i < n; ++i)
            for (uint16_t ch = 0; ch < k.Channels; ++ch)
                tone[i * k.Channels + ch] = static_cast<int16_t>(
                    8000 * std::sin(2 * M_PI * 110 * static_cast<double>(i) / k.Rate));
        const size_t tenMs = k.Rate / 100;
        const double full = 8000 / std::sqrt(2.0);
        // A gap of `pieces` times 10 ms, the voice back after it: the
        // level of 10 ms pieces [from, from + count) of the gap, and the
        // largest step of all of it, heard audio included.
        struct GAP {
            std::vector<int16_t> Samples;
            size_t Channels;
            size_t TenMs;
            double Level(size_t from, size_t count = 10) const {
                const int16_t* x = Samples.data() + from * TenMs * Channels;
                return std::sqrt(Energy(x, count * TenMs * Channels) /
                                 static_cast<double>(count * TenMs * Channels));
            }
        };
        const auto conceal = [&](size_t pieces, std::vector<int16_t>& back) {
            TLossConcealer c;
            c.Configure(k.Rate, k.Channels);
            std::vector<int16_t> heard = tone;
            c.Receive(heard.data(), n);
            GAP g{std::vector<int16_t>(pieces * tenMs * k.Channels), k.Channels, tenMs};
            c.Conceal(g.Samples.data(), pieces * tenMs);
            EXPECT_EQ(c.GapFrames(), pieces * tenMs);
            EXPECT_EQ(c.Quiet(), pieces * 10 >= TLossConcealer::QuietMs);
            back = tone;
            c.Receive(back.data(), n);
            EXPECT_EQ(c.GapFrames(), 0u);
            EXPECT_FALSE(c.Quiet());
            std::vector<int16_t> all(heard);
            all.insert(all.end(), g.Samples.begin(), g.Samples.end());
            all.insert(all.end(), back.begin(), back.end());
            EXPECT_LE(LargestStep(all), LargestStep(tone) + 50);
            return g;
        };
        std::vector<int16_t> back;
        const GAP longGap = conceal(100, back);
        EXPECT_GT(longGap.Level(0, 1), full * 0.8); // no silence at once
        EXPECT_LT(longGap.Level(3, 1), longGap.Level(1, 1));
        for (size_t at = 5; at + 10 <= 75; at += 10) {
            EXPECT_GT(longGap.Level(at), full * 0.15) << at;
            EXPECT_LT(longGap.Level(at), full * 0.5) << at;
        }
        EXPECT_EQ(longGap.Level(95, 5), 0);
        // After silence the voice is faded in from silence.
        EXPECT_LT(std::abs(back[0]), 400);
        // After a block the voice is faded in over the concealment, which
        // still sounds.
        const GAP block = conceal(28, back);
        EXPECT_GT(block.Level(18), full * 0.15);
        EXPECT_GT(std::abs(back[0]), 0);
    }
}

namespace {

// A device and a link for the playout buffer: blocks of a continuous
// source are sent every period and arrive after the link's delay; the
// device asks for audio as the voice playout does (a block as soon as one
// is queued, else at its deadline) and the output records what it plays,
// with silence wherever it ran dry, as the virtual card does.
class Link {
public:
    static constexpr uint32_t Rate = 8000;
    static constexpr size_t Block = 1920;                       // 240 ms
    static constexpr double MarginMs = TVoicePlayout::MarginMs; // as the program asks

    explicit Link(std::vector<int16_t> source) : Source(std::move(source)) {
        Buffer.Configure(Rate, 1, Block, MarginMs);
    }

    // Plays blocks sent from `first` on; delays[k] (ms, < 0 for a lost
    // block) says when block k arrives after it was sent.
    void Run(size_t first, const std::vector<double>& delays) {
        struct ARRIVAL {
            Time At;
            size_t Index;
        };
        std::vector<ARRIVAL> arrivals;
        for (size_t k = 0; k < delays.size(); ++k)
            if (delays[k] >= 0)
                arrivals.push_back({Sent(first + k) + At(delays[k]), first + k});
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const ARRIVAL& a, const ARRIVAL& b) { return a.At < b.At; });
        // Until the last block has come (later, the stream simply ran dry).
        const Time end = arrivals.empty() ? Sent(first) : arrivals.back().At + At(1);
        size_t next = 0;
        Time now = std::max(Now, Sent(first));
        while (now < end) {
            while (next < arrivals.size() && arrivals[next].At <= now) {
                const int16_t* block = Source.data() + (arrivals[next].Index % Blocks()) * Block;
                Buffer.Push(block, Block, arrivals[next].At, DeviceEnd - At(MarginMs));
                ++next;
            }
            const bool due = Buffer.Active() ? Buffer.HasBlock() || now >= DeviceEnd - At(MarginMs)
                                             : Buffer.Queued() > 0;
            if (due) {
                Play(now);
                continue;
            }
            Time wake = end;
            if (next < arrivals.size())
                wake = std::min(wake, arrivals[next].At);
            if (Buffer.Active())
                wake = std::min(wake, std::max(now, DeviceEnd - At(MarginMs)));
            now = std::max(wake, now + std::chrono::microseconds(1));
        }
        Now = now;
    }

    size_t Blocks() const { return Source.size() / Block; }

    TPlayoutBuffer Buffer;
    std::vector<int16_t> Source;
    std::vector<int16_t> Out;

private:
    static Time::duration At(double ms) {
        return std::chrono::duration_cast<Time::duration>(Ms(ms));
    }
    Time Sent(size_t k) const { return Start + At(240.0 * (k + 1)); }
    void Play(Time now) {
        std::vector<int16_t> piece(Buffer.MaxFill());
        const size_t n = Buffer.Fill(piece.data(), now);
        if (n == 0)
            return;
        if (DeviceEnd < now && !Out.empty())
            Out.resize(Out.size() + static_cast<size_t>(Ms(now - DeviceEnd).count() * Rate / 1000));
        Out.insert(Out.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        DeviceEnd = std::max(DeviceEnd, now) + At(1000.0 * n / Rate);
    }

    Time Start = Time{} + std::chrono::hours(1);
    Time Now{};
    Time DeviceEnd{};
};

std::vector<double> Delays(size_t count, double base, double jitter, double loss, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1), p(0, 1);
    std::vector<double> d(count);
    for (double& v : d)
        v = p(rng) < loss ? -1 : base + jitter * u(rng);
    return d;
}

} // namespace

TEST(PlayoutBuffer, CalmLinkPlaysEveryBlockWithinAFewMs) {
    Link link(Speech());
    link.Run(0, Delays(40, 1, 0, 0, 1));
    const auto& s = link.Buffer.Stats();
    EXPECT_EQ(s.ConcealedFrames, 0u);
    EXPECT_EQ(s.DroppedFrames, 0u);
    // A few ms: the lead before the first block and nothing more.
    const double leadMs = TPlayoutBuffer::SafetyMs + Link::MarginMs;
    EXPECT_LE(leadMs, 6);
    EXPECT_LE(link.Buffer.AddedDelayMs(), leadMs + 0.5);
    // Lead, then the blocks back to back, exactly.
    const auto lead = static_cast<size_t>(leadMs * Link::Rate / 1000);
    for (size_t k = 0; k < 40; ++k)
        ASSERT_TRUE(
            std::equal(link.Out.begin() + static_cast<long>(lead + k * Link::Block),
                       link.Out.begin() + static_cast<long>(lead + (k + 1) * Link::Block),
                       link.Source.begin() + static_cast<long>((k % link.Blocks()) * Link::Block)))
            << "block " << k;
}

TEST(PlayoutBuffer, JitterGrowsTheDelayAndACalmLinkGivesItBack) {
    Link link(Speech());
    // 50 +- 40 ms, the first block as early as any: later ones come late
    // and are concealed at first, then the delay has grown past the jitter
    // and hardly anything more is concealed.
    std::vector<double> d = Delays(60, 50, 40, 0, 2);
    d[0] = 10;
    link.Run(0, d);
    const uint64_t early = link.Buffer.Stats().ConcealedFrames;
    EXPECT_GT(early, 0u);
    link.Run(60, Delays(60, 50, 40, 0, 3));
    EXPECT_LE(link.Buffer.Stats().ConcealedFrames - early, 3 * 80u);
    const double grown = link.Buffer.AddedDelayMs();
    EXPECT_GT(grown, 30);
    EXPECT_LT(grown, 150);
    // The link calms down: the delay comes back to a few ms.
    link.Run(120, Delays(150, 50, 0, 0, 4));
    EXPECT_LT(link.Buffer.AddedDelayMs(), 25);
    EXPECT_GT(link.Buffer.Stats().TrimmedFrames, 0u);
    EXPECT_LE(LargestStep(link.Out), LargestStep(link.Source));
}

TEST(PlayoutBuffer, LossIsConcealedWithoutAddingDelay) {
    Link link(Speech());
    link.Run(0, Delays(250, 5, 2, 0.3, 5));
    const auto& s = link.Buffer.Stats();
    EXPECT_GT(s.ConcealedFrames, 0u);
    // Nothing queues up behind the losses: the delay stays where it was.
    EXPECT_LE(link.Buffer.AddedDelayMs(), 30);
    EXPECT_LE(LargestStep(link.Out), LargestStep(link.Source));
}

TEST(PlayoutBuffer, APartnerWhoStopsSendingFadesOutAndStopsTheDevice) {
    Link link(Speech());
    link.Run(0, Delays(5, 2, 0, 0, 8));
    // Nothing more comes: the device is handed concealment that goes on
    // sounding through three lost blocks, fades to silence within a
    // second, and then nothing, until the stream starts again.
    std::vector<int16_t> piece(link.Buffer.MaxFill());
    auto t = Time{} + std::chrono::hours(2);
    std::vector<int16_t> handed;
    for (size_t n; (n = link.Buffer.Fill(piece.data(), t)) > 0;
         t += std::chrono::milliseconds(10)) {
        handed.insert(handed.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        ASSERT_LT(handed.size(), 2u * Link::Rate) << "the gap never ends";
    }
    EXPECT_FALSE(link.Buffer.Active());
    const auto ms = [](double v) { return static_cast<size_t>(v * Link::Rate / 1000); };
    EXPECT_GE(handed.size(), ms(TLossConcealer::QuietMs));
    EXPECT_LE(handed.size(), ms(TLossConcealer::QuietMs + TPlayoutBuffer::ChunkMs));
    EXPECT_LE(handed.size(), ms(1000));
    const size_t tenMs = ms(10);
    for (size_t at = 0; at + tenMs <= ms(3 * 240); at += tenMs)
        ASSERT_GT(Energy(handed.data() + at, tenMs), 0) << "silent at " << at / tenMs * 10 << " ms";
    const auto last = handed.end() - static_cast<long>(tenMs);
    EXPECT_LT(*std::max_element(last, handed.end()), 100);
    EXPECT_GT(*std::min_element(last, handed.end()), -100);
    EXPECT_LE(LargestStep(handed), LargestStep(link.Source));
}

TEST(PlayoutBuffer, AQueueOfOldBlocksIsCutToTheNewest) {
    Link link(Speech());
    // Three blocks arrive together, as after a stall: only the newest is
    // played, and the next ones follow it at once.
    std::vector<double> d = Delays(20, 2, 0, 0, 6);
    d[0] = 2 + 480;
    d[1] = 2 + 240;
    link.Run(0, d);
    EXPECT_EQ(link.Buffer.Stats().DroppedFrames, 2 * Link::Block);
    EXPECT_LE(link.Buffer.AddedDelayMs(), 12);
    // A stream that stops and starts again starts afresh with a short lead.
    link.Run(40, Delays(10, 2, 0, 0, 7));
    EXPECT_FALSE(link.Buffer.Stats().Gaps == 0);
    EXPECT_LE(link.Buffer.AddedDelayMs(), 12);
}

TEST(PlayoutBuffer, SwitchedOffEachBlockPlaysAsItComesAndNothingIsConcealed) {
    Link link(Speech());
    link.Buffer.SetSmooth(false);
    link.Buffer.Configure(Link::Rate, 1, Link::Block, Link::MarginMs); // the switch stays
    ASSERT_FALSE(link.Buffer.IsSmooth());
    // Block 3 lost, blocks 6 and 7 late and arriving together with 8.
    std::vector<double> d = Delays(12, 2, 0, 0, 9);
    d[3] = -1;
    d[6] = 2 + 480;
    d[7] = 2 + 240;
    link.Run(0, d);
    const auto& s = link.Buffer.Stats();
    EXPECT_EQ(s.ConcealedFrames, 0u);
    EXPECT_EQ(s.DroppedFrames, 0u);
    // No lead: block 0 first, a block of silence for the lost one, and
    // every block that came played whole and in order.
    const auto block = [&](size_t k) {
        return link.Source.begin() + static_cast<long>((k % link.Blocks()) * Link::Block);
    };
    ASSERT_GE(link.Out.size(), 12 * Link::Block);
    EXPECT_TRUE(std::equal(link.Out.begin(), link.Out.begin() + Link::Block, block(0)));
    const auto lost = link.Out.begin() + static_cast<long>(3 * Link::Block);
    EXPECT_TRUE(std::all_of(lost + 8, lost + Link::Block - 8, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::search(link.Out.begin(), link.Out.end(), block(7), block(7) + Link::Block) !=
                link.Out.end());
}
