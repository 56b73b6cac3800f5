#pragma once
// The received messages of this run, oldest first, and the one shown.

#include "comm/messages/TMessageListItem.h"

#include <cstddef>
#include <vector>

namespace qv {

class TMessageList {
public:
    // The new message becomes the current one.
    void Append(TMessageListItem item);
    void Clear();

    bool Empty() const { return Items.empty(); }
    size_t Count() const { return Items.size(); }
    const std::vector<TMessageListItem>& All() const { return Items; }

    // Position of CurrentMessage; equal to Count() only while the list is
    // empty.
    size_t CurrentIndex() const { return Current; }
    const TMessageListItem* CurrentMessage() const;
    bool IsFirst() const { return Current == 0; }
    bool IsLast() const { return Current + 1 >= Items.size(); }

    void First() { Current = 0; }
    void Last() { Current = Items.empty() ? 0 : Items.size() - 1; }
    void Previous();
    void Next();
    // Removes the current message; the one that followed it (or the newest)
    // becomes current.
    void DeleteCurrent();

private:
    std::vector<TMessageListItem> Items;
    size_t Current = 0;
};

} // namespace qv
