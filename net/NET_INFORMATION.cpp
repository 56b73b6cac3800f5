/*
 * Keeps the list of own addresses behind one lock and hands out copies, so callers hold no
 * reference into a list that may be replaced.
 */
#include "net/NET_INFORMATION.h"

#include <algorithm>

VectorIPAddresses NET_INFORMATION::GetLocalAddresses() const {
    std::lock_guard lock(LocalAddressesLock);
    return LocalAddresses;
}

std::string NET_INFORMATION::PrimaryAddress() const {
    std::lock_guard lock(LocalAddressesLock);
    return LocalAddresses.empty() ? std::string() : LocalAddresses.front();
}

void NET_INFORMATION::SetLocalAddresses(VectorIPAddresses addresses) {
    std::lock_guard lock(LocalAddressesLock);
    // The old list ends up in the parameter, so it is freed after the lock is released.
    LocalAddresses.swap(addresses);
}

bool NET_INFORMATION::IsLocalAddress(std::string_view text) const {
    std::lock_guard lock(LocalAddressesLock);
    return std::find(LocalAddresses.begin(), LocalAddresses.end(), text) != LocalAddresses.end();
}
