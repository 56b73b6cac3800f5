// The user list as the main window shows it: one row per peer that answered
// since the last refresh, kept sorted by caption. The model decides; the
// window (or the terminal) only mirrors what the observer reports.
#pragma once

#include "comm/peers/TUserListRow.h"
#include "comm/peers/TUserRowTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class IUserListObserver {
public:
    virtual ~IUserListObserver() = default;
    virtual void OnRowInserted(int index, const TUserListRow& row) = 0;
    virtual void OnRowRemoved(int index, const TUserListRow& row) = 0;
    // from and to differ when a new caption moved the row.
    virtual void OnRowChanged(int from, int to, const TUserListRow& row) = 0;
    virtual void OnCleared() = 0;
};

class TUserListModel {
public:
    void SetObserver(IUserListObserver* observer) { Observer = observer; }

    int Count() const { return static_cast<int>(Rows.Size()); }
    // Throws std::out_of_range for an index that names no row.
    const TUserListRow& Row(int index) const;
    // Every row in the shown order.
    void ForEachRow(const std::function<void(const TUserListRow&)>& visit) const;
    // A copy of every row in the shown order.
    std::vector<TUserListRow> AllRows() const;
    // The addresses of the ticked rows in the shown order.
    std::vector<std::string> CheckedAddresses() const;

    int AddRow(const std::string& caption, const std::string& address, int icon,
               bool quorvane = false);
    void RemoveRow(int index);
    void Clear();
    // The last row whose address equals the text exactly, or -1.
    int FindByAddress(const std::string& address) const;
    int FindById(uint64_t id) const;
    // The row whose caption equals the text exactly, looked for from the
    // second row to the end and then the first; -1 when none.
    int FindCaption(const std::string& caption) const;
    // Returns the row's new index.
    int SetCaption(int index, const std::string& caption);
    void SetIcon(int index, int icon);
    void SetChecked(int index, bool checked);
    void SetSelected(int index, bool selected);
    void SetDropTarget(int index, bool on);
    void SetQuorvane(int index, bool on);

    // The row of the current addressee; -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int index);
    void ClearCurrentRow() { CurrentId = 0; }
    // Whether the row of this address is ticked, or is the current row.
    bool IsChecked(const std::string& address) const;
    bool IsCurrent(const std::string& address) const;

    // The list is the one record of a row's tick and of the current row. A
    // refresh empties it while the registry keeps its peers: Clear keeps
    // the marks of the rows it removes, and a peer that answers again takes
    // its marks back. The marks of peers that never answer are forgotten
    // when they are purged.
    struct TKeptMarks {
        bool Checked = false;
        bool Current = false;
    };
    TKeptMarks TakeKeptMarks(const std::string& address);
    void ForgetKeptMarks() { Kept.clear(); }

    // Captions compare without regard to letter case (Latin and Cyrillic
    // in Windows-1251), the way the list control orders them.
    static bool CaptionLess(const std::string& a, const std::string& b);

    TUserListModel();

private:
    using TNode = TUserRowTree::TNode;
    using TIndex = std::unordered_multimap<std::string, TNode*>;

    TNode* NodeAt(int index) const;
    int Insert(std::unique_ptr<TNode> node);
    std::unique_ptr<TNode> Take(TNode* node);
    static void Unindex(TIndex& index, const std::string& key, const TNode* node);
    void Changed(int from, int to);

    TUserRowTree Rows;
    TIndex ByAddress;
    TIndex ByCaption;
    std::unordered_map<uint64_t, TNode*> ById;
    uint64_t NextOrder = 1;
    IUserListObserver* Observer = nullptr;
    uint64_t NextId = 1;
    uint64_t CurrentId = 0;
    std::unordered_map<std::string, TKeptMarks> Kept;
};
