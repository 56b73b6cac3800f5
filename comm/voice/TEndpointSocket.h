#pragma once
// A voice endpoint as the sound layer's playout reads it.
#include "sound/IVoiceSocket.h"

class TUDPServer;

class TEndpointSocket : public IVoiceSocket {
public:
    explicit TEndpointSocket(TUDPServer* endpoint) : Endpoint(endpoint) {}
    int WaitReadable(int timeoutMs) override;
    int ReceiveNow(uint32_t* sender, void* buffer, size_t size) override;

private:
    TUDPServer* Endpoint;
};
