#include "net/NET_INFORMATION.h"

#include "net/PeerAddressRules.h"

#include <algorithm>
#include <arpa/inet.h>

VectorIPAddresses NET_INFORMATION::GetLocalAddresses() const {
    std::lock_guard lock(LocalAddressesLock);
    return LocalAddresses;
}

std::string NET_INFORMATION::PrimaryAddress() const {
    std::lock_guard lock(LocalAddressesLock);
    return LocalAddresses.empty() ? std::string() : LocalAddresses.front();
}

void NET_INFORMATION::SetLocalAddresses(VectorIPAddresses addresses) {
    std::vector<std::uint32_t> numbers;
    for (const std::string& text : addresses) {
        in_addr in{};
        if (inet_pton(AF_INET, text.c_str(), &in) == 1)
            numbers.push_back(ntohl(in.s_addr));
    }
    std::sort(numbers.begin(), numbers.end());
    std::lock_guard lock(LocalAddressesLock);
    LocalAddresses.swap(addresses);
    OwnNumbers.swap(numbers);
}

void NET_INFORMATION::SetSubnetEdges(std::vector<std::uint32_t> edges) {
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::lock_guard lock(LocalAddressesLock);
    SubnetEdges.swap(edges);
}

bool NET_INFORMATION::IsUnusableSender(std::uint32_t address) const {
    if (PeerAddressRules::IsNeverAPeer(address))
        return true;
    std::lock_guard lock(LocalAddressesLock);
    return std::binary_search(OwnNumbers.begin(), OwnNumbers.end(), address) ||
           std::binary_search(SubnetEdges.begin(), SubnetEdges.end(), address);
}

bool NET_INFORMATION::IsLocalAddress(std::string_view text) const {
    std::lock_guard lock(LocalAddressesLock);
    return std::find(LocalAddresses.begin(), LocalAddresses.end(), text) != LocalAddresses.end();
}
