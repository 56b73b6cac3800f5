#pragma once
#include "net/ManagerState.h"

#include <cstdint>
#include <string>

// The rows of the user list as the selection rule sees them. A row is known
// by its address text, which is also the peer's key in the user registry.
class IUserListRows {
public:
    virtual ~IUserListRows() = default;
    virtual int RowCount() const = 0;
    virtual std::string RowAddress(int row) const = 0;
    virtual int RowImage(int row) const = 0;
    virtual void SetRowImage(int row, int image) = 0;
    virtual int SelectedRow() const = 0; // -1 when none
    // The row of the current addressee, kept by the list model so that it
    // follows its peer when rows are sorted or inserted.
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
    // A refused change: the selected row loses its focus mark and the current
    // row gets the focus mark and the drop-target highlight back.
    virtual void ShowRefusedSelection(int selectedRow, int currentRow) = 0;
};

// Where the addressee's row is kept beside the list.
class IAddresseeRow {
public:
    virtual ~IAddresseeRow() = default;
    virtual void SetAddresseeListIndex(int row) = 0;
};

// Makes the selected row of the user list the current addressee.
class TListSelection {
public:
    static constexpr int HighlightOffset = 12;

    static void SyncListSelection(IUserListRows& rows, IAddresseeRow& addressee,
                                  ManagerState managerState);

private:
    static void MoveHighlight(IUserListRows& rows, int from, int to);
};
