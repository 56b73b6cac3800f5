#include "net/PeerAddressRules.h"

namespace PeerAddressRules {

bool IsNeverAPeer(std::uint32_t address) {
    constexpr std::uint32_t MulticastBits = 0xE0000000u;
    return address == 0 || address == 0xFFFFFFFFu || (address & 0xF0000000u) == MulticastBits;
}

std::vector<std::uint32_t> SubnetEdges(std::uint32_t address, std::uint32_t mask) {
    if ((~mask) <= 1u)
        return {};
    return {address & mask, address | ~mask};
}

} // namespace PeerAddressRules
