/*
 * Adapts the manager's user list and user registry to the two interfaces the selection rule works
 * through. One adapter reads and changes the list rows, the other writes the per-user flags and
 * the addressee's row. Both hold only references and are built afresh for each call, so nothing is
 * cached between clicks.
 */
#include "comm/TManListSelection.h"

#include "comm/TQVMan.h"

namespace {

class TRows final : public IUserListRows {
public:
    explicit TRows(TUserListModel& list) : List(list) {}
    int RowCount() const override { return List.Count(); }
    std::string RowAddress(int row) const override { return List.Row(row).Address; }
    int RowImage(int row) const override { return List.Row(row).Icon; }
    void SetRowImage(int row, int image) override { List.SetIcon(row, image); }
    bool RowChecked(int row) const override { return List.Row(row).Checked; }
    // The lowest selected row wins: with rows 2 and 5 selected the result is 2. An empty list or
    // no selection gives -1.
    int SelectedRow() const override {
        for (int i = 0; i < List.Count(); ++i)
            if (List.Row(i).Selected)
                return i;
        return -1;
    }
    int CurrentRow() const override { return List.CurrentRow(); }
    void SetCurrentRow(int row) override { List.SetCurrentRow(row); }
    // Moves the highlight back to the current row. A currentRow of -1 only clears the refused one.
    void ShowRefusedSelection(int selectedRow, int currentRow) override {
        List.SetSelected(selectedRow, false);
        if (currentRow >= 0) {
            List.SetSelected(currentRow, true);
            List.SetDropTarget(currentRow, true);
        }
    }

private:
    TUserListModel& List;
};

class TFlags final : public IUserSelectionFlags {
public:
    explicit TFlags(TQVMan& man) : Man(man) {}
    bool HasUser(const std::string& address) const override { return Man.Users.count(address); }
    // at() throws for an unknown address, so HasUser must have confirmed it first.
    void SetUserSelected(const std::string& address, bool selected) override {
        Man.Users.at(address).Selected = selected;
    }
    void SetUserChecked(const std::string& address, bool checked) override {
        Man.Users.at(address).Checked = checked;
    }
    void SetAddresseeListIndex(int row) override { Man.Addressee.PartnerRow = row; }

private:
    TQVMan& Man;
};

} // namespace

void TManListSelection::SyncListSelection() {
    TRows rows(Man.UserList);
    TFlags flags(Man);
    // The model is the one record of the current row; the rule reads and
    // moves it there.
    TListSelection::SyncListSelection(rows, flags, Man.ManagerState);
}
