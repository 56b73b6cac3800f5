#pragma once

#include "net/NET_INFORMATION.h"
#include "net/TReplyQueue.h"
#include "net/TUDPSocket.h"
#include "net/VectorIPAddresses.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <vector>

// Asked about every datagram that a handler sends to one address while a
// batch is deferred: whether that address may be answered now.
class IReplyGate {
public:
    virtual ~IReplyGate() = default;
    virtual bool MayReply(const sockaddr_in& to, std::size_t length) = 0;
};

// A bound UDP endpoint with broadcast permission and the list of addresses
// that SendToAll goes to. The same Service is the destination port of every
// send, so commands always go to the peers' control port.
class TUDPServer : public TUDPSocket {
public:
    static constexpr int ResolveOk = 1;
    static constexpr int ResolveBadHost = -2;
    static constexpr int ResolveBadService = -3;
    static constexpr std::size_t MaxStartupTargets = 3;

    // Opens the socket: resolves (host, service), binds, allows broadcast.
    // An empty host binds to any local address. Check OpenResult().
    explicit TUDPServer(std::string_view host = {}, std::string_view service = {});
    ~TUDPServer() override;

    std::string Host;
    std::string Service;
    VectorIPAddresses Targets;

    // The socket, or -1 when it could not be resolved, created or bound.
    int OpenResult() const { return Socket; }
    // The bound port in host order (useful with service "0"); 0 when none.
    std::uint16_t LocalPort() const;

    // 1, or -2 when the host, -3 when the service cannot be resolved. A
    // dotted quad is taken as is, other hosts are looked up by name; no host
    // means any address. The service is a number in C notation (0x hex,
    // leading 0 octal); when text remains after the number it is looked up
    // as a service name for protocol. out gets the port in network order.
    static int ResolveAddress(const char* host, const char* service, sockaddr_in& out,
                              const char* protocol = "udp");

    // Sends one datagram to (address, Service): bytes sent, or -1.
    int SendTo(std::string_view address, const void* bytes, std::size_t length);
    // SendTo every entry of Targets in order; results are not looked at.
    void SendToAll(const void* bytes, std::size_t length);
    int SendTo(std::string_view address, std::string_view bytes) {
        return SendTo(address, bytes.data(), bytes.size());
    }
    void SendToAll(std::string_view bytes) { SendToAll(bytes.data(), bytes.size()); }

    // While sends are deferred, SendTo only queues (already resolved) and
    // reports the length as sent; FlushDeferred sends the queue, in order,
    // with as few system calls as it can. The receive thread defers the
    // replies of a batch this way and sends them itself after the batch,
    // so that the GUI thread does not pay for every reply's way through
    // the network stack. Defer and queue on one thread at a time; the
    // queue may be flushed from any thread.
    void DeferSends(bool on) { Deferring = on; }
    bool DeferringSends() const { return Deferring; }
    // Sends what is queued; returns how many datagrams went out.
    std::size_t FlushDeferred() { return Replies->SendAll(); }
    // While deferring, each datagram to one address is first put to the
    // gate, which may refuse it (SendTo then reports -1). SendToAll is no
    // reply and passes.
    IReplyGate* ReplyGate = nullptr;
    // Every datagram this endpoint sends at once waits until what other
    // has queued by then has gone out: a handler's replies are on the wire
    // before anything its actions send through this endpoint.
    void SendAfterRepliesOf(const TUDPServer& other) { RepliesFirst = other.Replies; }
    // Also ends the queue's use of the socket.
    int Close();

    // Blocks until a datagram arrives, stores up to size bytes and, when
    // sender is given (room for at least 16 characters), the sender's
    // dotted address. Returns the receive call's result.
    int Receive(char* sender, void* buffer, std::size_t size);
    // As Receive, with the sender as a 32-bit address in network order.
    int ReceiveRaw(std::uint32_t* sender, void* buffer, std::size_t size);
    // As ReceiveRaw without waiting: -1 when nothing is queued.
    int ReceiveRawNow(std::uint32_t* sender, void* buffer, std::size_t size);
    // Waits at most timeoutMs for a datagram to read: 1 when one is there,
    // 0 on timeout, -1 when the socket cannot be waited on. A reader that
    // waits this way never needs a datagram to be woken.
    int WaitReadable(int timeoutMs) const;

    // Asks for a receive buffer of bytes: beyond the system's limit where
    // the process may (as root), else as far as the limit allows. Returns
    // the size the system granted (it counts its own overhead, so about
    // twice the bytes), or -1 without a socket.
    int SetReceiveBuffer(int bytes);

    // Appends the semicolon-separated addresses of text to Targets while
    // Targets holds fewer than three. Pieces are neither trimmed nor checked.
    void AddTargetList(std::string_view text);

    // Fills ComputerName, LocalAddresses, SubnetMask (when empty),
    // BroadcastAddresses and Login from this machine's interfaces.
    static void DiscoverLocalNetwork(NET_INFORMATION& net);

private:
    int Open();
    int Send(std::string_view address, const void* bytes, std::size_t length, bool reply);

    bool Deferring = false;
    std::shared_ptr<TReplyQueue> Replies;
    std::shared_ptr<TReplyQueue> RepliesFirst;
};
