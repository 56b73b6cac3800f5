/*
 * Marks a closed socket with -1, so the destructor can follow an explicit Close.
 */
#include "net/TUDPSocket.h"

#include <unistd.h>

TUDPSocket::~TUDPSocket() {
    Close();
}

int TUDPSocket::Close() {
    if (Socket < 0)
        return -1;
    int result = close(Socket);
    Socket = -1;
    return result == 0 ? 1 : -1;
}
