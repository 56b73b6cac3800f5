#include "net/TLocalNetwork.h"

#include "net/PeerAddressRules.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace TLocalNetwork {

std::string DottedText(std::uint32_t address) {
    in_addr in{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

std::optional<std::uint32_t> ParseDotted(std::string_view text) {
    std::string copy(text);
    in_addr in{};
    if (inet_pton(AF_INET, copy.c_str(), &in) != 1)
        return std::nullopt;
    return ntohl(in.s_addr);
}

bool IsLoopback(std::uint32_t address) {
    return (address >> 24) == 127;
}

std::string DefaultRouteFromTable(std::string_view routeTable) {
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line); // column titles
    std::string best;
    unsigned long bestMetric = ULONG_MAX;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >>
              mask))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        constexpr unsigned long RouteUp = 0x1;
        if (destination != "00000000" || mask != "00000000" || !(flagBits & RouteUp))
            continue;
        unsigned long value = std::strtoul(metric.c_str(), nullptr, 10);
        if (best.empty() || value < bestMetric) {
            best = name;
            bestMetric = value;
        }
    }
    return best;
}

namespace {

std::optional<std::uint32_t> LookUpHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

std::vector<TInterfaceAddress> ListInterfaces() {
    std::vector<TInterfaceAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (ifaddrs* entry = all; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        TInterfaceAddress item;
        item.Name = entry->ifa_name ? entry->ifa_name : "";
        item.Address = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask != nullptr)
            item.Mask = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        item.Up = (entry->ifa_flags & IFF_UP) != 0;
        item.Loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0 || IsLoopback(item.Address);
        list.push_back(item);
    }
    freeifaddrs(all);
    return list;
}

std::string ReadFile(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string LoginName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    // A user without an entry in the user database still needs a name
    // that peers can show.
    const char* user = getenv("USER");
    return user && *user ? user : std::to_string(geteuid());
}

bool Usable(const TInterfaceAddress& item) {
    return item.Up && !item.Loopback;
}

bool OnUsableInterface(const TFacts& facts, std::uint32_t address) {
    return std::any_of(facts.Interfaces.begin(), facts.Interfaces.end(),
                       [&](const auto& item) { return Usable(item) && item.Address == address; });
}

// The host name of a Linux machine usually resolves to a loopback address
// (127.0.1.1 on Debian), and in a container or namespace it may name an
// address this machine does not have; neither can be a peer's key or a
// broadcast base. The interface of the default route stands in for it then,
// else the first usable interface.
std::optional<std::uint32_t> ChoosePrimary(const TFacts& facts) {
    if (facts.HostAddress && OnUsableInterface(facts, *facts.HostAddress))
        return facts.HostAddress;
    for (const auto& item : facts.Interfaces)
        if (Usable(item) && !facts.DefaultRouteInterface.empty() &&
            item.Name == facts.DefaultRouteInterface)
            return item.Address;
    for (const auto& item : facts.Interfaces)
        if (Usable(item))
            return item.Address;
    return std::nullopt;
}

void AppendUnique(VectorIPAddresses& list, std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

} // namespace

TFacts Gather() {
    TFacts facts;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        facts.HostName = host;
    facts.HostAddress = LookUpHost(facts.HostName);
    facts.Interfaces = ListInterfaces();
    facts.DefaultRouteInterface = DefaultRouteFromTable(ReadFile("/proc/net/route"));
    facts.Login = LoginName();
    return facts;
}

void Apply(const TFacts& facts, NET_INFORMATION& net) {
    net.BroadcastAddresses.clear();
    net.ComputerName = facts.HostName;
    net.Login = facts.Login;

    std::optional<std::uint32_t> primary = ChoosePrimary(facts);
    VectorIPAddresses local;
    if (primary)
        local.push_back(DottedText(*primary));
    for (const auto& item : facts.Interfaces)
        if (Usable(item) && item.Address != primary)
            AppendUnique(local, DottedText(item.Address));
    net.SetLocalAddresses(std::move(local));
    // Whatever mask the settings give, the edges of the subnets our
    // interfaces really have are no peer's address either.
    std::vector<std::uint32_t> edges;
    for (const auto& item : facts.Interfaces)
        if (Usable(item))
            for (std::uint32_t edge : PeerAddressRules::SubnetEdges(item.Address, item.Mask))
                edges.push_back(edge);
    if (!primary) {
        net.SetSubnetEdges(std::move(edges));
        return;
    }

    VectorIPAddresses others;
    if (net.SubnetMask.empty()) {
        std::uint32_t mask = 0xFFFFFF00u;
        bool found = false;
        for (const auto& item : facts.Interfaces) {
            if (!Usable(item) || item.Mask == 0)
                continue;
            if (item.Address == *primary) {
                if (!found)
                    mask = item.Mask;
                found = true;
            } else {
                AppendUnique(others, DottedText(item.Address | ~item.Mask));
            }
        }
        net.SubnetMask = DottedText(mask);
    }
    // A typed mask that is not a dotted quad counts as all ones, which makes
    // the primary address its own broadcast address.
    std::uint32_t mask = ParseDotted(net.SubnetMask).value_or(0xFFFFFFFFu);
    std::string first = DottedText(*primary | ~mask);
    net.BroadcastAddresses.push_back(first);
    for (auto& text : others)
        AppendUnique(net.BroadcastAddresses, std::move(text));
    for (std::uint32_t edge : PeerAddressRules::SubnetEdges(*primary, mask))
        edges.push_back(edge);
    net.SetSubnetEdges(std::move(edges));
}

} // namespace TLocalNetwork
