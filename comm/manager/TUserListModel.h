// The user list as the main window shows it: one row per peer that answered
// since the last refresh, kept sorted by caption. The model decides; the
// window (or the terminal) only mirrors what the observer reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TUserListRow {
    uint64_t Id = 0; // stable identity while the row exists (indices move on sort)
    std::string Caption;
    std::string Address; // the single sub-item, also the key into UserMap
    bool Checked = false;
    int Icon = -1;
    bool Selected = false;
    bool DropTarget = false;
};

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

    int Count() const { return static_cast<int>(Rows.size()); }
    const TUserListRow& Row(int index) const { return Rows.at(index); }
    const std::vector<TUserListRow>& AllRows() const { return Rows; }

    int AddRow(const std::string& caption, const std::string& address, int icon);
    void RemoveRow(int index);
    void Clear();
    // The last row whose address equals the text exactly, or -1.
    int FindByAddress(const std::string& address) const;
    int FindById(uint64_t id) const;
    // Returns the row's new index.
    int SetCaption(int index, const std::string& caption);
    void SetIcon(int index, int icon);
    void SetChecked(int index, bool checked);
    void SetSelected(int index, bool selected);
    void SetDropTarget(int index, bool on);

    // The row of the current addressee; -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int index);
    void ClearCurrentRow() { CurrentId = 0; }

    // Captions compare without regard to letter case (Latin and Cyrillic
    // in Windows-1251), the way the list control orders them.
    static bool CaptionLess(const std::string& a, const std::string& b);

private:
    int InsertPosition(const std::string& caption) const;
    void Changed(int from, int to);

    std::vector<TUserListRow> Rows;
    IUserListObserver* Observer = nullptr;
    uint64_t NextId = 1;
    uint64_t CurrentId = 0;
};
