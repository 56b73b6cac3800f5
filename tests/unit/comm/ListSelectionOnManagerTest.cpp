#include "ManFixture.h"

#include "comm/present/TPeerListSelection.h"

namespace {

class ListSelectionOnManager : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        Hello("10.0.0.1", "alice");
        Hello("10.0.0.2", "bob");
        Click(0); // alice becomes the current addressee
    }
    void Click(int row) {
        for (int i = 0; i < Man.UserList().Count(); ++i)
            Man.UserList().SetSelected(i, i == row);
        Selection.SyncListSelection();
    }
    TPeerListSelection Selection{Man.Peers()};
};

TEST_F(ListSelectionOnManager, SelectingMovesHighlightFlagAndCurrentRow) {
    EXPECT_EQ(Man.UserList().CurrentRow(), 0);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 12);
    Man.UserList().SetChecked(1, true);
    Click(1);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
    EXPECT_EQ(Man.UserList().Row(1).Icon, 12);
    EXPECT_FALSE(Man.UserList().IsCurrent("10.0.0.1"));
    EXPECT_TRUE(Man.UserList().IsCurrent("10.0.0.2"));
    EXPECT_TRUE(Man.UserList().IsChecked("10.0.0.2"));
    EXPECT_EQ(Man.UserList().CurrentRow(), 1);
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 1);
}

TEST_F(ListSelectionOnManager, WhileTalkingTheCurrentRowStays) {
    Man.SetState(ManagerState::Talking);
    Click(1);
    EXPECT_EQ(Man.UserList().CurrentRow(), 0);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 12);
    EXPECT_EQ(Man.UserList().Row(1).Icon, 0);
    EXPECT_TRUE(Man.UserList().Row(0).DropTarget);
    // The refusal also undoes the click: row 1 loses its selection and row 0 is marked as drop
    // target.
    EXPECT_FALSE(Man.UserList().Row(1).Selected);
}

TEST_F(ListSelectionOnManager, HighlightSurvivesARefreshTheManagerRestores) {
    Man.RefreshUserList();
    // The peers answer in reverse order, so the restored highlight cannot depend on who replies
    // first.
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.1", "alice"); // restored as current with its highlight
    Click(1);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
    EXPECT_EQ(Man.UserList().Row(1).Icon, 12);
    EXPECT_EQ(Man.UserList().CurrentRow(), 1);
}

} // namespace
