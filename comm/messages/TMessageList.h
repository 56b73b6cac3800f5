#pragma once
// The received messages of this run, oldest first, and the one shown. The
// list keeps the newest Capacity messages: a stranger's flood must not fill
// the memory, and the messages log on disk keeps them all anyway.

#include "comm/messages/TMessageListItem.h"

#include <cstddef>
#include <deque>

namespace qv {

class TMessageList {
public:
    static constexpr size_t DefaultCapacity = 5000;

    explicit TMessageList(size_t capacity = DefaultCapacity) : Capacity(capacity ? capacity : 1) {}

    // The new message becomes the current one; with the list full the
    // oldest goes first.
    void Append(TMessageListItem item);
    void Clear();

    bool Empty() const { return Items.empty(); }
    size_t Count() const { return Items.size(); }
    const std::deque<TMessageListItem>& All() const { return Items; }
    // Messages that went to make room since the list was last cleared.
    size_t Dropped() const { return DroppedCount; }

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
    std::deque<TMessageListItem> Items;
    size_t Current = 0;
    size_t Capacity;
    size_t DroppedCount = 0;
};

} // namespace qv
