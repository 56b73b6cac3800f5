#pragma once
// A conference member as the receiving thread hears it: a datagram socket
// pair; the test sends blocks into one end, the conference waits on the
// other.
#include "sound/TDirectSound.h"

#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class TMemberSocket {
public:
    TMemberSocket() { socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, Ends); }
    ~TMemberSocket() {
        close(Ends[0]);
        close(Ends[1]);
    }
    TMemberSocket(const TMemberSocket&) = delete;
    TMemberSocket& operator=(const TMemberSocket&) = delete;

    void Send(const std::vector<uint8_t>& block) { send(Ends[1], block.data(), block.size(), 0); }
    TDirectSound::TMemberSource Source() {
        return {[this] { return Ends[0]; },
                [this](uint8_t* b, uint32_t n) { return recv(Ends[0], b, n, MSG_DONTWAIT) > 0; }};
    }

private:
    int Ends[2] = {-1, -1};
};
