// The list selection rule run on the manager's own user list and registry,
// so that a click in any front end moves the highlight, the Selected and
// Checked flags and the current row in one place.
#pragma once

#include "comm/manager/TListSelection.h"

class TQVMan;

// The selection rule's flags kept where they live: the registry's Selected
// and Checked flags and the partner's row. Every front end's list uses it.
class TManUserFlags final : public IUserSelectionFlags {
public:
    explicit TManUserFlags(TQVMan& man) : Man(man) {}
    bool HasUser(const std::string& address) const override;
    void SetUserSelected(const std::string& address, bool selected) override;
    void SetUserChecked(const std::string& address, bool checked) override;
    void SetAddresseeListIndex(int row) override;

private:
    TQVMan& Man;
};

class TManListSelection {
public:
    explicit TManListSelection(TQVMan& man) : Man(man) {}
    // After a click or a key release in the list: the rows' Selected flags
    // and check boxes are what the user left there.
    void SyncListSelection();

private:
    TQVMan& Man;
};
