// The main timer on its 100 ms grid without the ticks that would only
// count: while nothing runs (no countdown, temporary text, refresh or
// stream), the front end sleeps until the next tick that has work, and the
// ticks in between are counted when it wakes, so every rule still acts on
// its own tick. Tick n of the grid falls at start + n x 100 ms.
//
// The front end calls Settle() before it waits (after every event it
// handled) and Wake() when the time Settle() gave has come. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

class TMainTimer;

class TMainTimerPacer {
public:
    // Milliseconds of a monotonic clock.
    using TClock = std::function<int64_t()>;

    TMainTimerPacer(TMainTimer& timer, TClock clock);

    // Counts the ticks that passed with nothing to do and returns the clock
    // time of the next tick that has work (at the latest the next refresh).
    int64_t Settle();
    // Runs the tick that is due, if any: the idle ones before it are
    // counted; ticks missed beyond it are not caught up, as a periodic
    // timer's are not.
    void Wake();

    // The system's monotonic clock in milliseconds.
    static int64_t MonotonicMs();

private:
    int64_t TickTime(uint64_t tick) const;
    uint64_t TicksPassed(int64_t now) const;

    TMainTimer& Timer;
    TClock Clock;
    int64_t Start = 0;
    uint64_t Done = 0;      // ticks run or counted so far
    uint32_t IdleAhead = 0; // of those after Done, how many only count
};
