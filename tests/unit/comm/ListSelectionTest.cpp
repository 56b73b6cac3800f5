#include "comm/present/TListSelection.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {
struct FakeRow {
    std::string Address;
    int Image = 0;
    bool Checked = false;
};

// Stands in for the list control. Images and the current mark are kept as written, and refusals
// are only counted: Selected stays where the test put it, so a second sync retries the same
// choice.
struct FakeRows : IUserListRows {
    std::vector<FakeRow> Rows;
    int Selected = -1;
    int Refused = 0;
    std::string Current; // by address, as the list model keeps it by row id
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    std::string RowAddress(int row) const override { return Rows[row].Address; }
    int RowImage(int row) const override { return Rows[row].Image; }
    void SetRowImage(int row, int image) override { Rows[row].Image = image; }
    int SelectedRow() const override { return Selected; }
    void ShowRefusedSelection(int, int) override { ++Refused; }
    int CurrentRow() const override {
        for (int row = 0; row < RowCount(); ++row)
            if (!Current.empty() && Rows[row].Address == Current)
                return row;
        // No row is current at first, and the same answer comes back when the current address is
        // no longer listed.
        return -1;
    }
    void SetCurrentRow(int row) override { Current = Rows[row].Address; }
};

struct FakeAddressee : IAddresseeRow {
    int AddresseeIndex = -1;
    void SetAddresseeListIndex(int row) override { AddresseeIndex = row; }
};

struct Fixture : ::testing::Test {
    FakeRows Rows;
    FakeAddressee Users;
    void SetUp() override {
        Rows.Rows = {{"10.0.0.1", 0}, {"10.0.0.2", 0}};
        Rows.Selected = 0;
        TListSelection::SyncListSelection(Rows, Users, ManagerState::Idle); // A becomes current
    }
};
} // namespace

using UiListSelection = Fixture;

TEST_F(UiListSelection, SelectingAnotherRowMovesHighlightAndFlags) {
    ASSERT_EQ(Rows.Rows[0].Image, 12);
    Rows.Selected = 1;
    TListSelection::SyncListSelection(Rows, Users, ManagerState::Idle);
    EXPECT_EQ(Rows.Rows[0].Image, 0);
    EXPECT_EQ(Rows.Rows[1].Image, 12);
    EXPECT_NE(Rows.Current, "10.0.0.1");
    EXPECT_EQ(Rows.Current, "10.0.0.2");
    EXPECT_EQ(Rows.CurrentRow(), 1);
    EXPECT_EQ(Users.AddresseeIndex, 1);
}

TEST_F(UiListSelection, RefusedWhileTalkingButNotWhileRinging) {
    Rows.Selected = 1;
    Rows.Rows[1].Checked = true;
    TListSelection::SyncListSelection(Rows, Users, ManagerState::Talking);
    EXPECT_EQ(Rows.Refused, 1);
    EXPECT_EQ(Rows.Rows[0].Image, 12);
    EXPECT_EQ(Rows.Rows[1].Image, 0);
    EXPECT_EQ(Rows.CurrentRow(), 0);
    EXPECT_EQ(Rows.Current, "10.0.0.1");

    // Ringing or busy do not hold the addressee.
    TListSelection::SyncListSelection(Rows, Users, ManagerState::Ringing);
    EXPECT_EQ(Rows.CurrentRow(), 1);
}

TEST_F(UiListSelection, HighlightFollowsItsPeerAndReachesUnknownRows) {
    // A new peer sorted in front shifts the rows; the highlight stays on A.
    Rows.Rows.insert(Rows.Rows.begin(), FakeRow{"10.0.0.9", 0});
    Rows.Selected = 1;
    // A now sits in row 1, which is also the selected row. Its image must stay 12; adding the
    // highlight a second time would give 24.
    TListSelection::SyncListSelection(Rows, Users, ManagerState::Idle);
    EXPECT_EQ(Rows.Rows[1].Image, 12);
    EXPECT_EQ(Rows.Rows[0].Image, 0);

    // A row whose peer left the registry still highlights.
    Rows.Rows.push_back({"10.0.0.77", 2});
    Rows.Selected = 3;
    TListSelection::SyncListSelection(Rows, Users, ManagerState::Idle);
    // The highlight is an offset of 12 on the row's own image, so 2 becomes 14 and taking 12 off
    // gives the old image back.
    EXPECT_EQ(Rows.Rows[3].Image, 14);
    EXPECT_NE(Rows.Current, "10.0.0.1");
}
