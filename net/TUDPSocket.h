#pragma once

// Base of every endpoint: owns the datagram socket handle.
class TUDPSocket {
public:
    TUDPSocket() = default;
    virtual ~TUDPSocket();
    TUDPSocket(const TUDPSocket&) = delete;
    TUDPSocket& operator=(const TUDPSocket&) = delete;

    // The socket descriptor; -1 while there is none.
    int Socket = -1;

    // Closes Socket: 1 on success, -1 on failure or when none is open.
    int Close();
};
