/*
 * Keeps the addresses in order; the subnet flag is not stored here, so the caller passes its
 * present value with each call that depends on it.
 */
#include "comm/present/TIPListModel.h"

void TIPListModel::Refill(const std::string& storedList, bool useUserSubnet) {
    Items.clear();
    size_t start = 0;
    // Counts kept entries, not pieces: "a;;b;" with a limit of 2 still gives both a and b.
    while (start < storedList.size() && Items.size() < Limit(useUserSubnet)) {
        size_t end = storedList.find(';', start);
        // A last piece without ";" is taken too.
        if (end == std::string::npos)
            end = storedList.size();
        // An empty piece ('a;;b;') names no address and would become a target.
        if (end > start)
            Items.push_back(storedList.substr(start, end - start));
        start = end + 1;
    }
}

bool TIPListModel::Add(const std::string& text, bool useUserSubnet) {
    if (Items.size() >= Limit(useUserSubnet) || text.empty())
        return false;
    Items.push_back(text);
    return true;
}

// An index outside the list, such as -1, changes nothing.
void TIPListModel::Remove(int selected) {
    if (Valid(selected))
        Items.erase(Items.begin() + selected);
}

bool TIPListModel::Edit(int selected, const std::string& text, bool useUserSubnet) {
    if (!Valid(selected) || (useUserSubnet && selected == 0))
        return false;
    Items[selected] = text;
    return true;
}

void TIPListModel::UserSubnetTurnedOn() {
    if (Items.size() == 3)
        Items.pop_back();
}

// Refill reads this form back.
std::string TIPListModel::Serialize() const {
    std::string text;
    for (const auto& item : Items)
        text += item + ";";
    return text;
}
