#include "ManFixture.h"

#include "comm/manager/TMainTimer.h"
#include "comm/present/TTrayPresence.h"

namespace {

using Move = TWindowMove;
using Place = TWindowPlace;

TEST(TrayPresence, WindowFollowsTheTrayComingAndGoing) {
    struct Case {
        const char* name;
        bool before, now;
        Place window;
        Move expected;
    } cases[] = {
        {"tray goes while hidden: no way back, show it", true, false, Place::Hidden, Move::Show},
        {"tray goes while minimised: the taskbar still has it", true, false, Place::Minimized,
         Move::Stay},
        {"tray goes while shown", true, false, Place::Shown, Move::Stay},
        {"late tray while minimised: into the tray", false, true, Place::Minimized, Move::Hide},
        {"late tray while shown", false, true, Place::Shown, Move::Stay},
        {"no change while hidden", true, true, Place::Hidden, Move::Stay},
        {"still no tray while minimised", false, false, Place::Minimized, Move::Stay},
    };
    for (const Case& c : cases) {
        TTrayPresence tray;
        // Sets the earlier state only, so its answer is dropped; the second report is the change
        // under test.
        tray.TrayReported(c.before, Place::Shown);
        EXPECT_EQ(tray.TrayReported(c.now, c.window), c.expected) << c.name;
        EXPECT_EQ(tray.Available(), c.now) << c.name;
    }
}

TEST(TrayPresence, PuttingAwayHidesOnlyWhileATrayIsThere) {
    TTrayPresence tray;
    // Before the first report the rule counts as having no tray.
    EXPECT_EQ(tray.PutAway(), Move::Minimize);
    EXPECT_EQ(tray.Minimized(), Move::Stay);
    tray.TrayReported(true, Place::Shown);
    EXPECT_EQ(tray.PutAway(), Move::Hide);
    EXPECT_EQ(tray.Minimized(), Move::Hide);
    tray.TrayReported(false, Place::Shown);
    EXPECT_EQ(tray.PutAway(), Move::Minimize);
}

// A window that goes where it is told, as the Qt window does, and puts
// itself away by the tray rule on "/minimize".
struct FakePlacement : IWindowPlacement, RecordingWindow {
    TTrayPresence* Tray = nullptr;
    bool TrayThere = false;
    Place Where = Place::Shown;
    std::vector<Move> Moves;
    bool TrayAvailable() const override { return TrayThere; }
    TWindowPlace WindowPlace() const override { return Where; }
    // A Stay would be recorded too, though it moves nothing, so the exact lists below also show
    // that none is passed on.
    void MoveWindow(TWindowMove move) override {
        Moves.push_back(move);
        if (move == Move::Show)
            Where = Place::Shown;
        else if (move == Move::Hide)
            Where = Place::Hidden;
        else if (move == Move::Minimize)
            Where = Place::Minimized;
    }
    void MinimizeApplication() override { MoveWindow(Tray->PutAway()); }
};

class TrayTimerTest : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        // The timer was built with the fixture, before these pointers are set; they need only be
        // in place by the first tick.
        Placement.Tray = &Man.TrayPresence();
        Man.Window = &Placement;
        Man.Placement = &Placement;
    }
    FakePlacement Placement;
    TMainTimer Timer{Man};
};

TEST_F(TrayTimerTest, AutostartBeforeThePanelThenPanelRestartsWhileHidden) {
    Timer.SetCommandLine("/minimize");
    Timer.Tick(); // no panel yet: minimised, on the taskbar
    EXPECT_EQ(Placement.Where, Place::Minimized);
    Timer.Tick();
    Placement.TrayThere = true; // the panel starts
    Timer.Tick();
    EXPECT_EQ(Placement.Where, Place::Hidden);
    Placement.TrayThere = false; // the panel is killed
    Timer.Tick();
    EXPECT_EQ(Placement.Where, Place::Shown);
    Placement.TrayThere = true; // and comes back: the window stays in front
    Timer.Tick();
    Timer.Tick();
    // Six ticks give three moves: the second tick does not repeat the minimise, and the returning
    // tray leaves a shown window alone.
    EXPECT_EQ(Placement.Moves, (std::vector<Move>{Move::Minimize, Move::Hide, Move::Show}));
}

TEST_F(TrayTimerTest, MinimizeArgumentWithATrayHidesOnTheFirstTick) {
    Placement.TrayThere = true;
    Timer.SetCommandLine("/minimize");
    Timer.Tick();
    // The tick must report the tray before it obeys the argument; the other way round, Minimize
    // would come first.
    EXPECT_EQ(Placement.Moves, (std::vector<Move>{Move::Hide}));
}

} // namespace
