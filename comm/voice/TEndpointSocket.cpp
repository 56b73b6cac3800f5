#include "comm/voice/TEndpointSocket.h"

#include "net/TUDPServer.h"

#include <arpa/inet.h>

int TEndpointSocket::WaitReadable(int timeoutMs) {
    TUDPServer* endpoint = Current();
    return endpoint ? endpoint->WaitReadable(timeoutMs) : -1;
}

int TEndpointSocket::ReceiveNow(uint32_t* sender, void* buffer, size_t size) {
    TUDPServer* endpoint = Current();
    return endpoint ? endpoint->ReceiveRawNow(sender, buffer, size) : -1;
}

int TEndpointSocket::Descriptor() {
    const TUDPServer* endpoint = Current();
    return endpoint ? endpoint->Socket : -1;
}

void TEndpointSocket::SendTo(uint32_t address, const void* data, size_t size) {
    TUDPServer* endpoint = Current();
    if (!endpoint)
        return;
    // As dotted text, which the endpoint resolves as it does every address;
    // no partner is the empty address. At most 15 characters: no allocation.
    const in_addr a{address};
    char text[INET_ADDRSTRLEN] = "";
    if (address == 0 || !inet_ntop(AF_INET, &a, text, sizeof text))
        text[0] = '\0';
    endpoint->SendTo(text, data, size);
}

void TEndpointSocket::SendToAll(const void* data, size_t size) {
    if (TUDPServer* endpoint = Current())
        endpoint->SendToAll(data, size);
}
