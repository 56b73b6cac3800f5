// The rate and time left that the transfers window shows: the bytes moved
// over the last few seconds, so that a pause shows at once and a burst
// does not promise too much. The caller gives the clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class TTransferRate {
public:
    static constexpr uint64_t WindowMs = 5000;

    // A reading: at nowMs, moved bytes in all.
    void Sample(uint64_t nowMs, uint64_t moved);
    // Bytes a second over the window; none before two readings.
    std::optional<double> BytesPerSecond() const;
    // Whole seconds until total at that rate; none while nothing moves.
    std::optional<uint64_t> SecondsLeft(uint64_t total) const;

    // "1.5 MB/s", "3 min 20 s", "812 KB": the window's short forms.
    static std::string RateText(double bytesPerSecond);
    static std::string TimeText(uint64_t seconds);
    static std::string SizeText(uint64_t bytes);

private:
    struct TReading {
        uint64_t At, Moved;
    };
    std::deque<TReading> Readings;
};
