#include "comm/present/TListSelection.h"

#include "net/ManagerState.h"

void TListSelection::MoveHighlight(IUserListRows& rows, int from, int to) {
    // A row keeps a highlighted picture only once: a presence update may have
    // reset it to the plain picture already.
    if (from >= 0 && rows.RowImage(from) >= HighlightOffset)
        rows.SetRowImage(from, rows.RowImage(from) - HighlightOffset);
    if (rows.RowImage(to) >= 0 && rows.RowImage(to) < HighlightOffset)
        rows.SetRowImage(to, rows.RowImage(to) + HighlightOffset);
}

void TListSelection::SyncListSelection(IUserListRows& rows, IAddresseeRow& addressee,
                                       ManagerState managerState) {
    const int selected = rows.SelectedRow();
    const int current = rows.CurrentRow();
    if (selected >= 0 && selected != current) {
        if (managerState == ManagerState::Talking) {
            // The partner of a running call stays the addressee.
            rows.ShowRefusedSelection(selected, current);
            return;
        }
        MoveHighlight(rows, current, selected);
        addressee.SetAddresseeListIndex(selected);
    }
    // The rows hold the ticks and the current row; nothing else keeps a
    // copy to bring in step.
    if (selected >= 0)
        rows.SetCurrentRow(selected);
}
