// A listening TCP socket on every local IPv4 address, for the transfer
// service. It takes the port asked for when it is free, else any port the
// system gives: peers learn the port from our hello, not from a table.
#pragma once

#include <cstdint>

class TTcpListener {
public:
    // port 0: any free port.
    explicit TTcpListener(uint16_t preferred);
    ~TTcpListener();
    TTcpListener(const TTcpListener&) = delete;
    TTcpListener& operator=(const TTcpListener&) = delete;

    bool IsOpen() const { return Fd >= 0; }
    int Descriptor() const { return Fd; }
    // The port it listens on; 0 while closed.
    uint16_t Port() const { return BoundPort; }
    // A waiting connection (non-blocking, close-on-exec), or -1 when none.
    int Accept();

private:
    bool Listen(uint16_t port);

    int Fd = -1;
    uint16_t BoundPort = 0;
};
