#pragma once
// Where a voice stream's datagrams come from, as the playout reads them:
// the voice layer puts its endpoints behind this, so the sound layer knows
// no sockets.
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
};
