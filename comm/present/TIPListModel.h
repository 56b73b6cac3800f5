#pragma once
#include <string>
#include <vector>

// The extra target addresses of the options dialog's subnet page. The list
// holds at most 2 entries while the own subnet is used and 3 otherwise.
class TIPListModel {
public:
    static size_t Limit(bool useUserSubnet) { return useUserSubnet ? 2 : 3; }

    // Refills from the stored text 'a;b;' up to the limit.
    void Refill(const std::string& storedList, bool useUserSubnet);
    // Appends the entry box's text; false when the list is full or the text
    // is empty. The caller empties the box in either case.
    bool Add(const std::string& text, bool useUserSubnet);
    void Remove(int selected);
    // The first entry cannot be edited while the own subnet is used.
    bool Edit(int selected, const std::string& text, bool useUserSubnet);
    // Turning the own subnet on drops the third entry.
    void UserSubnetTurnedOn();
    // Each entry followed by ";".
    std::string Serialize() const;

    const std::vector<std::string>& Entries() const { return Items; }

private:
    bool Valid(int index) const { return index >= 0 && static_cast<size_t>(index) < Items.size(); }
    std::vector<std::string> Items;
};
