// The stored IP list comes from a settings file anyone can edit: whatever
// it holds, the list keeps to its limit and never yields an entry that is
// empty or carries a separator.
#include "comm/present/TIPListModel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool useUserSubnet = data[0] & 1;
    const std::string stored(reinterpret_cast<const char*>(data + 1), size - 1);
    TIPListModel list;
    list.Refill(stored, useUserSubnet);
    if (list.Entries().size() > TIPListModel::Limit(useUserSubnet))
        std::abort();
    for (const auto& entry : list.Entries())
        if (entry.empty() || entry.find(';') != std::string::npos)
            std::abort();
    // What is saved reads back the same.
    TIPListModel again;
    again.Refill(list.Serialize(), useUserSubnet);
    if (again.Entries() != list.Entries())
        std::abort();
    return 0;
}
