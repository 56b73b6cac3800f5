/*
 * Moves one audio block at a time between the sound engine and the voice sockets. Capture meters
 * the raw block, encodes it if the engine holds an encoder, and sends it as one datagram whose
 * destination depends on the manager state. Playback and the conference slots share Receive, then
 * meter the resulting samples and apply the baffle. The handlers keep nothing between calls: width
 * and codecs come from the engine, endpoints and levels from the context.
 */
#include "sound/TVoiceHandlers.h"

#include "net/ManagerState.h"
#include "net/TUDPServer.h"
#include "sound/SampleWidth.h"

#include <arpa/inet.h>
#include <cstring>
#include <vector>

namespace {

// The result is in network order, like the sender addresses it is compared with. Text that is not
// a dotted IPv4 address gives 0.
uint32_t AddressOf(const std::string& dotted) {
    in_addr a{};
    return inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? a.s_addr : 0;
}

} // namespace

uint8_t TVoiceHandlers::Level(const uint8_t* block, uint32_t length, bool sixteenBit) {
    // The two bytes are joined low byte first. A block too short for one sample reads as silence.
    if (sixteenBit)
        return length >= 2 ? Sample16To8(static_cast<int16_t>(block[0] | (block[1] << 8))) : 128;
    return length >= 1 ? block[0] : 128;
}

void TVoiceHandlers::ApplyVoiceBaffle(uint8_t* block, uint32_t length, uint8_t threshold) {
    for (uint32_t i = 0; i < length; ++i) {
        // With a threshold of 5, samples 123 to 131 are flattened, while 122 and 132 stay.
        const int distance = block[i] > 127 ? block[i] - 127 : 127 - block[i];
        if (distance < threshold)
            block[i] = 127;
    }
}

void TVoiceHandlers::CaptureBlockHandler(uint8_t* block, uint32_t length) {
    const bool wide = Sound.Is16Bit;
    // The level is set before the endpoint check, so the meter moves even with nowhere to send.
    Context.SetOutLevel(Level(block, length, wide));
    TUDPServer* endpoint = Context.VoiceEndpoint();
    if (!endpoint)
        return;
    const uint8_t* datagram = block;
    size_t size = length;
    std::vector<uint8_t> coded;
    if (TCodec* encoder = Sound.Encoder.get()) {
        // The size is set before EncodedSize is asked, so the buffer fits this very block.
        encoder->SetBlockSize(length, wide ? 1 : 0);
        coded.resize(encoder->EncodedSize());
        if (wide)
            encoder->Encode16(coded.data(), reinterpret_cast<int16_t*>(block));
        else
            encoder->Encode8(coded.data(), block);
        datagram = coded.data();
        size = coded.size();
    }
    const uint8_t state = Context.State();
    if (state == ManagerState::Speaker || state == ManagerState::ConferenceOwner ||
        state == ManagerState::ConferenceMember)
        endpoint->SendToAll(datagram, size);
    else
        endpoint->SendTo(Context.PartnerAddress(), datagram, size);
}

bool TVoiceHandlers::Receive(TUDPServer* endpoint, TCodec* decoder, uint8_t* block, uint32_t length,
                             bool talkFilter) {
    bool heard = false;
    const bool wide = Sound.Is16Bit;
    std::vector<uint8_t> coded;
    uint8_t* target = block;
    size_t size = length;
    if (decoder) {
        decoder->SetBlockSize(length, wide ? 1 : 0);
        coded.resize(decoder->EncodedSize());
        target = coded.data();
        size = coded.size();
    }
    if (endpoint) {
        const uint32_t partner = talkFilter ? AddressOf(Context.PartnerAddress()) : 0;
        const uint32_t loopback = htonl(INADDR_LOOPBACK);
        for (;;) {
            uint32_t sender = 0;
            // A closed endpoint fails at once: give up the block, do not spin.
            if (endpoint->ReceiveRaw(&sender, target, size) < 0)
                break;
            // In a call only the partner is heard; 127.0.0.1 is the wake-up.
            if (!talkFilter || sender == partner || sender == loopback) {
                // The wake-up ends the wait but does not count as heard voice.
                heard = sender != loopback;
                break;
            }
        }
    } else if (!decoder) {
        // Silence is 0 in 16-bit samples and 128 in unsigned 8-bit ones.
        std::memset(block, wide ? 0 : 128, length);
    }
    // Decoding runs even if nothing arrived: resize filled the buffer with zeros, and those are
    // decoded then.
    if (decoder) {
        if (wide)
            decoder->Decode16(reinterpret_cast<int16_t*>(block), coded.data());
        else
            decoder->Decode8(block, coded.data());
    }
    return heard;
}

void TVoiceHandlers::PlayBlockHandler(uint8_t* block, uint32_t length) {
    if (Receive(Context.VoiceEndpoint(), Sound.Decoder.get(), block, length,
                Context.State() == ManagerState::Talking))
        Context.VoiceHeard(TVoiceContext::PlayStream);
    Context.SetInLevel(Level(block, length, Sound.Is16Bit));
    const uint8_t baffle = Context.VoiceBaffle();
    // The baffle compares single bytes, so it suits 8-bit sound only. It follows the metering,
    // which therefore shows the unflattened sample.
    if (!Sound.Is16Bit && baffle != 0)
        ApplyVoiceBaffle(block, length, baffle);
}

void TVoiceHandlers::MemberBlockHandler(uint8_t* block, uint32_t length, uint8_t slot) {
    // A slot beyond the decoder table gets no decoder, and its datagrams land in the block as they
    // are.
    TCodec* decoder = slot < Sound.SlotDecoders.size() ? Sound.SlotDecoders[slot].get() : nullptr;
    if (Receive(Context.MemberEndpoint(slot), decoder, block, length, false))
        Context.VoiceHeard(slot);
    Context.SetInLevel(Level(block, length, Sound.Is16Bit));
    const uint8_t baffle = Context.VoiceBaffle();
    if (!Sound.Is16Bit && baffle != 0)
        ApplyVoiceBaffle(block, length, baffle);
}
