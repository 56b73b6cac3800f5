// One row of the user list as the window shows it.
#pragma once

#include <cstdint>
#include <string>

struct TUserListRow {
    uint64_t Id = 0; // stable identity while the row exists (indices move on sort)
    std::string Caption;
    std::string Address; // the single sub-item, also the key into UserMap
    bool Checked = false;
    int Icon = -1;
    bool Selected = false;
    bool DropTarget = false;
    bool Quorvane = false; // a copy of ours: offers what only we speak
};
