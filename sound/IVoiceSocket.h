#pragma once
// A voice endpoint as the voice streams use it: the voice layer puts its
// endpoints behind this, so the sound layer knows no sockets, and the
// streams take and send their datagrams themselves.
#include <cstddef>
#include <cstdint>

class IVoiceSocket {
public:
    virtual ~IVoiceSocket() = default;
    // Waits at most timeoutMs for a datagram: 1 when one is there, 0 on
    // timeout, -1 when there is nothing to wait on.
    virtual int WaitReadable(int timeoutMs) = 0;
    // Takes one waiting datagram (at most size bytes) without waiting: its
    // length, or -1 when none waits; sender in network byte order.
    virtual int ReceiveNow(uint32_t* sender, void* buffer, size_t size) = 0;
    // What to wait on for the next datagram with others (the conference's
    // receiving thread); -1 while there is no endpoint.
    virtual int Descriptor() = 0;
    // One datagram to `address` (IPv4, network order; 0 when no partner is
    // known), or to every target of the endpoint.
    virtual void SendTo(uint32_t address, const void* data, size_t size) = 0;
    virtual void SendToAll(const void* data, size_t size) = 0;
};

// Whom a stream's voice is with, as the side that starts it decides: one
// partner (a call: only its datagrams are heard, and ours go to it alone),
// or everybody (radio and conference: ours go to every target, and a
// listener hears whoever sends).
struct TVoiceRoute {
    bool Everyone = false;
    uint32_t Partner = 0; // IPv4, network order
};
