#include "sound/TVoicePlayout.h"

#include <algorithm>
#include <cstring>
#include <thread>

TVoicePlayout::TVoicePlayout(const TWaveFormat& format, uint32_t blockBytes)
    : Format(format), BlockBytes(blockBytes), Wide(format.BitsPerSample == 16),
      Channels(std::max<uint16_t>(format.Channels, 1)), Anchor(format.SamplesPerSec) {
    const uint32_t frameBytes = Channels * (Wide ? 2u : 1u);
    BlockFrames = std::max<size_t>(1, blockBytes / frameBytes);
    Playout.Configure(std::max<uint32_t>(format.SamplesPerSec, 1000), Channels, BlockFrames,
                      MarginMs);
    Datagram.resize(blockBytes);
    Decoded.resize(blockBytes);
    Frames.resize(BlockFrames * Channels);
    Piece.resize(Playout.MaxFill() * Channels);
    // The lead a stream starts with (see TPlayoutBuffer::Fill); the device
    // is kept between the margin and that much more of silence.
    LeadFrames = static_cast<size_t>((TPlayoutBuffer::SafetyMs + MarginMs) *
                                     std::max<uint32_t>(format.SamplesPerSec, 1000) / 1000);
    SilenceFrames = std::max<size_t>(1, LeadFrames);
}

TVoicePlayout::Clock::time_point TVoicePlayout::Deadline() const {
    return DeviceEnd - std::chrono::microseconds(static_cast<long>(MarginMs * 1000));
}

