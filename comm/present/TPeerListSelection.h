// The list selection rule run on the registry's own user list, so that a
// click in any front end moves the highlight, the current row and the
// addressee's row in one place.
#pragma once

#include "comm/peers/TUserListModel.h"
#include "comm/present/TListSelection.h"

class TPeerRegistry;

// The addressee's row kept where it lives, in the registry's addressee.
class TPeerAddresseeRow final : public IAddresseeRow {
public:
    explicit TPeerAddresseeRow(TPeerRegistry& peers) : Peers(peers) {}
    void SetAddresseeListIndex(int row) override;

private:
    TPeerRegistry& Peers;
};

// The rows of the list model as the selection rule sees them. A front end
// whose widget knows the selection itself overrides the last two.
class TModelListRows : public IUserListRows {
public:
    explicit TModelListRows(TUserListModel& list) : List(list) {}
    int RowCount() const override { return List.Count(); }
    std::string RowAddress(int row) const override { return List.Row(row).Address; }
    int RowImage(int row) const override { return List.Row(row).Icon; }
    void SetRowImage(int row, int image) override { List.SetIcon(row, image); }
    int CurrentRow() const override { return List.CurrentRow(); }
    void SetCurrentRow(int row) override { List.SetCurrentRow(row); }
    int SelectedRow() const override;
    void ShowRefusedSelection(int selectedRow, int currentRow) override;

protected:
    TUserListModel& List;
};

class TPeerListSelection {
public:
    explicit TPeerListSelection(TPeerRegistry& peers) : Peers(peers) {}
    // After a click or a key release in the list: the current row follows
    // the row the user selected.
    void SyncListSelection();

private:
    TPeerRegistry& Peers;
};
