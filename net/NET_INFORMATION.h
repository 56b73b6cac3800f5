#pragma once

#include "net/VectorIPAddresses.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The local host's identity and addresses, filled by
// TUDPServer::DiscoverLocalNetwork. Only the GUI thread changes it; the
// receive thread reads LocalAddresses, so that list is reached through the
// lock below and never directly.
struct NET_INFORMATION {
    std::string Nick;
    std::string Login;
    std::string ComputerName;
    std::string SubnetMask; // dotted; empty means detect it
    VectorIPAddresses BroadcastAddresses;

    // A copy of the own addresses; the first is the primary address.
    VectorIPAddresses GetLocalAddresses() const;
    // The primary address, or empty when there is none.
    std::string PrimaryAddress() const;
    void SetLocalAddresses(VectorIPAddresses addresses);
    // True when text equals one of the own addresses exactly.
    bool IsLocalAddress(std::string_view text) const;

    // The network and broadcast addresses of the own subnets (host order).
    void SetSubnetEdges(std::vector<std::uint32_t> edges);
    // True for an address (host order) that no peer can send from: an own
    // address, an edge of an own subnet, or one that is never a peer's.
    bool IsUnusableSender(std::uint32_t address) const;

private:
    mutable std::mutex LocalAddressesLock;
    VectorIPAddresses LocalAddresses;
    // Both sorted, for the receive thread's look-up of every datagram.
    std::vector<std::uint32_t> OwnNumbers;
    std::vector<std::uint32_t> SubnetEdges;
};
