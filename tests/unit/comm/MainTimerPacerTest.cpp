// The paced main timer against the plain one: the same events must come on
// the same ticks, with a fake clock and no waiting.
#include "ManFixture.h"

#include "comm/manager/TMainTimer.h"
#include "comm/manager/TMainTimerPacer.h"

#include <functional>
#include <map>

namespace {

using Strings = std::vector<std::string>;

struct StatusRecorder : IStatusBarView {
    std::vector<std::string>* Log = nullptr;
    std::function<uint64_t()> Tick;
    void ShowStatusText(const std::string& text) override {
        Log->push_back(std::to_string(Tick()) + " status " + text);
    }
};

// One copy of the program's timer side: a manager with views that write
// "tick event" lines, and the things a stream or a call would set.
struct World {
    TQVMan Man;
    TMainTimer Timer{Man};
    RecordingWindow Window;
    StatusRecorder Status;
    Strings Log;
    uint64_t TickNow = 0; // the tick the events belong to
    bool Playing = false;
    size_t WindowSeen = 0;
    int MetersSeen = 0;

    World() {
        Man.Window = &Window;
        Status.Log = &Log;
        Status.Tick = [this] { return TickNow; };
        Man.StatusBar().SetView(&Status);
        Timer.PlaybackActive = [this] { return Playing; };
        Timer.AutoAnswer = [this] { Log.push_back(std::to_string(TickNow) + " answer"); };
        Timer.SetCommandLine("/minimize");
    }
    void Collect() {
        for (; WindowSeen < Window.Events.size(); ++WindowSeen)
            Log.push_back(std::to_string(TickNow) + " " + Window.Events[WindowSeen]);
        if (MetersSeen != Window.MeterDraws) {
            MetersSeen = Window.MeterDraws;
            Log.push_back(std::to_string(TickNow) +
                          " meters out=" + std::to_string(Window.LastOut.Lines.size()));
        }
    }
};

// Events that come from outside the timer (datagrams, clicks, streams), at
// times between ticks, in tenths of a tick after tick 0.
const std::map<int, std::function<void(World&)>> Events = {
    {3004, [](World& w) { w.Man.StatusBar().ChangeStatusBarText(true, "receive message"); }},
    {7003, [](World& w) { w.Man.RefreshUserList(); }},
    {10005,
     [](World& w) {
         w.Man.SetState(ManagerState::Ringing);
         w.Timer.AutoAnswerTicks = 30;
     }},
    {14007,
     [](World& w) {
         w.Man.SetState(ManagerState::Talking);
         w.Playing = true;
         w.Man.OutLevel = 200;
     }},
    {14101, [](World& w) { w.Man.OutLevel = 150; }},
    {14201,
     [](World& w) {
         w.Man.SetState(ManagerState::Idle);
         w.Playing = false;
     }},
    {25009, [](World& w) { w.Man.StatusBar().ChangeStatusBarText(false, "Talk with bob"); }},
    // A refresh long after the last tick that ran, and another one while
    // its purge counts down: the second starts the countdown afresh.
    {29006, [](World& w) { w.Man.RefreshUserList(); }},
    {29208, [](World& w) { w.Man.RefreshUserList(); }},
};
constexpr uint64_t LastTick = 4000;

Strings PlainRun() {
    World w;
    auto next = Events.begin();
    for (uint64_t tick = 1; tick <= LastTick; ++tick) {
        for (; next != Events.end() && next->first < static_cast<int>(tick * 10); ++next) {
            w.TickNow = tick - 1;
            next->second(w);
            w.Collect();
        }
        w.TickNow = tick;
        w.Timer.Tick();
        w.Collect();
    }
    return w.Log;
}

Strings PacedRun(int& wakes) {
    World w;
    int64_t now = 1000000; // any start: the grid is counted from it
    const int64_t start = now;
    TMainTimerPacer pacer(w.Timer, [&now] { return now; });
    auto next = Events.begin();
    const auto tickOf = [&] { return static_cast<uint64_t>((now - start) / 100); };
    wakes = 0;
    for (;;) {
        const int64_t due = pacer.Settle();
        const int64_t event = next == Events.end() ? INT64_MAX : start + next->first * 10;
        if (event < due) {
            now = event;
            w.TickNow = tickOf();
            next->second(w);
            w.Collect();
            ++next;
            continue;
        }
        if (due > start + static_cast<int64_t>(LastTick) * 100)
            break;
        now = due;
        w.TickNow = tickOf();
        pacer.Wake();
        ++wakes;
        w.Collect();
    }
    return w.Log;
}

TEST(MainTimerPacer, EveryRuleActsOnTheTickItWouldWithoutPacing) {
    const Strings plain = PlainRun();
    int wakes = 0;
    const Strings paced = PacedRun(wakes);
    EXPECT_EQ(paced, plain);
    // Sanity of the scenario itself: the rules it is meant to cover.
    const auto has = [&](const std::string& line) {
        return std::find(plain.begin(), plain.end(), line) != plain.end();
    };
    EXPECT_TRUE(has("1 minimize"));
    EXPECT_TRUE(has("315 status ")) << "the temporary text gives way after 15 ticks";
    EXPECT_TRUE(has("700 refresh off"));
    EXPECT_TRUE(has("750 refresh on")) << "purge 50 ticks after the refresh";
    EXPECT_TRUE(has("1030 answer"));
    EXPECT_TRUE(has("1401 icons Snd MicNE"));
    EXPECT_TRUE(has("1421 icons SndNE MicNE"));
    EXPECT_TRUE(has("1411 meters out=" + std::to_string(1 + LevelMeter::BarHeight(150))))
        << "the meters follow the levels while the stream runs";
    EXPECT_TRUE(has("1800 refresh on")) << "the automatic refresh";
    EXPECT_TRUE(has("3600 refresh on"));
    EXPECT_TRUE(has("2970 refresh on")) << "the purge of the second of two quick refreshes";
    // Woken for the work only: the countdowns, the stream, two refreshes
    // with their purges, and not for the thousands of idle ticks between.
    EXPECT_LT(wakes, 400);
}

TEST(MainTimerPacer, AnIdleCopySleepsUntilTheRefresh) {
    World w;
    int64_t now = 0;
    TMainTimerPacer pacer(w.Timer, [&now] { return now; });
    w.Timer.SetCommandLine("");
    now = pacer.Settle();
    EXPECT_EQ(now, 100) << "the first tick draws the icons and meters";
    pacer.Wake();
    EXPECT_EQ(pacer.Settle(), 1800 * 100) << "then nothing until the refresh";
    now = 1234 * 100 + 50; // a datagram that changed nothing
    EXPECT_EQ(pacer.Settle(), 1800 * 100);
    EXPECT_EQ(w.Timer.AutoRefreshCounter, 1234u);
    now = 1800 * 100;
    pacer.Wake();
    EXPECT_EQ(w.Timer.AutoRefreshCounter, 0u);
    EXPECT_EQ(w.Man.Peers().PurgeCountdown, 49);
    EXPECT_EQ(pacer.Settle(), 1849 * 100) << "asleep through the purge countdown";
    now = 1849 * 100;
    pacer.Wake();
    EXPECT_EQ(w.Man.Peers().PurgeCountdown, 0) << "purged on its own tick";
    EXPECT_EQ(pacer.Settle(), 3600 * 100);
}

TEST(MainTimerPacer, ALateWakeRunsTheDueTickOnceAndDropsTheMissedOnes) {
    World w;
    int64_t now = 0;
    TMainTimerPacer pacer(w.Timer, [&now] { return now; });
    w.Timer.SetCommandLine("");
    now = pacer.Settle();
    pacer.Wake();
    w.Man.StatusBar().ChangeStatusBarText(true, "receive message");
    EXPECT_EQ(pacer.Settle(), 200);
    now = 2000; // suspended for 18 ticks: one tick runs, as a periodic timer's would
    pacer.Wake();
    EXPECT_EQ(w.Man.StatusBar().StatusHoldTicks(), 14);
    EXPECT_EQ(pacer.Settle(), 2100);
}

// A window whose tray comes at a moment nothing tells it about.
struct TrayWindow : IWindowPlacement {
    bool Tray = false;
    TWindowPlace Place = TWindowPlace::Minimized;
    std::vector<TWindowMove> Moves;
    bool TrayAvailable() const override { return Tray; }
    TWindowPlace WindowPlace() const override { return Place; }
    void MoveWindow(TWindowMove move) override { Moves.push_back(move); }
};

TEST(MainTimerPacer, AWindowLooksForItsTrayOnceASecondWhileIdle) {
    World w;
    TrayWindow window;
    w.Man.Placement = &window;
    int64_t now = 0;
    TMainTimerPacer pacer(w.Timer, [&now] { return now; });
    w.Timer.SetCommandLine("");
    now = pacer.Settle();
    pacer.Wake();
    int wakes = 0;
    bool panelStarted = false;
    while (window.Moves.empty() && wakes < 1000) {
        const int64_t due = pacer.Settle();
        if (!panelStarted && due > 30550) {
            now = 30550; // a panel starts between ticks 305 and 306
            window.Tray = true;
            panelStarted = true;
            continue;
        }
        now = due;
        pacer.Wake();
        ++wakes;
    }
    ASSERT_EQ(window.Moves, std::vector<TWindowMove>{TWindowMove::Hide});
    EXPECT_EQ(now, 310 * 100) << "seen by the next look, on every tenth tick whatever came";
    EXPECT_EQ(wakes, 31);
}

// A window that hears of every panel that comes or goes.
struct ReportingTrayWindow : TrayWindow {
    bool TrayChangesReported() const override { return true; }
};

TEST(MainTimerPacer, AWindowToldOfItsTraySleepsUntilTheRefresh) {
    World w;
    ReportingTrayWindow window;
    w.Man.Placement = &window;
    int64_t now = 0;
    TMainTimerPacer pacer(w.Timer, [&now] { return now; });
    w.Timer.SetCommandLine("");
    now = pacer.Settle();
    pacer.Wake();
    EXPECT_EQ(pacer.Settle(), 1800 * 100) << "no look at the tray in between";

    now = 30550; // a panel starts between ticks 305 and 306
    window.Tray = true;
    w.Timer.TrayChanged();
    EXPECT_EQ(window.Moves, std::vector<TWindowMove>{TWindowMove::Hide});
    EXPECT_EQ(pacer.Settle(), 1800 * 100);
    EXPECT_EQ(w.Timer.AutoRefreshCounter, 305u) << "the ticks slept through are still counted";
}

} // namespace
