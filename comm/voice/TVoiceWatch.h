// Tells when a peer we hear has gone quiet. While a call or a conference
// runs, voice comes every block period (80 to 640 ms) from every other
// participant, so a long silence means the peer is gone or its StopCall or
// DisposeConference was lost. The audio threads stamp each datagram they
// take; the main timer asks on the GUI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class TVoiceWatch {
public:
    // Streams 0 to 9 are the conference member slots.
    static constexpr int SlotCount = 10;
    // The playback stream of a call.
    static constexpr int PlayStream = SlotCount;
    // A joiner waiting for its slot assignment: nothing is heard, the wait
    // itself is timed.
    static constexpr int JoinStream = SlotCount + 1;
    static constexpr int StreamCount = SlotCount + 2;
    // Ten seconds is more than ten of the longest blocks, far beyond any
    // jitter or the restart of a stream in a new format, and short enough
    // that a user is not left talking to nobody for long.
    static constexpr int64_t DefaultLimitMs = 10000;

    // A monotonic clock in milliseconds; tests set their own before any
    // stream runs.
    std::function<int64_t()> NowMs = SteadyMs;
    int64_t LimitMs = DefaultLimitMs;

    // A datagram of the stream arrived; any thread.
    void Heard(int stream);
    // Starts timing the stream from now; GUI thread.
    void Watch(int stream);
    void Forget(int stream);
    void ForgetAll();
    bool Watched(int stream) const;
    // Watched, and nothing heard for longer than the limit.
    bool Silent(int stream) const;

    static int64_t SteadyMs();

private:
    static bool Valid(int stream) { return stream >= 0 && stream < StreamCount; }

    std::array<std::atomic<int64_t>, StreamCount> Last{};
    std::array<std::atomic<bool>, StreamCount> On{};
};
