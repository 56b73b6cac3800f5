#include "sound/TVoiceOutput.h"

#include "sound/TLevelMeter.h"
#include "sound/TNoiseGate.h"

#include <cstring>

void TVoiceOutput::SetCodec(TCodecKind kind, std::unique_ptr<TCodec> decoder) {
    Kind = kind;
    Decoder = std::move(decoder);
    for (auto& d : SlotDecoders)
        d.reset();
}

TCodec* TVoiceOutput::SlotCodec(uint8_t slot) const {
    return slot < SlotDecoders.size() ? SlotDecoders[slot].get() : nullptr;
}

void TVoiceOutput::MakeSlotCodec(uint8_t slot) {
    if (slot < SlotDecoders.size())
        SlotDecoders[slot] = CreateCodec(Kind);
}

void TVoiceOutput::Heard(uint8_t* block, uint32_t length) {
    const uint8_t level = LevelMeter::BlockLevel(block, length, Wide);
    LastLevel = level;
    if (OnLevel)
        OnLevel(level);
    const uint8_t threshold = GateThreshold ? GateThreshold() : 0;
    if (!Wide && threshold != 0)
        NoiseGate::Apply(block, length, threshold);
}

TBaseSound::FillCallback TVoiceOutput::Play(const TWaveFormat& format, uint32_t blockBytes,
                                            IVoiceSocket* socket, TVoiceRoute route, bool smooth,
                                            std::function<std::optional<uint64_t>()> deviceQueue,
                                            const std::atomic<bool>& stop) {
    auto playout = std::make_shared<TVoicePlayout>(format, blockBytes);
    playout->SetSmooth(smooth);
    playout->OnDatagram = [this] {
        if (OnHeard)
            OnHeard(PlayStream);
    };
    playout->DeviceQueue = std::move(deviceQueue);
    {
        std::lock_guard g(Lock);
        Latest = playout;
    }
    // In a call only the partner is heard; a listener hears any speaker.
    TVoicePlayout::Accept accept;
    if (!route.Everyone)
        accept = [partner = route.Partner](uint32_t sender) { return sender == partner; };
    return [this, playout, socket, accept = std::move(accept), &stop](uint8_t* block,
                                                                      uint32_t capacity) {
        const uint32_t n = playout->Fill(block, capacity, socket, Decoder.get(), accept,
                                         [&stop] { return stop.load(); });
        if (n > 0)
            Heard(block, n);
        return n;
    };
}

std::shared_ptr<const TVoicePlayout> TVoiceOutput::LastPlayout() {
    std::lock_guard g(Lock);
    return Latest;
}

TDirectSound::TMemberSource TVoiceOutput::Member(uint8_t slot, IVoiceSocket* socket) {
    TDirectSound::TMemberSource source;
    source.Descriptor = [socket] { return socket->Descriptor(); };
    source.Take = [this, slot, socket](uint8_t* b, uint32_t n) {
        return TakeMember(slot, *socket, b, n);
    };
    return source;
}

bool TVoiceOutput::TakeMember(uint8_t slot, IVoiceSocket& socket, uint8_t* block, uint32_t length) {
    if (slot >= SlotDecoders.size())
        return false;
    TCodec* decoder = SlotDecoders[slot].get();
    uint8_t* target = block;
    size_t size = length;
    if (decoder) {
        std::vector<uint8_t>& coded = CodedSlot[slot];
        decoder->SetBlockSize(length, Wide ? 1 : 0);
        coded.resize(decoder->EncodedSize());
        target = coded.data();
        size = coded.size();
    }
    uint32_t sender = 0;
    const int got = socket.ReceiveNow(&sender, target, size);
    if (got < 0)
        return false;
    if (OnHeard)
        OnHeard(slot);
    if (decoder) {
        const auto got32 = static_cast<uint32_t>(got);
        if (Wide)
            decoder->Decode16(reinterpret_cast<int16_t*>(block), target, got32);
        else
            decoder->Decode8(block, target, got32);
    } else if (static_cast<size_t>(got) < size) {
        // Only what came is the member's; the rest of the block is silence.
        std::memset(block + got, Wide ? 0 : 128, size - got);
    }
    Heard(block, length);
    return true;
}
