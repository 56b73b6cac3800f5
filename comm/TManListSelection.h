// The list selection rule run on the manager's own user list and registry,
// so that a click in any front end moves the highlight, the Selected and
// Checked flags and the current row in one place.
#pragma once

#include "comm/TListSelection.h"

class TQVMan;

class TManListSelection {
public:
    explicit TManListSelection(TQVMan& man) : Man(man) {}
    // After a click or a key release in the list: the rows' Selected flags
    // and check boxes are what the user left there.
    void SyncListSelection();

private:
    TQVMan& Man;
};
