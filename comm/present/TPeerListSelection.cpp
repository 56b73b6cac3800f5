#include "comm/present/TPeerListSelection.h"

#include "comm/peers/TPeerRegistry.h"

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

void TPeerListSelection::SyncListSelection() {
    TModelListRows rows(Peers.UserList());
    TPeerAddresseeRow addressee(Peers);
    // The model is the one record of the current row; the rule reads and
    // moves it there.
    TListSelection::SyncListSelection(rows, addressee, Peers.Own().State());
}

void TPeerAddresseeRow::SetAddresseeListIndex(int row) {
    Peers.Addressee.PartnerRow = row;
}
