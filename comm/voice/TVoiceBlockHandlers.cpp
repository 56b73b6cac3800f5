#include "comm/voice/TVoiceBlockHandlers.h"

#include "comm/voice/TEndpointSocket.h"

#include "net/ManagerState.h"
#include "net/TUDPServer.h"
#include "sound/SampleWidth.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The result is in network byte order, as inet_pton leaves it; text that is not a dotted IPv4
// address gives 0.
uint32_t AddressOf(const std::string& dotted) {
    in_addr a{};
    return inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? a.s_addr : 0;
}

} // namespace

// The 16-bit sample is put together low byte first: 0x34, 0x12 gives 0x1234. A block too short for
// one sample counts as silence.
uint8_t TVoiceBlockHandlers::Level(const uint8_t* block, uint32_t length, bool sixteenBit) {
    if (sixteenBit)
        return length >= 2 ? Sample16To8(static_cast<int16_t>(block[0] | (block[1] << 8))) : 128;
    return length >= 1 ? block[0] : 128;
}

// With a threshold of 10, a sample of 130 is 3 away and becomes 127, while 137 is exactly 10 away
// and stays.
void TVoiceBlockHandlers::ApplyVoiceBaffle(uint8_t* block, uint32_t length, uint8_t threshold) {
    for (uint32_t i = 0; i < length; ++i) {
        const int distance = block[i] > 127 ? block[i] - 127 : 127 - block[i];
        if (distance < threshold)
            block[i] = 127;
    }
}

void TVoiceBlockHandlers::CaptureBlockHandler(uint8_t* block, uint32_t length) {
    const bool wide = Sound.Is16Bit;
    // Measured on the plain samples, before encoding, and ahead of the endpoint check, so the
    // meter moves even when nothing can be sent.
    Context.SetOutLevel(Level(block, length, wide));
    TUDPServer* endpoint = Context.VoiceEndpoint();
    if (!endpoint)
        return;
    const uint8_t* datagram = block;
    size_t size = length;
    std::vector<uint8_t>& coded = CodedCapture;
    if (TCodec* encoder = Sound.Encoder.get()) {
        // The block size must be set first, as the encoded size is asked for right after it. The
        // datagram pointer is taken only after the resize, which may move the buffer.
        encoder->SetBlockSize(length, wide ? 1 : 0);
        coded.resize(encoder->EncodedSize());
        if (wide)
            encoder->Encode16(coded.data(), reinterpret_cast<int16_t*>(block));
        else
            encoder->Encode8(coded.data(), block);
        datagram = coded.data();
        size = coded.size();
    }
    // Read anew for each block, so a running stream follows a change of state. States not named
    // here, such as Talking, send to the partner alone.
    const ManagerState state = Context.State();
    if (state == ManagerState::Speaker || state == ManagerState::ConferenceOwner ||
        state == ManagerState::ConferenceMember)
        endpoint->SendToAll(datagram, size);
    else
        endpoint->SendTo(Context.PartnerAddress(), datagram, size);
}

TSound::FillCallback TVoiceBlockHandlers::Play() {
    // Shared by the stream's callback and Latest, so it lives until the callback is gone and a
    // later stream has replaced it.
    auto playout = std::make_shared<TVoicePlayout>(Sound.PlayFormat, Sound.BlockSize);
    playout->SetSmooth(Context.SmoothPlayback());
    playout->OnDatagram = [this] { Context.VoiceHeard(IVoiceBlockContext::PlayStream); };
    playout->DeviceQueue = [this] { return Sound.BaseSound.PlayQueuedFrames(); };
    {
        std::lock_guard g(Lock);
        Latest = playout;
    }
    return [this, playout](uint8_t* b, uint32_t capacity) {
        return PlayBlockHandler(*playout, b, capacity);
    };
}

std::shared_ptr<const TVoicePlayout> TVoiceBlockHandlers::LastPlayout() {
    std::lock_guard g(Lock);
    return Latest;
}

// The baffle works on single bytes around 127, so it is kept to 8-bit sound; on 16-bit samples it
// would alter their halves separately. The level is taken before the baffle changes the block.
void TVoiceBlockHandlers::Heard(uint8_t* block, uint32_t length) {
    Context.SetInLevel(Level(block, length, Sound.Is16Bit));
    const uint8_t baffle = Context.VoiceBaffle();
    if (!Sound.Is16Bit && baffle != 0)
        ApplyVoiceBaffle(block, length, baffle);
}

uint32_t TVoiceBlockHandlers::PlayBlockHandler(TVoicePlayout& playout, uint8_t* block,
                                               uint32_t capacity) {
    // In a call only the partner is heard; a listener hears any speaker.
    TVoicePlayout::Accept accept;
    // In other states accept stays empty. A partner address that cannot be parsed becomes 0, which
    // no ordinary sender matches.
    if (Context.State() == ManagerState::Talking) {
        const uint32_t partner = AddressOf(Context.PartnerAddress());
        accept = [partner](uint32_t sender) { return sender == partner; };
    }
    TEndpointSocket socket(Context.VoiceEndpoint());
    const uint32_t n = playout.Fill(block, capacity, &socket, Sound.Decoder.get(), accept,
                                    [this] { return Sound.BaseSound.PlayStop.load(); });
    if (n > 0)
        Heard(block, n);
    return n;
}

TDirectSound::TMemberSource TVoiceBlockHandlers::Member(uint8_t slot) {
    TDirectSound::TMemberSource source;
    source.Descriptor = [this, slot] {
        const TUDPServer* endpoint = Context.MemberEndpoint(slot);
        return endpoint ? endpoint->Socket : -1;
    };
    source.Take = [this, slot](uint8_t* b, uint32_t n) { return MemberBlockHandler(b, n, slot); };
    return source;
}

bool TVoiceBlockHandlers::MemberBlockHandler(uint8_t* block, uint32_t length, uint8_t slot) {
    TUDPServer* endpoint = slot < TDirectSound::SlotCount ? Context.MemberEndpoint(slot) : nullptr;
    if (!endpoint)
        return false;
    TCodec* decoder = Sound.SlotDecoders[slot].get();
    const bool wide = Sound.Is16Bit;
    uint8_t* target = block;
    size_t size = length;
    if (decoder) {
        std::vector<uint8_t>& coded = CodedSlot[slot];
        decoder->SetBlockSize(length, wide ? 1 : 0);
        coded.resize(decoder->EncodedSize());
        target = coded.data();
        size = coded.size();
    }
    uint32_t sender = 0;
    const int got = endpoint->ReceiveRawNow(&sender, target, size);
    if (got < 0)
        return false;
    Context.VoiceHeard(slot);
    if (decoder) {
        const auto got32 = static_cast<uint32_t>(got);
        if (wide)
            decoder->Decode16(reinterpret_cast<int16_t*>(block), target, got32);
        else
            decoder->Decode8(block, target, got32);
    } else if (static_cast<size_t>(got) < size) {
        // Only what came is the member's; the rest of the block is silence.
        std::memset(block + got, wide ? 0 : 128, size - got);
    }
    Heard(block, length);
    return true;
}
