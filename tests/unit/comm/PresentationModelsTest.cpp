#include "comm/manager/TMeterLevels.h"
#include "comm/manager/TQVMan.h"
#include "comm/peers/Md5Hex.h"
#include "comm/peers/PeerIcons.h"
#include "comm/peers/TQVAddressee.h"
#include "comm/peers/TUserListModel.h"
#include "comm/present/TStatusBarModel.h"
#include "comm/voice/TVoiceLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// States are plain numbers cast to the enum, so the table also covers values without an icon,
// which must give -1. The two highest differ: 255 has icon 0, 254 has none.
TEST(PeerIcons, StateTable) {
    struct Case {
        int state;
        int icon;
    } cases[] = {{2, 0}, {3, 0},  {4, 0},  {5, 0}, {6, 0},  {10, 0}, {255, 0}, {7, 1},
                 {9, 2}, {11, 3}, {12, 4}, {8, 5}, {0, -1}, {1, -1}, {13, -1}, {254, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PeerIcons::IconForPeerState(static_cast<ManagerState>(c.state)), c.icon)
            << "state " << c.state;
}

std::vector<std::string> Captions(const TUserListModel& m) {
    std::vector<std::string> out;
    for (const auto& r : m.AllRows())
        out.push_back(r.Caption);
    return out;
}

TEST(UserListModel, RowsStaySortedByCaptionIgnoringCase) {
    TUserListModel m;
    m.AddRow("bob", "10.0.0.2", 0);
    m.AddRow("Alice", "10.0.0.3", 0);
    m.AddRow("\xC1\xEE\xF0\xE8\xF1", "10.0.0.4", 0); // Cyrillic capital after Latin
    m.AddRow("carol", "10.0.0.5", 0);
    m.AddRow("\xE0\xED\xFF", "10.0.0.6", 0); // lowercase Cyrillic a sorts before capital B
    // In byte order 0xC1 comes before 0xE0, so a plain comparison of bytes would swap the last two
    // rows.
    EXPECT_EQ(Captions(m), (std::vector<std::string>{"Alice", "bob", "carol", "\xE0\xED\xFF",
                                                     "\xC1\xEE\xF0\xE8\xF1"}));
    // SetCaption moves the row and returns its new place. With bob renamed, the Latin rows are
    // Alice, carol, zed, hence 2.
    int at = m.SetCaption(m.FindByAddress("10.0.0.2"), "zed"); // Latin before Cyrillic
    EXPECT_EQ(at, 2);
    EXPECT_EQ(m.Row(2).Address, "10.0.0.2");
}

TEST(UserListModel, FindByAddressIsExactAndTakesTheLastRow) {
    TUserListModel m;
    m.AddRow("a", "10.0.0.1", 0);
    m.AddRow("b", "10.0.0.12", 0);
    m.AddRow("c", "10.0.0.1", 2);
    // The address stands in rows 0 and 2, and the higher row wins. Row 1 only begins with the same
    // text and must not match.
    EXPECT_EQ(m.FindByAddress("10.0.0.1"), 2);
    EXPECT_EQ(m.FindByAddress("10.0.0.12"), 1);
    EXPECT_EQ(m.FindByAddress("10.0.0.13"), -1);
}

TEST(UserListModel, CurrentRowFollowsItsRowAndDiesWithIt) {
    TUserListModel m;
    m.AddRow("m", "10.0.0.1", 12);
    m.SetCurrentRow(0);
    m.AddRow("a", "10.0.0.2", 0); // sorts in front of the current row
    EXPECT_EQ(m.CurrentRow(), 1);
    // This takes away "a", so the current row slides back to 0. The next removal hits the current
    // row itself and leaves -1.
    m.RemoveRow(0);
    EXPECT_EQ(m.CurrentRow(), 0);
    m.RemoveRow(0);
    EXPECT_EQ(m.CurrentRow(), -1);
    // Same caption and address as before, but a new row: it must not inherit the selection.
    m.AddRow("m", "10.0.0.1", 0);
    EXPECT_EQ(m.CurrentRow(), -1);
}

// Turns each callback into a short text of sign, positions and caption, with the icon added for a
// change. "~01c0" reads as moved from 0 to 1, caption c, icon 0. Positions have no separator, so
// this stays readable only for single digits.
struct RecordingObserver : IUserListObserver {
    std::vector<std::string> Events;
    void OnRowInserted(int i, const TUserListRow& r) override {
        Events.push_back("+" + std::to_string(i) + r.Caption);
    }
    void OnRowRemoved(int i, const TUserListRow& r) override {
        Events.push_back("-" + std::to_string(i) + r.Caption);
    }
    void OnRowChanged(int f, int t, const TUserListRow& r) override {
        Events.push_back("~" + std::to_string(f) + std::to_string(t) + r.Caption +
                         std::to_string(r.Icon));
    }
    void OnCleared() override { Events.push_back("clear"); }
};

TEST(UserListModel, ObserverSeesEveryVisibleChangeOnce) {
    TUserListModel m;
    RecordingObserver o;
    m.SetObserver(&o);
    m.AddRow("b", "1", 0);
    m.AddRow("a", "2", 0);
    m.SetIcon(1, 2);
    m.SetIcon(1, 2); // no change, no event
    m.SetCaption(0, "c");
    // The rename moved the former "a" behind "b", so row 0 is now "b". Clear then reports once for
    // the whole list and sends no removal for the "c" still in it.
    m.RemoveRow(0);
    m.Clear();
    EXPECT_EQ(o.Events, (std::vector<std::string>{"+0b", "+0a", "~11b2", "~01c0", "-0b", "clear"}));
}

// Silence lies in the middle and distance counts both ways: 255 gives 70 and 0 gives 69. The scale
// is not linear: 9 steps above 127 already give 33, and 99 steps give 66.
TEST(LevelMeter, BarHeights) {
    struct Case {
        int level;
        int height;
    } cases[] = {{126, 0}, {127, 0}, {125, 0}, {255, 70}, {0, 69}, {136, 33}, {226, 66}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelMeter::BarHeight(static_cast<uint8_t>(c.level)), c.height)
            << "level " << c.level;
}

TEST(LevelMeter, LinesGrowUpwardFromBlueToRed) {
    TMeterPicture empty = LevelMeter::Draw(127);
    ASSERT_EQ(empty.Lines.size(), 1u);
    EXPECT_EQ(empty.Lines[0].Y, 70); // just below the background: looks empty
    TMeterPicture full = LevelMeter::Draw(255);
    // Height 0 still draws one line, so height 70 draws 71, from Y 70 up to Y 0.
    ASSERT_EQ(full.Lines.size(), 71u);
    EXPECT_EQ(full.Lines.front().Y, 70);
    EXPECT_EQ(full.Lines.back().Y, 0);
    const TMeterLine& top = full.Lines.back();
    EXPECT_EQ(top.R, 255); // 70*256/70 capped
    EXPECT_EQ(top.G, 90);
    EXPECT_EQ(top.B, 0);
    const TMeterLine& mid = full.Lines[35];
    EXPECT_EQ(mid.R, 128);
    EXPECT_EQ(mid.G, 55);
    EXPECT_EQ(mid.B, 127);
    // Level 0 has height 69, so its topmost line is at 70 - 69 = 1.
    EXPECT_EQ(LevelMeter::Draw(0).Lines.back().Y, 1);
}

// The threshold mark is a black line at the threshold's height with a white one just below, added
// after the lines of the bar. Thresholds 0 and 1 both give height 0, while 3 already gives 70 - 54
// = 16.
TEST(LevelMeter, ThresholdLines) {
    struct Case {
        int threshold;
        int blackY;
    } cases[] = {{0, 70}, {1, 70}, {3, 54}, {128, 0}};
    for (const auto& c : cases) {
        TMeterPicture p = LevelMeter::DrawWithThreshold(127, static_cast<uint8_t>(c.threshold));
        // Must stop the test here, because size() - 2 would wrap around on a shorter vector.
        ASSERT_GE(p.Lines.size(), 2u);
        const TMeterLine& black = p.Lines[p.Lines.size() - 2];
        const TMeterLine& white = p.Lines.back();
        EXPECT_EQ(black.Y, c.blackY) << c.threshold;
        EXPECT_EQ(black.R + black.G + black.B, 0);
        EXPECT_EQ(white.Y, c.blackY + 1) << c.threshold;
        // The bitwise and is 255 only if all three channels are 255, just as the sum above is 0
        // only if all are 0.
        EXPECT_EQ(white.R & white.G & white.B, 255);
    }
}

// The given level comes back only where the state uses that direction; otherwise the answer is
// 127, which draws an empty bar. State 7 has output only, state 8 input only.
TEST(LevelMeter, LevelsShownPerState) {
    struct Case {
        int state, in, out;
    } cases[] = {{6, 10, 20},  {7, 127, 20},    {8, 10, 127},  {11, 10, 20},
                 {12, 10, 20}, {255, 127, 127}, {2, 127, 127}, {9, 127, 127}};
    for (const auto& c : cases) {
        EXPECT_EQ(LevelMeter::InputLevelFor(static_cast<ManagerState>(c.state), 10), c.in)
            << c.state;
        EXPECT_EQ(LevelMeter::OutputLevelFor(static_cast<ManagerState>(c.state), 20), c.out)
            << c.state;
    }
}

struct StatusRecorder : IStatusBarView {
    std::vector<std::string> Shown;
    void ShowStatusText(const std::string& t) override { Shown.push_back(t); }
};

TEST(StatusBar, TemporaryTextGivesWayAfterFifteenTicks) {
    TStatusBarModel s;
    StatusRecorder v;
    s.SetView(&v);
    s.ChangeStatusBarText(false, "Talk with bob");
    s.ChangeStatusBarText(true, "receive message");
    s.ChangeStatusBarText(true, "Busy"); // does not become the permanent text
    for (int i = 0; i < 14; ++i)
        s.Tick();
    EXPECT_EQ(s.Shown(), "Busy");
    s.Tick();
    // What returns is the last permanent text, not the temporary one shown before "Busy".
    EXPECT_EQ(s.Shown(), "Talk with bob");
    EXPECT_EQ(s.StatusHoldTicks(), 0);
    size_t shownBefore = v.Shown.size();
    s.Tick(); // idle ticks repaint nothing
    EXPECT_EQ(v.Shown.size(), shownBefore);
}

// A permanent text shows at once even during a hold, and the end of the hold must not bring back
// anything older. The model runs without a view here.
TEST(StatusBar, PermanentTextDuringHoldComesBackAtItsEnd) {
    TStatusBarModel s;
    s.ChangeStatusBarText(true, "Sound card is not find");
    s.ChangeStatusBarText(false, "Call");
    EXPECT_EQ(s.Shown(), "Call");
    for (int i = 0; i < 15; ++i)
        s.Tick();
    EXPECT_EQ(s.Shown(), "Call");
}

TEST(Addressee, MemberSlots) {
    TQVMan man;
    TVoiceLink a(man.Peers());
    for (int i = 0; i < 5; ++i) {
        int slot = a.FindFreeSlot();
        ASSERT_EQ(slot, i);
        a.TakeSlot(slot, "10.0.0." + std::to_string(i + 1));
    }
    EXPECT_EQ(a.FindFreeSlot(), -1); // slots 5..9 are never handed out
    EXPECT_EQ(a.MemberCount, 5);
    int slot = -1;
    EXPECT_TRUE(a.FindSlot("10.0.0.3", slot));
    EXPECT_EQ(slot, 2);
    EXPECT_FALSE(a.FindSlot("10.0.0.30", slot));
    EXPECT_EQ(slot, 0);
    a.ReleaseSlot(2);
    a.ReleaseSlot(2);
    EXPECT_EQ(a.MemberCount, 4);
    EXPECT_EQ(a.FindFreeSlot(), 2);
    a.TakeSlot(2, "123.123.123.123.12345"); // kept to 19 characters
    EXPECT_EQ(a.MemberSlots[2], "123.123.123.123.123");
    a.ClearSlots();
    EXPECT_EQ(a.MemberCount, 0);
    EXPECT_EQ(a.FindFreeSlot(), 0);
}

TEST(Addressee, ResetKeepsOnlyTheConferenceDigest) {
    // The chosen row and the partner's name are the list's addressee, the
    // rest the voice link.
    TQV_ADDRESSEE p;
    TQVMan man;
    TVoiceLink a(man.Peers());
    p.PartnerRow = 3;
    a.PartnerAddress = "10.0.0.2";
    p.PartnerName = "bob";
    a.SpeakerQuality = 9;
    a.ConferenceDigest = "abc";
    a.TakeSlot(0, "10.0.0.9");
    p.Reset();
    a.Reset();
    EXPECT_EQ(p.PartnerRow, -1);
    EXPECT_TRUE(a.PartnerAddress.empty());
    EXPECT_TRUE(p.PartnerName.empty());
    EXPECT_EQ(a.SpeakerQuality, 1);
    EXPECT_EQ(a.ConferenceSlotByte, 255);
    EXPECT_EQ(a.MemberCount, 0);
    EXPECT_EQ(a.ConferenceDigest, "abc");
}

TEST(Md5Hex, KnownDigests) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The length is given because the text starts with a zero byte, where a string built from the
    // bare literal would end.
    EXPECT_EQ(Md5Hex(std::string("\0\x01", 2)).size(), 32u);
}

} // namespace

