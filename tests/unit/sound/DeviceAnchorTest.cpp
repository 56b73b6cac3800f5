// The playout's estimate of when the device runs dry, kept on the device's
// own clock: a simulated card whose clock is off nominal, behind an
// optional server latency, played by the playout's rule (the next piece a
// margin before the estimate says the card runs dry) on a fake clock.
#include "sound/TDeviceAnchor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Clock = TDeviceAnchor::Clock;
using namespace std::chrono_literals;

constexpr uint32_t Rate = 8000;

// A card that plays `ppm` fast and reports `latency` more than it holds
// in its own ring (a sound server's buffer, which also plays out).
class TFakeCard {
public:
    TFakeCard(double ppm, Clock::time_point start) : Speed(1 + ppm * 1e-6), Start(start) {}
    void Write(uint64_t frames, Clock::time_point now) {
        const double played = Played(now);
        if (played > Written) {
            // It ran dry since: it plays on from now.
            ++Dry;
            Written = played;
        }
        Written += static_cast<double>(frames);
    }
    std::optional<uint64_t> Queued(Clock::time_point now) const {
        return static_cast<uint64_t>(std::max(0.0, Written - Played(now)));
    }
    double QueuedMs(Clock::time_point now) const {
        return std::max(0.0, Written - Played(now)) * 1000 / Rate;
    }
    int Dry = 0;

private:
    double Played(Clock::time_point now) const {
        return std::chrono::duration<double>(now - Start).count() * Rate * Speed;
    }
    double Speed;
    Clock::time_point Start;
    double Written = 0;
};

struct TRun {
    double LeastMs = 1e9; // the least the card held when a piece came
    double MostMs = 0;
    int Dry = 0;
};

// Plays `seconds` of 20 ms pieces, each handed over 3 ms before the
// estimate says the card runs dry, as the playout does.
TRun Play(double ppm, bool anchored, double seconds) {
    Clock::time_point now{};
    TFakeCard card(ppm, now);
    TDeviceAnchor anchor(Rate);
    Clock::time_point end = now;
    const uint64_t piece = Rate / 50;
    TRun run;
    for (int k = 0; k < seconds * 50; ++k) {
        if (k > 0) {
            if (anchored)
                end = anchor.Correct(end, card.Queued(now), now);
            now = std::max(now, end - 3ms);
            run.LeastMs = std::min(run.LeastMs, card.QueuedMs(now));
            run.MostMs = std::max(run.MostMs, card.QueuedMs(now));
        }
        card.Write(piece, now);
        end = std::max(end, now) + std::chrono::microseconds(piece * 1000000 / Rate);
    }
    run.Dry = card.Dry;
    return run;
}

TEST(DeviceAnchor, KeepsTheCardsQueueAtItsMarginWhateverItsClock) {
    // Ten minutes: without the device's account a card 500 ppm slow would
    // hold 300 ms more by then, one 500 ppm fast would run dry every time.
    struct TCase {
        double Ppm;
    };
    for (const TCase c : {TCase{500}, TCase{-500}, TCase{3000}, TCase{-3000}, TCase{0}}) {
        SCOPED_TRACE(c.Ppm);
        const TRun run = Play(c.Ppm, true, 600);
        EXPECT_EQ(run.Dry, 0);
        EXPECT_GT(run.LeastMs, 2.0);
        EXPECT_LT(run.MostMs, 4.0);
    }
    // The nominal rate alone drifts away, the fault this corrects.
    EXPECT_GT(Play(-500, false, 600).MostMs, 250.0);
    EXPECT_GT(Play(500, false, 600).Dry, 0);
}

TEST(DeviceAnchor, AConstantLatencyOfTheDeviceIsKeptOnlyItsChangeFollowed) {
    // A sound server holds 40 ms of its own: the playout must not starve
    // it down to the margin, only follow the clocks' difference.
    Clock::time_point now{};
    TDeviceAnchor anchor(Rate);
    const auto end = now + 10ms;
    const uint64_t server = Rate * 40 / 1000;
    EXPECT_EQ(anchor.Correct(end, 80 + server, now), end); // the difference is learnt
    now += 1s;
    // A second later the device holds 0.5 ms more than the estimate says.
    const auto later = now + 10ms;
    const auto moved = anchor.Correct(later, 80 + server + 4, now);
    EXPECT_EQ(moved - later, 500us);
}

TEST(DeviceAnchor, TrustsADryDeviceAtOnceAndSlewsCoarsePositions) {
    Clock::time_point now{};
    TDeviceAnchor anchor(Rate);
    // Unknown: the estimate stands.
    EXPECT_EQ(anchor.Correct(now + 10ms, std::nullopt, now), now + 10ms);
    // Ran dry while the estimate said 10 ms were left: it starts now.
    EXPECT_EQ(anchor.Correct(now + 10ms, 0, now), now);
    EXPECT_EQ(anchor.RanDry(), 1u);
    // Dry by the estimate too: nothing to correct, nothing counted.
    EXPECT_EQ(anchor.Correct(now - 5ms, 0, now), now - 5ms);
    EXPECT_EQ(anchor.RanDry(), 1u);
    // A position that jumps by a whole 240 ms period moves the estimate
    // no faster than the slew limit allows.
    anchor.Correct(now + 10ms, 80, now);
    now += 100ms;
    const auto end = now + 10ms;
    const auto moved = anchor.Correct(end, 80 + 1920, now);
    EXPECT_EQ(moved - end, std::chrono::duration_cast<Clock::duration>(
                               100ms * (TDeviceAnchor::MaxSkewPpm * 1e-6)));
}

} // namespace
