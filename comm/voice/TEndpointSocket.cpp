/*
 * Forwards the playout's socket calls to the wrapped voice endpoint, answering -1 when there is
 * none.
 */
#include "comm/voice/TEndpointSocket.h"

#include "net/TUDPServer.h"

int TEndpointSocket::WaitReadable(int timeoutMs) {
    return Endpoint ? Endpoint->WaitReadable(timeoutMs) : -1;
}

int TEndpointSocket::ReceiveNow(uint32_t* sender, void* buffer, size_t size) {
    return Endpoint ? Endpoint->ReceiveRawNow(sender, buffer, size) : -1;
}
