#pragma once

#include "net/VectorIPAddresses.h"

#include <mutex>
#include <string>
#include <string_view>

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

private:
    mutable std::mutex LocalAddressesLock;
    VectorIPAddresses LocalAddresses;
};
