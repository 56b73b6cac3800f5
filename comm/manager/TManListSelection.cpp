#include "comm/manager/TManListSelection.h"

#include "comm/manager/TQVMan.h"

namespace {

class TRows final : public IUserListRows {
public:
    explicit TRows(TUserListModel& list) : List(list) {}
    int RowCount() const override { return List.Count(); }
    std::string RowAddress(int row) const override { return List.Row(row).Address; }
    int RowImage(int row) const override { return List.Row(row).Icon; }
    void SetRowImage(int row, int image) override { List.SetIcon(row, image); }
    bool RowChecked(int row) const override { return List.Row(row).Checked; }
    int SelectedRow() const override {
        for (int i = 0; i < List.Count(); ++i)
            if (List.Row(i).Selected)
                return i;
        return -1;
    }
    int CurrentRow() const override { return List.CurrentRow(); }
    void SetCurrentRow(int row) override { List.SetCurrentRow(row); }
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

} // namespace

void TManListSelection::SyncListSelection() {
    TRows rows(Man.UserList);
    TManUserFlags flags(Man);
    // The model is the one record of the current row; the rule reads and
    // moves it there.
    TListSelection::SyncListSelection(rows, flags, Man.ManagerState);
}

bool TManUserFlags::HasUser(const std::string& address) const {
    return Man.Users.count(address) != 0;
}

void TManUserFlags::SetUserSelected(const std::string& address, bool selected) {
    Man.Users.at(address).Selected = selected;
}

void TManUserFlags::SetUserChecked(const std::string& address, bool checked) {
    Man.Users.at(address).Checked = checked;
}

void TManUserFlags::SetAddresseeListIndex(int row) {
    Man.Addressee.PartnerRow = row;
}
