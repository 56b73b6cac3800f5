#pragma once

#include <cstdint>
#include <vector>

// Addresses that no peer can have. A datagram "from" one of them is forged
// (or our own), and an answer to one would reach a whole subnet, a group or
// nobody at all. Addresses are in host byte order.
namespace PeerAddressRules {

// 0.0.0.0, 255.255.255.255 and every multicast group (224.0.0.0/4).
bool IsNeverAPeer(std::uint32_t address);

// The network and broadcast addresses of the subnet that address lies in;
// none for a /31 or /32, whose two or one addresses are all hosts.
std::vector<std::uint32_t> SubnetEdges(std::uint32_t address, std::uint32_t mask);

} // namespace PeerAddressRules
