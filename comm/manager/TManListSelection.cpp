#include "comm/manager/TManListSelection.h"

#include "comm/manager/TQVMan.h"

int TModelListRows::SelectedRow() const {
    for (int i = 0; i < List.Count(); ++i)
        if (List.Row(i).Selected)
            return i;
    return -1;
}

void TModelListRows::ShowRefusedSelection(int selectedRow, int currentRow) {
    List.SetSelected(selectedRow, false);
    if (currentRow >= 0) {
        List.SetSelected(currentRow, true);
        List.SetDropTarget(currentRow, true);
    }
}

void TManListSelection::SyncListSelection() {
    TModelListRows rows(Man.UserList());
    TManAddresseeRow addressee(Man);
    // The model is the one record of the current row; the rule reads and
    // moves it there.
    TListSelection::SyncListSelection(rows, addressee, Man.State());
}

void TManAddresseeRow::SetAddresseeListIndex(int row) {
    Man.Addressee.PartnerRow = row;
}