// The tree-backed list against the plain rule it must keep: a sorted array
// where a new or renamed row goes after every row of an equal caption.
TEST(UserListModel, MatchesASortedArrayThroughRandomChanges) {
    struct Ref {
        std::string Caption, Address;
        uint64_t Id;
    };
    std::vector<Ref> ref;
    TUserListModel m;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::minstd_rand random(7);
    // Few names, some differing only in case, make equal captions frequent, which is what puts the
    // rule for ties to the test.
    auto caption = [&] {
        static const char* names[] = {"anna", "Anna", "bob", "Carol", "dave", "\xC0\xED\xED\xE0"};
        return std::string(names[random() % 6]) + (random() % 3 ? "" : "x");
    };
    // upper_bound lands behind all equal captions, provided ref itself stays sorted by the same
    // CaptionLess.
    auto place = [&](const std::string& c) {
        return std::upper_bound(ref.begin(), ref.end(), c,
                                [](const std::string& a, const Ref& r) {
                                    return TUserListModel::CaptionLess(a, r.Caption);
                                }) -
               ref.begin();
    };
    for (int step = 0; step < 3000; ++step) {
        // Half of the steps add, a fifth remove, a fifth rename, and about one in 200 clears. An
        // empty list always adds, so the remainders by ref.size() below never divide by zero.
        const int op = static_cast<int>(random() % 10);
        if (op < 5 || ref.empty()) {
            std::string c = caption(), a = "10.0.0." + std::to_string(random() % 300);
            int at = m.AddRow(c, a, 0);
            auto expected = place(c);
            ASSERT_EQ(at, expected);
            // The id comes from the model and tells apart rows that share both caption and
            // address.
            ref.insert(ref.begin() + expected, {c, a, m.Row(at).Id});
        } else if (op < 7) {
            int i = static_cast<int>(random() % ref.size());
            m.RemoveRow(i);
            ref.erase(ref.begin() + i);
        } else if (op < 9) {
            int i = static_cast<int>(random() % ref.size());
            std::string c = caption();
            Ref moved = ref[static_cast<size_t>(i)];
            // Taken out before the search, because the row's old entry would otherwise count and
            // could shift the expected place by one.
            ref.erase(ref.begin() + i);
            moved.Caption = c;
            auto expected = place(c);
            ASSERT_EQ(m.SetCaption(i, c), expected);
            ref.insert(ref.begin() + expected, moved);
        } else if (random() % 20 == 0) {
            m.Clear();
            ref.clear();
        }
        ASSERT_EQ(m.Count(), static_cast<int>(ref.size()));
        // The full comparison runs on every 50th step, and on every step while the list is short,
        // where the edge cases lie.
        if (step % 50 == 0 || ref.size() < 5) {
            for (size_t i = 0; i < ref.size(); ++i) {
                ASSERT_EQ(m.Row(static_cast<int>(i)).Id, ref[i].Id);
                ASSERT_EQ(m.FindById(ref[i].Id), static_cast<int>(i));
            }
            const std::string probe = "10.0.0." + std::to_string(random() % 300);
            int last = -1;
            for (size_t i = 0; i < ref.size(); ++i)
                if (ref[i].Address == probe)
                    last = static_cast<int>(i);
            ASSERT_EQ(m.FindByAddress(probe), last);
            const std::string name = caption();
            int first = -1;
            // FindCaption is expected to look at row 0 last: with three rows the order is 1, 2, 0.
            // On an empty list the loop does not run, so there is no remainder by zero. Unlike the
            // sorting, the match here is exact in case.
            for (size_t k = 1; k <= ref.size() && first < 0; ++k)
                if (ref[k % ref.size()].Caption == name)
                    first = static_cast<int>(k % ref.size());
            ASSERT_EQ(m.FindCaption(name), first);
        }
    }
    EXPECT_THROW(m.Row(m.Count()), std::out_of_range);
}
