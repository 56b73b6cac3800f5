#pragma once
// Our voice on its way out, one stream per engine: each block the
// microphone (or the autoresponder's file) gives is measured for the
// outgoing meter, coded by the stream's own encoder and sent as one
// datagram, to the partner or to every target of the endpoint.
#include "sound/IVoiceSocket.h"
#include "sound/TCodec.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TVoiceInput {
public:
    // The coding of the quality applied (no encoder for PCM) and the sample
    // width; only while no block is sent.
    void SetCodec(std::unique_ptr<TCodec> encoder) { Encoder = std::move(encoder); }
    void SetSixteenBit(bool on) { Wide = on; }
    TCodec* Codec() const { return Encoder.get(); }

    // Where the blocks go from now on; before the stream that sends starts.
    void Connect(IVoiceSocket* socket, TVoiceRoute route);
    // One block, on the thread that captures or streams the file: meter,
    // encoder, datagram. The encoder may overwrite the block. Without an
    // endpoint nothing is coded or sent.
    void Send(uint8_t* block, uint32_t length);

    // The level of the last block (128 = silence).
    uint8_t Level() const { return LastLevel.load(); }
    // Told each block's level, on the sending thread; set before any stream.
    std::function<void(uint8_t level)> OnLevel;

private:
    std::unique_ptr<TCodec> Encoder;
    bool Wide = false;
    std::atomic<IVoiceSocket*> Socket{nullptr};
    // The file streams on a thread of its own: the route is read as atomics.
    std::atomic<bool> Everyone{false};
    std::atomic<uint32_t> Partner{0};
    std::atomic<uint8_t> LastLevel{128};
    // Grown to the stream's coded block once, never allocated per block.
    std::vector<uint8_t> Coded;
};
