#include "comm/TListSelection.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {
struct FakeRow {
    std::string Address;
    int Image = 0;
    bool Checked = false;
};

struct FakeRows : IUserListRows {
    std::vector<FakeRow> Rows;
    int Selected = -1;
    int Refused = 0;
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    std::string RowAddress(int row) const override { return Rows[row].Address; }
    int RowImage(int row) const override { return Rows[row].Image; }
    void SetRowImage(int row, int image) override { Rows[row].Image = image; }
    bool RowChecked(int row) const override { return Rows[row].Checked; }
    int SelectedRow() const override { return Selected; }
    void ShowRefusedSelection(int, int) override { ++Refused; }
};

// The setters use at(), which throws for an unknown address, so a sync that skips HasUser fails
// the test instead of quietly adding a user.
struct FakeUsers : IUserSelectionFlags {
    struct Flags {
        bool Selected = false;
        bool Checked = false;
    };
    std::map<std::string, Flags> Users;
    int AddresseeIndex = -1;
    bool HasUser(const std::string& a) const override { return Users.count(a) != 0; }
    void SetUserSelected(const std::string& a, bool s) override { Users.at(a).Selected = s; }
    void SetUserChecked(const std::string& a, bool c) override { Users.at(a).Checked = c; }
    void SetAddresseeListIndex(int row) override { AddresseeIndex = row; }
};

struct Fixture : ::testing::Test {
    FakeRows Rows;
    FakeUsers Users;
    TListSelection Selection;
    void SetUp() override {
        Rows.Rows = {{"10.0.0.1", 0}, {"10.0.0.2", 0}};
        Users.Users = {{"10.0.0.1", {}}, {"10.0.0.2", {}}};
        Rows.Selected = 0;
        Selection.SyncListSelection(Rows, Users, 255); // A becomes current
    }
};
} // namespace

using UiListSelection = Fixture;

// Highlighting adds 12 to a row's image and leaving the row takes it off again: row 0 goes 12 to 0
// while row 1 goes 0 to 12.
TEST_F(UiListSelection, SelectingAnotherRowMovesHighlightAndFlags) {
    ASSERT_EQ(Rows.Rows[0].Image, 12);
    Rows.Selected = 1;
    Selection.SyncListSelection(Rows, Users, 255);
    EXPECT_EQ(Rows.Rows[0].Image, 0);
    EXPECT_EQ(Rows.Rows[1].Image, 12);
    EXPECT_FALSE(Users.Users["10.0.0.1"].Selected);
    EXPECT_TRUE(Users.Users["10.0.0.2"].Selected);
    EXPECT_EQ(Selection.CurrentRow(Rows), 1);
    EXPECT_EQ(Users.AddresseeIndex, 1);
}

TEST_F(UiListSelection, RefusedWhileTalkingButCheckBoxesStillFollow) {
    Rows.Selected = 1;
    Rows.Rows[1].Checked = true;
    Selection.SyncListSelection(Rows, Users, 6);
    EXPECT_EQ(Rows.Refused, 1);
    EXPECT_EQ(Rows.Rows[0].Image, 12);
    EXPECT_EQ(Rows.Rows[1].Image, 0);
    EXPECT_EQ(Selection.CurrentRow(Rows), 0);
    EXPECT_TRUE(Users.Users["10.0.0.1"].Selected);
    // A refused change returns before the check boxes are read.
    EXPECT_FALSE(Users.Users["10.0.0.2"].Checked);

    // Ringing or busy do not hold the addressee.
    Selection.SyncListSelection(Rows, Users, 2);
    // The same pending selection succeeds on this second call, and the check mark set before the
    // refusal now reaches the user.
    EXPECT_EQ(Selection.CurrentRow(Rows), 1);
    EXPECT_TRUE(Users.Users["10.0.0.2"].Checked);
}

TEST_F(UiListSelection, CurrentRowFollowsItsPeerWhenRowsAreSortedOrGone) {
    // A new peer sorted in front shifts the rows; the highlight stays on A.
    Rows.Rows.insert(Rows.Rows.begin(), FakeRow{"10.0.0.9", 0});
    Users.Users["10.0.0.9"] = {};
    // A now sits at index 1, so this selects the same peer under a new index.
    Rows.Selected = 1;
    Selection.SyncListSelection(Rows, Users, 255);
    EXPECT_EQ(Rows.Rows[1].Image, 12);
    EXPECT_EQ(Rows.Rows[0].Image, 0);

    // A row whose peer left the registry changes no user but still highlights.
    Rows.Rows.push_back({"10.0.0.77", 2});
    Rows.Selected = 3;
    Selection.SyncListSelection(Rows, Users, 255);
    EXPECT_EQ(Rows.Rows[3].Image, 14);
    EXPECT_FALSE(Users.Users["10.0.0.1"].Selected);

    Selection.Clear();
    EXPECT_EQ(Selection.CurrentRow(Rows), -1);
}