void TVoicePlayout::Queue(const uint8_t* datagram, int length, TCodec* decoder,
                          Clock::time_point at) {
    const uint8_t* pcm = datagram;
    size_t bytes = static_cast<size_t>(length);
    if (decoder) {
        // A short datagram is still decoded over the whole block, so the
        // decoder keeps step; it takes the bytes that did not come as zero.
        const auto length = static_cast<uint32_t>(bytes);
        if (Wide)
            decoder->Decode16(reinterpret_cast<int16_t*>(Decoded.data()), datagram, length);
        else
            decoder->Decode8(Decoded.data(), datagram, length);
        pcm = Decoded.data();
        bytes = BlockBytes;
    }
    // Only whole frames that came are played: a short datagram leaves no
    // stale bytes in the speaker.
    const size_t frames = std::min(BlockFrames, bytes / (Channels * (Wide ? 2u : 1u)));
    const size_t samples = frames * Channels;
    if (Wide)
        for (size_t i = 0; i < samples; ++i)
            Frames[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    else
        for (size_t i = 0; i < samples; ++i)
            Frames[i] = static_cast<int16_t>((pcm[i] - 128) * 256);
    Playout.Push(Frames.data(), frames, at, Deadline());
}

void TVoicePlayout::Receive(IVoiceSocket* socket, TCodec* decoder, const Accept& accept,
                            Clock::time_point until) {
    // The socket is waited on in whole ms, and rounding up would eat into
    // the margin: whole ms are waited on, the rest slept exactly, and then
    // what has come is taken without waiting.
    const auto left = until - Clock::now();
    // With 3.4 ms left the socket is waited on for 3 ms, with 0.4 ms left the thread sleeps, and
    // with 50 ms left the wait is cut to StepMs. Past the deadline, ms stays 0 and the socket is
    // just polled.
    int ms = 0;
    if (left >= std::chrono::milliseconds(1))
        ms = static_cast<int>(std::min<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(left).count(), StepMs));
    else if (left > Clock::duration::zero())
        std::this_thread::sleep_until(until);
    const int ready = socket ? socket->WaitReadable(ms) : -1;
    // A missing or failing socket returns at once, so the time is slept here instead; otherwise
    // Fill would spin until its deadline.
    if (ready < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (ready <= 0)
        return;
    size_t size = BlockBytes;
    if (decoder) {
        decoder->SetBlockSize(BlockBytes, Wide ? 1 : 0);
        size = std::min<size_t>(decoder->EncodedSize(), Datagram.size());
    }
    // Everything waiting is drained, so a burst is queued in one go. Datagrams that accept refuses
    // are dropped before they reach the decoder, whose state they would disturb.
    for (;;) {
        uint32_t sender = 0;
        const int got = socket->ReceiveNow(&sender, Datagram.data(), size);
        if (got < 0)
            return;
        if (accept && !accept(sender))
            continue;
        if (OnDatagram)
            OnDatagram();
        Queue(Datagram.data(), got, decoder, Clock::now());
    }
}

uint32_t TVoicePlayout::Store(uint8_t* out, uint32_t capacity, size_t frames) {
    const size_t samples = std::min<size_t>(frames * Channels, capacity / (Wide ? 2u : 1u));
    if (Wide)
        for (size_t i = 0; i < samples; ++i) {
            out[2 * i] = static_cast<uint8_t>(Piece[i] & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>((Piece[i] >> 8) & 0xFF);
        }
    else
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<uint8_t>(std::clamp(((Piece[i] + 128) >> 8) + 128, 0, 255));
    // A capacity that ends inside a frame is cut back: 7 bytes of 16-bit stereo hold 3 samples, of
    // which 2 are reported, or 4 bytes.
    const size_t whole = samples / Channels * Channels;
    const auto now = Clock::now();
    // If the device has already run dry, its new end counts from now, not from the past. At 8000
    // Hz, 160 frames add 20000 microseconds.
    DeviceEnd = std::max(DeviceEnd, now) +
                std::chrono::microseconds(static_cast<long>(
                    whole / Channels * 1000000 / std::max<uint32_t>(Format.SamplesPerSec, 1)));
    return static_cast<uint32_t>(whole * (Wide ? 2u : 1u));
}

uint32_t TVoicePlayout::Fill(uint8_t* out, uint32_t capacity, IVoiceSocket* socket, TCodec* decoder,
                             const Accept& accept, const Stop& stop) {
    if (DeviceQueue) {
        const auto now = Clock::now();
        DeviceEnd = Anchor.Correct(DeviceEnd, DeviceQueue(), now);
    }
    while (!stop()) {
        const auto now = Clock::now();
        const bool due =
            Playout.Active() ? Playout.HasBlock() || now >= Deadline() : Playout.Queued() > 0;
        if (due) {
            const bool starting = !Playout.Active();
            size_t frames = Playout.Fill(Piece.data(), now);
            if (starting && Playout.Active()) {
                frames = SkipLead(frames, now);
                Heard = true;
            }
            if (frames > 0)
                return Store(out, capacity, frames);
            continue; // the stream ran dry: wait for its next block
        }
        // Once the partner has gone quiet the device still gets silence on
        // time: a server fills a gap with what it likes, and for some
        // formats that is full scale. Before the first block the device
        // waits unfed, as it always has: silence written then moved the
        // echo canceller's start (the far end's speech came through it
        // measurably worse). Playback without smoothing is kept as it
        // always was, for comparison: the device runs dry where nothing came.
        if (Playout.IsSmooth() && Heard && !Playout.Active() && now >= Deadline()) {
            Receive(socket, decoder, accept, now); // what has come plays at once
            if (Playout.Queued() == 0)
                return Silence(out, capacity);
            continue;
        }
        Receive(socket, decoder, accept,
                Playout.Active() || Playout.IsSmooth() ? Deadline()
                                                       : now + std::chrono::milliseconds(StepMs));
    }
    return 0;
}

size_t TVoicePlayout::SkipLead(size_t frames, Clock::time_point now) {
    // The silence a stream starts with gives its next block room to be a
    // little late; what silence the device still holds does the same, so
    // only the rest of the lead is added.
    const auto held = std::max(DeviceEnd - now, Clock::duration::zero());
    const auto heldFrames = static_cast<size_t>(std::chrono::duration<double>(held).count() *
                                                std::max<uint32_t>(Format.SamplesPerSec, 1));
    const size_t skip = std::min({LeadFrames, heldFrames, frames});
    std::copy(Piece.begin() + static_cast<long>(skip * Channels),
              Piece.begin() + static_cast<long>(frames * Channels), Piece.begin());
    return frames - skip;
}

uint32_t TVoicePlayout::Silence(uint8_t* out, uint32_t capacity) {
    const size_t frames =
        std::min(SilenceFrames, static_cast<size_t>(capacity / (Channels * (Wide ? 2u : 1u))));
    std::fill_n(Piece.begin(), frames * Channels, int16_t{0});
    return Store(out, capacity, frames);
}
