#include "comm/manager/TListSelection.h"

#include "net/ManagerState.h"

void TListSelection::MoveHighlight(IUserListRows& rows, int from, int to) {
    // A row keeps a highlighted picture only once: a presence update may have
    // reset it to the plain picture already.
    if (from >= 0 && rows.RowImage(from) >= HighlightOffset)
        rows.SetRowImage(from, rows.RowImage(from) - HighlightOffset);
    if (rows.RowImage(to) >= 0 && rows.RowImage(to) < HighlightOffset)
        rows.SetRowImage(to, rows.RowImage(to) + HighlightOffset);
}

void TListSelection::SyncListSelection(IUserListRows& rows, IUserSelectionFlags& users,
                                       uint8_t managerState) {
    const int selected = rows.SelectedRow();
    const int current = rows.CurrentRow();
    if (selected >= 0 && selected != current) {
        if (managerState == ManagerState::Talking) {
            // The partner of a running call stays the addressee.
            rows.ShowRefusedSelection(selected, current);
            return;
        }
        MoveHighlight(rows, current, selected);
        users.SetAddresseeListIndex(selected);
    }
    if (selected >= 0) {
        if (current >= 0 && users.HasUser(rows.RowAddress(current)))
            users.SetUserSelected(rows.RowAddress(current), false);
        const std::string address = rows.RowAddress(selected);
        if (users.HasUser(address))
            users.SetUserSelected(address, true);
        rows.SetCurrentRow(selected);
    }
    for (int row = 0; row < rows.RowCount(); ++row) {
        const std::string address = rows.RowAddress(row);
        if (users.HasUser(address))
            users.SetUserChecked(address, rows.RowChecked(row));
    }
}
