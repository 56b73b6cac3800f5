#include "comm/peers/TOwnPresence.h"
#include "comm/present/SnapToWorkArea.h"
#include "comm/present/THintTracker.h"
#include "comm/present/THotKeyWay.h"
#include "comm/present/TMainFormModel.h"

#include <gtest/gtest.h>

TEST(UiSnapToWorkArea, EdgesSnapWithinTenPixelsAndOversizeEndsFlushRight) {
    // The area is given as left, top, right, bottom, but a window as left, top, width, height. A
    // window at 714 with width 300 ends at 1014, 10 short of 1024, so it moves to 724. The
    // oversize one is aligned right and bottom: 1024 - 1200 = -176 and 768 - 900 = -132.
    const TWorkArea area{0, 0, 1024, 768};
    struct Case {
        TWindowRect In;
        TWindowRect Out;
    };
    const Case cases[] = {
        {{10, 10, 300, 200}, {0, 0, 300, 200}},           // 10 px from the corner snaps
        {{11, 11, 300, 200}, {11, 11, 300, 200}},         // 11 px stays
        {{-50, -5, 300, 200}, {0, 0, 300, 200}},          // beyond the edge comes back
        {{714, 558, 300, 200}, {724, 568, 300, 200}},     // right/bottom within 10
        {{713, 557, 300, 200}, {713, 557, 300, 200}},     // 11 px from right/bottom
        {{100, 100, 1200, 900}, {-176, -132, 1200, 900}}, // wider than the area
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapToWorkArea(area, c.In), c.Out) << c.In.Left << "," << c.In.Top;

    // A work area that does not start at the origin (a panel on the left).
    EXPECT_EQ(SnapToWorkArea({40, 24, 1024, 768}, {45, 30, 100, 100}),
              (TWindowRect{40, 24, 100, 100}));
}

TEST(UiSnapToWorkArea, WindowsSizeFromTheirContentsWithinTheArea) {
    struct Case {
        int NeededW, NeededH;
        TWindowFit Out;
    };
    // A 640 x 420 design on a 1280 x 800 area.
    const Case cases[] = {
        {500, 300, {640, 420, false}},   // the design when the contents need less
        {700, 460, {700, 460, false}},   // a larger font: as much as the contents need
        {700, 1680, {700, 800, true}},   // taller than the area: the area, and it scrolls
        {1400, 300, {1280, 420, true}},  // wider than the area likewise
        {1280, 800, {1280, 800, false}}, // exactly the area: no scrolling yet
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToWorkArea(1280, 800, 640, 420, c.NeededW, c.NeededH), c.Out)
            << c.NeededW << "x" << c.NeededH;
}

TEST(UiSnapToWorkArea, RestoredWindowFitsAndKeepsItsTitleBarOnTheArea) {
    // The usable height is 768 - 24 = 744, which is what the oversize window is cut down to.
    // Unlike snapping, this keeps the top left corner on the area, so the title bar can still be
    // reached.
    const TWorkArea area{0, 24, 1024, 768}; // a panel along the top
    struct Case {
        TWindowRect In;
        TWindowRect Out;
    };
    const Case cases[] = {
        {{200, 301, 300, 200}, {200, 301, 300, 200}},   // inside: unchanged
        {{0, 0, 300, 200}, {0, 24, 300, 200}},          // under the panel comes down
        {{5000, 4000, 300, 200}, {724, 568, 300, 200}}, // off the area comes back
        {{100, 100, 1100, 900}, {0, 24, 1024, 744}},    // larger than the area fits it
        {{100, 100, 1024, 200}, {0, 100, 1024, 200}},   // exactly as wide: flush, no overhang
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnWorkArea(area, c.In), c.Out) << c.In.Left << "," << c.In.Top;
}

TEST(UiSnapToWorkArea, CentreOfTheWorkArea) {
    // Half of the spare room goes on each side: (1024 - 374) / 2 = 325 and (768 - 114) / 2 = 327.
    // The second area has the same size but starts at 100, 24, which shifts the result to 425,
    // 351.
    EXPECT_EQ(CentreOnWorkArea({0, 0, 1024, 768}, 374, 114), (TWindowRect{325, 327, 374, 114}));
    EXPECT_EQ(CentreOnWorkArea({100, 24, 1124, 792}, 374, 114), (TWindowRect{425, 351, 374, 114}));
}

TEST(UiTrayIcon, PictureForEveryState) {
    // Pairs of state number and picture. States 0, 1 and 13 all end up with picture 0.
    const std::pair<int, int> table[] = {{2, 7},   {3, 7},  {4, 6}, {6, 6}, {5, 8},
                                         {255, 8}, {7, 1},  {8, 5}, {9, 2}, {10, 2},
                                         {11, 3},  {12, 4}, {0, 0}, {1, 0}, {13, 0}};
    for (auto [state, picture] : table)
        EXPECT_EQ(TMainFormModel::TrayIconForState(static_cast<ManagerState>(state)), picture)
            << "state " << state;
}

