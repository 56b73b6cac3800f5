#include "comm/manager/TUserListModel.h"

#include <algorithm>

namespace {

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDF) // Cyrillic capitals
        return c + 0x20;
    // This capital lies outside the block above and its small form is 0x10 away, not 0x20.
    if (c == 0xA8) // Io
        return 0xB8;
    return c;
}

} // namespace

// Folded bytes compare by value, so Latin letters sort before Cyrillic ones, and a caption that is
// a prefix of another comes first.
bool TUserListModel::CaptionLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldCase(static_cast<unsigned char>(x)) < FoldCase(static_cast<unsigned char>(y));
    });
}

int TUserListModel::InsertPosition(const std::string& caption) const {
    auto it = std::upper_bound(
        Rows.begin(), Rows.end(), caption,
        [](const std::string& c, const TUserListRow& r) { return CaptionLess(c, r.Caption); });
    return static_cast<int>(it - Rows.begin());
}

int TUserListModel::AddRow(const std::string& caption, const std::string& address, int icon) {
    TUserListRow row;
    row.Id = NextId++;
    row.Caption = caption;
    row.Address = address;
    row.Icon = icon;
    int at = InsertPosition(caption);
    Rows.insert(Rows.begin() + at, row);
    if (Observer)
        Observer->OnRowInserted(at, Rows[at]);
    return at;
}

void TUserListModel::RemoveRow(int index) {
    if (index < 0 || index >= Count())
        return;
    TUserListRow row = Rows[index];
    if (row.Id == CurrentId)
        CurrentId = 0;
    Rows.erase(Rows.begin() + index);
    if (Observer)
        Observer->OnRowRemoved(index, row);
}

void TUserListModel::Clear() {
    Rows.clear();
    CurrentId = 0;
    if (Observer)
        Observer->OnCleared();
}

int TUserListModel::FindByAddress(const std::string& address) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (Rows[i].Address == address)
            return i;
    return -1;
}

int TUserListModel::FindById(uint64_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (Rows[i].Id == id)
            return i;
    return -1;
}

void TUserListModel::Changed(int from, int to) {
    if (Observer)
        Observer->OnRowChanged(from, to, Rows[to]);
}

int TUserListModel::SetCaption(int index, const std::string& caption) {
    if (index < 0 || index >= Count())
        return -1;
    TUserListRow row = Rows[index];
    row.Caption = caption;
    Rows.erase(Rows.begin() + index);
    int to = InsertPosition(caption);
    Rows.insert(Rows.begin() + to, row);
    Changed(index, to);
    return to;
}

void TUserListModel::SetIcon(int index, int icon) {
    if (index < 0 || index >= Count() || Rows[index].Icon == icon)
        return;
    Rows[index].Icon = icon;
    Changed(index, index);
}

void TUserListModel::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count() || Rows[index].Checked == checked)
        return;
    Rows[index].Checked = checked;
    Changed(index, index);
}

void TUserListModel::SetSelected(int index, bool selected) {
    if (index < 0 || index >= Count() || Rows[index].Selected == selected)
        return;
    Rows[index].Selected = selected;
    Changed(index, index);
}

void TUserListModel::SetDropTarget(int index, bool on) {
    if (index < 0 || index >= Count() || Rows[index].DropTarget == on)
        return;
    Rows[index].DropTarget = on;
    Changed(index, index);
}

int TUserListModel::CurrentRow() const {
    return CurrentId ? FindById(CurrentId) : -1;
}

void TUserListModel::SetCurrentRow(int index) {
    CurrentId = (index >= 0 && index < Count()) ? Rows[index].Id : 0;
}
