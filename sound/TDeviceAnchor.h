#pragma once
// Keeps the playout's estimate of when the device runs dry on the device's
// own account. The estimate counts frames at the nominal rate, but a card's
// clock is never exactly nominal (a USB headset may be off by hundreds of
// parts per million): over a long call the difference would grow into
// delay, or into underruns nobody hears of but the listener. The device's
// queue, where it can tell it, corrects the estimate; a sound server or a
// FIFO adds a constant latency of its own, so only the change from the
// difference first seen is taken as the clocks parting. Times come from the
// caller, so the rules are tested without a clock.
#include <chrono>
#include <cstdint>
#include <optional>

class TDeviceAnchor {
public:
    using Clock = std::chrono::steady_clock;

    // The most the estimate is moved per second of playing: more than any
    // card's clock is off, far less than the noise of a coarse position.
    static constexpr double MaxSkewPpm = 5000;

    explicit TDeviceAnchor(uint32_t rate) : Rate(rate == 0 ? 1 : rate) {}

    // `deviceEnd` is when the estimate says the device runs dry, `queued`
    // the frames the device says it still holds at `now` (nothing when it
    // cannot tell); returns the corrected deviceEnd.
    Clock::time_point Correct(Clock::time_point deviceEnd, std::optional<uint64_t> queued,
                              Clock::time_point now);

    // Times the device had run dry while the estimate said it had not.
    uint64_t RanDry() const { return DryCount; }
    // How far the estimate was moved in all, either way.
    Clock::duration Moved() const { return MovedBy; }

private:
    uint32_t Rate;
    std::optional<Clock::duration> Baseline;
    Clock::time_point LastAnchor{};
    Clock::duration MovedBy{};
    uint64_t DryCount = 0;
};
