#pragma once
// One received voice stream on its way to the speaker: it takes the
// stream's datagrams as they come (decoding each at once, so the decoder
// follows the encoder), queues them in the playout buffer and hands the
// device its next piece a few ms before the device would run dry (by the
// nominal rate, kept on the device's own clock where it tells its queue). Every
// wait has an end: the socket is waited on in short steps that look at the
// stop request, so stopping never depends on a datagram arriving.
#include "platform/audio/TWaveFormat.h"
#include "sound/IVoiceSocket.h"
#include "sound/TCodec.h"
#include "sound/TDeviceAnchor.h"
#include "sound/TPlayoutBuffer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TVoicePlayout {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a datagram from `sender` (network order) belongs to the stream.
    using Accept = std::function<bool(uint32_t sender)>;
    using Stop = std::function<bool()>;

    // How long before the device runs dry its next piece is handed over.
    static constexpr double MarginMs = 3;
    // The longest single wait, so that a stop is seen promptly.
    static constexpr int StepMs = 20;

    TVoicePlayout(const TWaveFormat& format, uint32_t blockBytes);

    // Fills the device's next piece (up to capacity bytes), silence while
    // a partner who was heard sends nothing: 0 only when stop() holds.
    uint32_t Fill(uint8_t* out, uint32_t capacity, IVoiceSocket* socket, TCodec* decoder,
                  const Accept& accept, const Stop& stop);

    const TPlayoutBuffer& Buffer() const { return Playout; }
    // See TPlayoutBuffer::SetSmooth; set before the stream starts.
    void SetSmooth(bool on) { Playout.SetSmooth(on); }
    // Called for each datagram taken from the partner (audio thread).
    std::function<void()> OnDatagram;
    // The frames the device still has to play, nothing when it cannot tell
    // (then the nominal rate alone is trusted). Asked on the audio thread.
    std::function<std::optional<uint64_t>()> DeviceQueue;
    // How the device's own account corrected the estimate.
    const TDeviceAnchor& Device() const { return Anchor; }

private:
    // Waits until `until` (at most one step) and queues what has come.
    void Receive(IVoiceSocket* socket, TCodec* decoder, const Accept& accept,
                 Clock::time_point until);
    void Queue(const uint8_t* datagram, int length, TCodec* decoder, Clock::time_point at);
    uint32_t Store(uint8_t* out, uint32_t capacity, size_t frames);
    // A short piece of silence, for a device with nothing to play.
    uint32_t Silence(uint8_t* out, uint32_t capacity);
    // Drops from a stream's first piece the part of its lead that the
    // silence still queued in the device already gives; the frames left.
    size_t SkipLead(size_t frames, Clock::time_point now);
    Clock::time_point Deadline() const;

    TWaveFormat Format;
    uint32_t BlockBytes;
    bool Wide;
    uint16_t Channels;
    size_t BlockFrames;
    size_t LeadFrames;
    size_t SilenceFrames;
    bool Heard = false; // the stream has played a block
    TPlayoutBuffer Playout;
    // Where the audio handed to the device so far ends playing.
    Clock::time_point DeviceEnd{};
    TDeviceAnchor Anchor;
    std::vector<uint8_t> Datagram;
    std::vector<uint8_t> Decoded;
    std::vector<int16_t> Frames;
    std::vector<int16_t> Piece;
};
