#pragma once
// A voice endpoint as the sound layer's voice streams use it. The endpoint
// is looked up on every call: talk, radio and conference open and close
// their endpoints, always while no stream that uses them runs.
#include "sound/IVoiceSocket.h"

#include <functional>

class TUDPServer;

class TEndpointSocket : public IVoiceSocket {
public:
    using Lookup = std::function<TUDPServer*()>;
    TEndpointSocket() = default;
    explicit TEndpointSocket(Lookup endpoint) : Endpoint(std::move(endpoint)) {}

    int WaitReadable(int timeoutMs) override;
    int ReceiveNow(uint32_t* sender, void* buffer, size_t size) override;
    int Descriptor() override;
    void SendTo(uint32_t address, const void* data, size_t size) override;
    void SendToAll(const void* data, size_t size) override;

private:
    TUDPServer* Current() const { return Endpoint ? Endpoint() : nullptr; }

    Lookup Endpoint;
};
