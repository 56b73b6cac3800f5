#include "net/TUDPServer.h"

#include "net/TLocalNetwork.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TUDPServer::TUDPServer(std::string_view host, std::string_view service)
    : Host(host.substr(0, 255)), Service(service.substr(0, 11)) {
    Open();
    Replies = std::make_shared<TReplyQueue>(Socket);
}

TUDPServer::~TUDPServer() {
    Close();
}

int TUDPServer::Close() {
    if (Replies)
        Replies->Close();
    return TUDPSocket::Close();
}

int TUDPServer::Open() {
    sockaddr_in address{};
    if (ResolveAddress(Host.empty() ? nullptr : Host.c_str(), Service.c_str(), address) !=
        ResolveOk)
        return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    Socket = fd;
    return Socket;
}

std::uint16_t TUDPServer::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (Socket < 0 || getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

namespace {

bool ResolveHost(const char* host, in_addr& out) {
    if (host == nullptr || *host == '\0') {
        out.s_addr = htonl(INADDR_ANY);
        return true;
    }
    if (inet_pton(AF_INET, host, &out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool ResolveService(const char* service, const char* protocol, std::uint16_t& port) {
    const char* text = service ? service : "";
    char* rest = nullptr;
    errno = 0;
    unsigned long number = std::strtoul(text, &rest, 0);
    if (*rest == '\0') {
        // A number outside the port range would wrap to another port.
        if (errno != 0 || number > 65535 || *text == '-')
            return false;
        port = htons(static_cast<std::uint16_t>(number));
        return true;
    }
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(text, protocol, &entry, buffer, sizeof buffer, &found) != 0 ||
        found == nullptr)
        return false;
    port = static_cast<std::uint16_t>(found->s_port);
    return true;
}

} // namespace

int TUDPServer::ResolveAddress(const char* host, const char* service, sockaddr_in& out,
                               const char* protocol) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (!ResolveHost(host, address.sin_addr))
        return ResolveBadHost;
    if (!ResolveService(service, protocol, address.sin_port))
        return ResolveBadService;
    out = address;
    return ResolveOk;
}

int TUDPServer::SendTo(std::string_view address, const void* bytes, std::size_t length) {
    return Send(address, bytes, length, true);
}

int TUDPServer::Send(std::string_view address, const void* bytes, std::size_t length, bool reply) {
    std::string host(address);
    sockaddr_in destination{};
    if (Socket < 0 || ResolveAddress(host.c_str(), Service.c_str(), destination) != ResolveOk)
        return -1;
    if (Deferring) {
        if (length < 1 || (reply && ReplyGate && !ReplyGate->MayReply(destination, length)))
            return -1;
        Replies->Add(destination, bytes, length);
        return static_cast<int>(length);
    }
    if (RepliesFirst && RepliesFirst->Waiting())
        RepliesFirst->SendAll();
    if (Replies->Waiting())
        Replies->SendAll();
    ssize_t sent = sendto(Socket, bytes, length, MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&destination), sizeof destination);
    if (sent < 1)
        return -1;
    return static_cast<int>(sent);
}

void TUDPServer::SendToAll(const void* bytes, std::size_t length) {
    for (const std::string& target : Targets)
        Send(target, bytes, length, false);
}

int TUDPServer::Receive(char* sender, void* buffer, std::size_t size) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t received =
        recvfrom(Socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (sender != nullptr) {
        if (received < 0 || inet_ntop(AF_INET, &from.sin_addr, sender, 16) == nullptr)
            sender[0] = '\0';
    }
    return static_cast<int>(received);
}

int TUDPServer::ReceiveRaw(std::uint32_t* sender, void* buffer, std::size_t size) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t received =
        recvfrom(Socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (sender != nullptr)
        *sender = received < 0 ? 0 : from.sin_addr.s_addr;
    return static_cast<int>(received);
}

int TUDPServer::ReceiveRawNow(std::uint32_t* sender, void* buffer, std::size_t size) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t received = recvfrom(Socket, buffer, size, MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (sender != nullptr)
        *sender = received < 0 ? 0 : from.sin_addr.s_addr;
    return static_cast<int>(received);
}

int TUDPServer::WaitReadable(int timeoutMs) const {
    if (Socket < 0)
        return -1;
    pollfd p{Socket, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0)
        return -1;
    return r > 0 ? 1 : 0;
}

int TUDPServer::SetReceiveBuffer(int bytes) {
    if (Socket < 0)
        return -1;
    if (setsockopt(Socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (getsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
        return -1;
    return granted;
}

void TUDPServer::AddTargetList(std::string_view text) {
    while (!text.empty() && Targets.size() < MaxStartupTargets) {
        std::size_t semicolon = text.find(';');
        // An empty piece ("a;;b", a trailing ";") names no address.
        if (semicolon != 0)
            Targets.emplace_back(text.substr(0, semicolon));
        text =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    }
}

void TUDPServer::DiscoverLocalNetwork(NET_INFORMATION& net) {
    TLocalNetwork::Apply(TLocalNetwork::Gather(), net);
}
