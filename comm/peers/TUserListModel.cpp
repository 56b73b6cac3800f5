#include "comm/peers/TUserListModel.h"

#include <algorithm>
#include <stdexcept>

namespace {

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDF) // Cyrillic capitals
        return c + 0x20;
    if (c == 0xA8) // Io
        return 0xB8;
    return c;
}

} // namespace

bool TUserListModel::CaptionLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldCase(static_cast<unsigned char>(x)) < FoldCase(static_cast<unsigned char>(y));
    });
}

TUserListModel::TUserListModel()
    : Rows([](const TNode& a, const TNode& b) {
          if (CaptionLess(a.Row.Caption, b.Row.Caption))
              return true;
          // Equal captions keep the order they came in, a new one last.
          return !CaptionLess(b.Row.Caption, a.Row.Caption) && a.Order < b.Order;
      }) {}

TUserListModel::TNode* TUserListModel::NodeAt(int index) const {
    return index < 0 ? nullptr : Rows.At(static_cast<size_t>(index));
}

const TUserListRow& TUserListModel::Row(int index) const {
    TNode* node = NodeAt(index);
    if (!node)
        throw std::out_of_range("user list row " + std::to_string(index));
    return node->Row;
}

void TUserListModel::ForEachRow(const std::function<void(const TUserListRow&)>& visit) const {
    Rows.ForEach([&](const TNode& node) { visit(node.Row); });
}

std::vector<TUserListRow> TUserListModel::AllRows() const {
    std::vector<TUserListRow> rows;
    rows.reserve(Rows.Size());
    ForEachRow([&](const TUserListRow& row) { rows.push_back(row); });
    return rows;
}

int TUserListModel::Insert(std::unique_ptr<TNode> owned) {
    owned->Order = NextOrder++;
    int at = 0;
    TNode* node = Rows.Insert(std::move(owned), at);
    ByAddress.emplace(node->Row.Address, node);
    ByCaption.emplace(node->Row.Caption, node);
    ById.emplace(node->Row.Id, node);
    return at;
}

void TUserListModel::Unindex(TIndex& index, const std::string& key, const TNode* node) {
    auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == node) {
            index.erase(it);
            return;
        }
}

std::unique_ptr<TUserListModel::TNode> TUserListModel::Take(TNode* node) {
    Unindex(ByAddress, node->Row.Address, node);
    Unindex(ByCaption, node->Row.Caption, node);
    ById.erase(node->Row.Id);
    return Rows.Remove(node);
}

std::vector<std::string> TUserListModel::CheckedAddresses() const {
    std::vector<std::string> out;
    ForEachRow([&out](const TUserListRow& row) {
        if (row.Checked)
            out.push_back(row.Address);
    });
    return out;
}

int TUserListModel::AddRow(const std::string& caption, const std::string& address, int icon,
                           bool quorvane) {
    auto node = std::make_unique<TNode>();
    node->Row.Id = NextId++;
    node->Row.Caption = caption;
    node->Row.Address = address;
    node->Row.Icon = icon;
    node->Row.Quorvane = quorvane;
    TNode* added = node.get();
    int at = Insert(std::move(node));
    if (Observer)
        Observer->OnRowInserted(at, added->Row);
    return at;
}

void TUserListModel::RemoveRow(int index) {
    TNode* node = NodeAt(index);
    if (!node)
        return;
    if (node->Row.Id == CurrentId)
        CurrentId = 0;
    std::unique_ptr<TNode> gone = Take(node);
    if (Observer)
        Observer->OnRowRemoved(index, gone->Row);
}

void TUserListModel::Clear() {
    ForEachRow([this](const TUserListRow& row) {
        const TKeptMarks marks{row.Checked, row.Id == CurrentId};
        if (marks.Checked || marks.Current)
            Kept[row.Address] = marks;
        else
            Kept.erase(row.Address);
    });
    Rows.Clear();
    ByAddress.clear();
    ByCaption.clear();
    ById.clear();
    CurrentId = 0;
    if (Observer)
        Observer->OnCleared();
}

int TUserListModel::FindByAddress(const std::string& address) const {
    // Normally one row per address; with more, the last in the shown order.
    int found = -1;
    auto [first, last] = ByAddress.equal_range(address);
    for (auto it = first; it != last; ++it)
        found = std::max(found, static_cast<int>(Rows.IndexOf(it->second)));
    return found;
}

int TUserListModel::FindById(uint64_t id) const {
    auto it = ById.find(id);
    return it == ById.end() ? -1 : static_cast<int>(Rows.IndexOf(it->second));
}

int TUserListModel::FindCaption(const std::string& caption) const {
    // The lowest index from 1 on, else row 0.
    int best = -1;
    auto [first, last] = ByCaption.equal_range(caption);
    for (auto it = first; it != last; ++it) {
        int at = static_cast<int>(Rows.IndexOf(it->second));
        if (at == 0 && best < 0)
            best = 0;
        else if (at > 0 && (best <= 0 || at < best))
            best = at;
    }
    return best;
}

void TUserListModel::Changed(int from, int to) {
    if (Observer)
        Observer->OnRowChanged(from, to, NodeAt(to)->Row);
}

int TUserListModel::SetCaption(int index, const std::string& caption) {
    TNode* node = NodeAt(index);
    if (!node)
        return -1;
    std::unique_ptr<TNode> moved = Take(node);
    moved->Row.Caption = caption;
    int to = Insert(std::move(moved));
    Changed(index, to);
    return to;
}

void TUserListModel::SetIcon(int index, int icon) {
    TNode* node = NodeAt(index);
    if (!node || node->Row.Icon == icon)
        return;
    node->Row.Icon = icon;
    Changed(index, index);
}

void TUserListModel::SetQuorvane(int index, bool on) {
    TNode* node = NodeAt(index);
    if (!node || node->Row.Quorvane == on)
        return;
    node->Row.Quorvane = on;
    Changed(index, index);
}

void TUserListModel::SetChecked(int index, bool checked) {
    TNode* node = NodeAt(index);
    if (!node || node->Row.Checked == checked)
        return;
    node->Row.Checked = checked;
    Changed(index, index);
}

void TUserListModel::SetSelected(int index, bool selected) {
    TNode* node = NodeAt(index);
    if (!node || node->Row.Selected == selected)
        return;
    node->Row.Selected = selected;
    Changed(index, index);
}

void TUserListModel::SetDropTarget(int index, bool on) {
    TNode* node = NodeAt(index);
    if (!node || node->Row.DropTarget == on)
        return;
    node->Row.DropTarget = on;
    Changed(index, index);
}

int TUserListModel::CurrentRow() const {
    return CurrentId ? FindById(CurrentId) : -1;
}

void TUserListModel::SetCurrentRow(int index) {
    TNode* node = NodeAt(index);
    CurrentId = node ? node->Row.Id : 0;
}

bool TUserListModel::IsChecked(const std::string& address) const {
    const int row = FindByAddress(address);
    return row >= 0 && Row(row).Checked;
}

bool TUserListModel::IsCurrent(const std::string& address) const {
    const int row = FindByAddress(address);
    return row >= 0 && row == CurrentRow();
}

TUserListModel::TKeptMarks TUserListModel::TakeKeptMarks(const std::string& address) {
    auto it = Kept.find(address);
    if (it == Kept.end())
        return {};
    const TKeptMarks marks = it->second;
    Kept.erase(it);
    return marks;
}
