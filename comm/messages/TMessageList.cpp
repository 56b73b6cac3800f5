/*
 * Keeps Current inside the list through every change, so CurrentMessage is null only when the list
 * is empty.
 */
#include "comm/messages/TMessageList.h"

namespace qv {

void TMessageList::Append(TMessageListItem item) {
    while (Items.size() >= Capacity) {
        Items.pop_front();
        ++DroppedCount;
    }
    Items.push_back(std::move(item));
    Current = Items.size() - 1;
}

void TMessageList::Clear() {
    Items.clear();
    Current = 0;
    DroppedCount = 0;
}

const TMessageListItem* TMessageList::CurrentMessage() const {
    return Current < Items.size() ? &Items[Current] : nullptr;
}

void TMessageList::Previous() {
    if (Current > 0 && !Items.empty())
        --Current;
}

void TMessageList::Next() {
    if (Current + 1 < Items.size())
        ++Current;
}

void TMessageList::DeleteCurrent() {
    if (Current >= Items.size())
        return;
    Items.erase(Items.begin() + long(Current));
    // Deleting index 2 of three messages leaves two, so Current falls back to 1; deleting index 0
    // leaves it at 0, now the former second.
    if (!Items.empty() && Current >= Items.size())
        Current = Items.size() - 1;
    if (Items.empty())
        Current = 0;
}

} // namespace qv
