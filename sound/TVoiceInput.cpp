#include "sound/TVoiceInput.h"

#include "sound/TLevelMeter.h"

void TVoiceInput::Connect(IVoiceSocket* socket, TVoiceRoute route) {
    Everyone = route.Everyone;
    Partner = route.Partner;
    Socket = socket;
}

void TVoiceInput::Send(uint8_t* block, uint32_t length) {
    const uint8_t level = LevelMeter::BlockLevel(block, length, Wide);
    LastLevel = level;
    if (OnLevel)
        OnLevel(level);
    IVoiceSocket* socket = Socket.load();
    if (!socket || socket->Descriptor() < 0)
        return;
    const uint8_t* datagram = block;
    size_t size = length;
    if (TCodec* encoder = Encoder.get()) {
        encoder->SetBlockSize(length, Wide ? 1 : 0);
        Coded.resize(encoder->EncodedSize());
        if (Wide)
            encoder->Encode16(Coded.data(), reinterpret_cast<int16_t*>(block));
        else
            encoder->Encode8(Coded.data(), block);
        datagram = Coded.data();
        size = Coded.size();
    }
    if (Everyone)
        socket->SendToAll(datagram, size);
    else
        socket->SendTo(Partner, datagram, size);
}
