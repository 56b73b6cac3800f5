#pragma once

#include <chrono>
#include <optional>

// A chat line or a receipt from a sender we do not know is shown under its
// address, and a WhoIsThere goes out so that the sender gets known. Every
// peer answers that broadcast with its name, so one a second asks for all
// the unknown senders of that second: forged senders, however many, never
// make a storm of broadcasts and answers across the LAN.
class TUnknownSenderAsks {
public:
    using TTime = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds Interval{1};

    // True when a broadcast may go now; it is then counted.
    bool MayAsk(TTime now);

private:
    std::optional<TTime> Last;
};
