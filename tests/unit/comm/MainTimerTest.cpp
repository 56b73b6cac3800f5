#include "ManFixture.h"

#include "comm/manager/TMainTimer.h"

namespace {

using Strings = std::vector<std::string>;

class MainTimerTest : public ManFixture {
protected:
    // Bound to the base fixture's Man, which is constructed before this member.
    TMainTimer Timer{Man};
};

TEST_F(MainTimerTest, AutomaticRefreshEvery1800TicksKeepsTheCommandEnabled) {
    Hello("10.0.0.2", "bob");
    TakeSent();
    for (int i = 0; i < 1799; ++i)
        Timer.Tick();
    EXPECT_TRUE(TakeSent().empty());
    Timer.Tick();
    Strings sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 11), "WhoIsThere ");
    EXPECT_EQ(Man.Peers().PurgeCountdown, 49); // the same tick already counted once
    EXPECT_EQ(Timer.AutoRefreshCounter, 0u);
    Strings refresh;
    for (const auto& e : Window.Events)
        if (e.rfind("refresh", 0) == 0)
            refresh.push_back(e);
    EXPECT_EQ(refresh, (Strings{"refresh off", "refresh on"}));
    for (int i = 0; i < 50; ++i)
        Timer.Tick();
    EXPECT_TRUE(Man.Users().empty()); // bob never answered
}

TEST_F(MainTimerTest, MinimizeArgumentActsOnTheFirstTickOnly) {
    struct Case {
        std::string args;
        int minimizes;
    } cases[] = {
        {"/minimize", 1}, {"/minimize now", 1}, {"/minimiz", 0}, {"-minimize", 0}, {"", 0}};
    for (const auto& c : cases) {
        // A fresh timer for each case, because the argument is spent on a timer's first tick; the
        // two further ticks would show a repeat.
        TMainTimer t{Man};
        Window.Events.clear();
        t.SetCommandLine(c.args);
        for (int i = 0; i < 3; ++i)
            t.Tick();
        int n = 0;
        for (const auto& e : Window.Events)
            n += e == "minimize";
        EXPECT_EQ(n, c.minimizes) << c.args;
    }
    TMainTimer t{Man};
    // 150 characters go in and 99 are kept.
    t.SetCommandLine(std::string(150, 'x'));
    EXPECT_EQ(t.CommandLine().size(), 99u);
}

TEST_F(MainTimerTest, IdleTicksRepaintNothing) {
    bool playing = false;
    Timer.PlaybackActive = [&] { return playing; };
    for (int i = 0; i < 20; ++i)
        Timer.Tick();
    // The first tick paints once; the other 19 find nothing changed.
    EXPECT_EQ(Window.MeterDraws, 1);
    EXPECT_EQ(Window.Events, (Strings{"icons SndNE MicNE"}));
    playing = true;
    Timer.Tick();
    EXPECT_EQ(Window.Events.back(), "icons Snd MicNE");
    Window.OptionsVisible = true; // the icons wait while the options are open
    playing = false;
    Timer.Tick();
    EXPECT_EQ(Window.Events.back(), "icons Snd MicNE");
}

TEST_F(MainTimerTest, MetersFollowStateLevelsAndThreshold) {
    Man.InLevel = 0x1FF; // only the low byte counts
    Man.OutLevel = 126;
    Timer.Tick();
    EXPECT_EQ(Window.LastIn.Lines.size(), 1u + 2u); // idle: empty meter and threshold
    Man.SetState(ManagerState::Talking);
    Timer.Tick();
    // The low byte of 0x1FF is 255, drawn as 71 lines plus the two of the threshold, while an
    // output level of 126 still gives the single line of an empty meter.
    EXPECT_EQ(Window.LastIn.Lines.size(), 71u + 2u);
    EXPECT_EQ(Window.LastOut.Lines.size(), 1u);
    int draws = Window.MeterDraws;
    Man.SetVoiceBaffle(128);
    Timer.Tick();
    EXPECT_EQ(Window.MeterDraws, draws + 1);
    EXPECT_EQ(Window.LastIn.Lines[Window.LastIn.Lines.size() - 2].Y, 0);
}

TEST_F(MainTimerTest, CallButtonCountdownNeedsRows) {
    Timer.CallButtonTicks = 3;
    Timer.Tick();
    EXPECT_EQ(Timer.CallButtonTicks, 3u); // an empty list holds the countdown
    Hello("10.0.0.2", "bob");
    Window.Events.clear();
    // From 3 the ticks give off, off, on; the fourth finds the countdown at zero and adds nothing.
    for (int i = 0; i < 4; ++i)
        Timer.Tick();
    Strings calls;
    for (const auto& e : Window.Events)
        if (e.rfind("call", 0) == 0)
            calls.push_back(e);
    EXPECT_EQ(calls, (Strings{"call off", "call off", "call on"}));
}

TEST_F(MainTimerTest, AutoAnswerOnlyWhileStillRinging) {
    int answers = 0;
    Timer.AutoAnswer = [&] { ++answers; };
    Man.SetState(ManagerState::Ringing);
    Timer.AutoAnswerTicks = 2;
    Timer.Tick();
    EXPECT_EQ(answers, 0);
    Timer.Tick();
    EXPECT_EQ(answers, 1);
    // This countdown would end on the next tick, and it does run down to 0, but the state is
    // checked at that moment and no answer follows.
    Timer.AutoAnswerTicks = 1;
    Man.SetState(ManagerState::Idle); // the caller gave up meanwhile
    Timer.Tick();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(Timer.AutoAnswerTicks, 0u);
}

TEST_F(MainTimerTest, StatusTextComesBackThroughTheTimer) {
    Man.StatusBar().ChangeStatusBarText(false, "Talk with bob");
    Man.StatusBar().ChangeStatusBarText(true, "receive message");
    for (int i = 0; i < 15; ++i)
        Timer.Tick();
    EXPECT_EQ(Man.StatusBar().Shown(), "Talk with bob");
}

} // namespace