TEST(UiTrayIcon, TipIsCutTo63AndRememberedWhenOmitted) {
    TMainFormModel model;
    // The caption adds 16 characters to the name, so this one is 96 long and has to be cut.
    const std::string longTip = TMainFormModel::MainCaption(std::string(80, 'n'));
    EXPECT_EQ(model.RememberTrayTip(longTip), longTip.substr(0, 63));
    // Passing no tip returns the last one already cut, so the picture can change without the
    // caller knowing the text.
    EXPECT_EQ(model.RememberTrayTip(std::nullopt), longTip.substr(0, 63));
    EXPECT_EQ(model.RememberTrayTip(std::string("short")), "short");
    EXPECT_EQ(TMainFormModel::CutTrayTip(std::string(63, 'x')).size(), 63u);
}

TEST(UiVoiceBaffle, IndicatorHeightGivesHalvingThresholds) {
    // The threshold is 128 halved once per 10 pixels and rounded down: at 35 it is 128 / 2^3.5 =
    // 11.3, giving 11, and at 61 it is 1.87, giving 1. Heights below 0 count as 0, and the result
    // does not fall under 1.
    const std::pair<int, int> table[] = {{-5, 128}, {0, 128}, {10, 64}, {20, 32}, {30, 16},
                                         {35, 11},  {40, 8},  {50, 4},  {60, 2},  {61, 1},
                                         {69, 1},   {70, 1},  {500, 1}};
    for (auto [y, baffle] : table)
        EXPECT_EQ(TMainFormModel::VoiceBaffleForY(y), baffle) << "y " << y;
}

TEST(UiUserHint, LinesAndPlatformSuffix) {
    TUserHintFields user{"DESK-7", "olga", "192.168.1.7", 5, 1, 2, {1, 0, 200, 3}, 'b'};
    EXPECT_EQ(TMainFormModel::UserHint(user), "Computer Name: DESK-7\nLogin: olga\n"
                                              "IP: 192.168.1.7\nOS Ver: 5.1 (NT)\n"
                                              "QV Ver: 1.0.200.3b");
    user.OsPlatform = 1;
    // A zero suffix must add nothing, not even a zero byte. The last nine characters are compared
    // for that reason, as a stray one would shift them.
    user.VersionSuffix = 0;
    const std::string hint = TMainFormModel::UserHint(user);
    EXPECT_NE(hint.find("OS Ver: 5.1 (9x)"), std::string::npos);
    EXPECT_EQ(hint.substr(hint.size() - 9), "1.0.200.3");
}

TEST(UiUserHint, RebuiltOnlyAfterMovingMoreThanFivePixels) {
    THintTracker tracker;
    EXPECT_TRUE(tracker.MovedTo(100, 50));
    EXPECT_FALSE(tracker.MovedTo(103, 50));
    // Each axis is measured on its own: 5 and 5 pixels do not count, though the diagonal is about
    // 7. Refused moves leave the reference point at 100, 50, which is why 106 counts next.
    EXPECT_FALSE(tracker.MovedTo(105, 45));
    EXPECT_TRUE(tracker.MovedTo(106, 50));
    EXPECT_FALSE(tracker.MovedTo(106, 55));
    EXPECT_TRUE(tracker.MovedTo(106, 44));
    tracker.Forget();
    // After Forget the same point counts as new, so the hint is built again without any movement.
    EXPECT_TRUE(tracker.MovedTo(106, 44));
}

TEST(UiMainForm, AbsenceHelpCaptionAndSizes) {
    for (int state = 0; state < 256; ++state)
        EXPECT_EQ(TOwnPresence::MayToggleAbsence(static_cast<ManagerState>(state)),
                  state == 255 || state == 9);
    EXPECT_EQ(TOwnPresence::AbsenceCommand(true, "DESK-7"), "IamAbsent DESK-7");
    EXPECT_EQ(TOwnPresence::AbsenceCommand(false, "DESK-7"), "IamComeBack DESK-7");
    EXPECT_EQ(TMainFormModel::HelpPageFor("Russian"), ".\\Help\\help_ru.html");
    EXPECT_EQ(TMainFormModel::HelpPageFor("Russian "), ".\\Help\\help_en.html");
    EXPECT_EQ(TMainFormModel::HelpPageFor(""), ".\\Help\\help_en.html");
    EXPECT_EQ(TMainFormModel::MainCaption("olga"), "Quorvane Free [olga]");
    EXPECT_EQ(TMainFormModel::PrivateMessagePrefix("Olga K"), "/msg \"Olga K\" ");
    EXPECT_EQ(TMainFormModel::MinTrackHeight(false), 180);
    EXPECT_EQ(TMainFormModel::MinTrackHeight(true), 200);
}

TEST(UiHotKeyWays, TheKeyGoesThroughX11OrThePortalAndItsAbsenceIsToldOnce) {
    struct Case {
        bool X11, PortalBound;
        THotKeyWay Way;
    };
    const Case cases[] = {
        {true, false, THotKeyWay::X11Hook},
        {true, true, THotKeyWay::X11Hook}, // an X display keeps the hook
        {false, true, THotKeyWay::Portal},
        {false, false, THotKeyWay::Unavailable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THotKeyWays::For(c.X11, c.PortalBound), c.Way) << c.X11 << c.PortalBound;

    THotKeyWays ways;
    EXPECT_FALSE(ways.ShouldTell(THotKeyWay::Portal, true));
    EXPECT_FALSE(ways.ShouldTell(THotKeyWay::Unavailable, false)); // no desktop session
    EXPECT_TRUE(ways.ShouldTell(THotKeyWay::Unavailable, true));
    EXPECT_FALSE(ways.ShouldTell(THotKeyWay::Unavailable, true)); // once a run
}
