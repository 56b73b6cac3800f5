#pragma once

#include "net/NET_INFORMATION.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What DiscoverLocalNetwork learns from the machine (Gather) and the rules
// that turn it into own addresses, mask and broadcast addresses (Apply).
// The two halves are apart so the rules can be checked without touching
// the machine's interfaces.
namespace TLocalNetwork {

// Addresses and masks in host byte order.
struct TInterfaceAddress {
    std::string Name;
    std::uint32_t Address = 0;
    std::uint32_t Mask = 0;
    bool Up = false;
    bool Loopback = false;
};

struct TFacts {
    std::string HostName;
    // The first address the host name resolves to, when it resolves.
    std::optional<std::uint32_t> HostAddress;
    // Every IPv4 address of every interface, in the system's order.
    std::vector<TInterfaceAddress> Interfaces;
    // The interface that carries the default route; empty when none.
    std::string DefaultRouteInterface;
    std::string Login;
};

TFacts Gather();
void Apply(const TFacts& facts, NET_INFORMATION& net);

std::string DottedText(std::uint32_t address);
// A text that is not a dotted quad gives none.
std::optional<std::uint32_t> ParseDotted(std::string_view text);
bool IsLoopback(std::uint32_t address);
// The interface of the lowest-metric default route in a /proc/net/route
// text; empty when there is none.
std::string DefaultRouteFromTable(std::string_view routeTable);

} // namespace TLocalNetwork
