#pragma once
// The voice we hear on its way to the speaker, one stream per engine:
// datagrams taken from the voice socket (in a call only the partner's),
// decoded by the stream's own decoder, measured for the incoming meter
// and, at 8 bits, passed through the noise gate. Talk and radio go through
// a playout (TVoicePlayout) on the playback thread; each conference slot
// has a decoder of its own and is taken on the conference's receiving
// thread.
#include "platform/audio/TWaveFormat.h"
#include "sound/IVoiceSocket.h"
#include "sound/TBaseSound.h"
#include "sound/TCodec.h"
#include "sound/TCodecTable.h"
#include "sound/TDirectSound.h"
#include "sound/TVoicePlayout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TVoiceOutput {
public:
    // What OnHeard names for the talk or radio stream; a slot is its number.
    static constexpr int PlayStream = -1;

    // The coding of the quality applied (no decoder for PCM) and the sample
    // width; the slots' decoders go with it. Only while nothing plays.
    void SetCodec(TCodecKind kind, std::unique_ptr<TCodec> decoder);
    void SetSixteenBit(bool on) { Wide = on; }
    TCodec* Codec() const { return Decoder.get(); }
    TCodec* SlotCodec(uint8_t slot) const;

    // A new talk or radio stream: a playout of its own for the format,
    // taking from `socket` whom `route` names. The callback fills the
    // device's next piece (playback thread); 0 once `stop` holds.
    TBaseSound::FillCallback Play(const TWaveFormat& format, uint32_t blockBytes,
                                  IVoiceSocket* socket, TVoiceRoute route, bool smooth,
                                  std::function<std::optional<uint64_t>()> deviceQueue,
                                  const std::atomic<bool>& stop);
    // A conference slot: a fresh decoder for the quality applied, before
    // the slot starts.
    void MakeSlotCodec(uint8_t slot);
    // Where the conference's receiving thread hears the slot from: the
    // socket's descriptor, and one waiting datagram decoded into the block.
    TDirectSound::TMemberSource Member(uint8_t slot, IVoiceSocket* socket);
    // Takes one datagram waiting on `socket` for the slot, decoded into the
    // block; false when none waits.
    bool TakeMember(uint8_t slot, IVoiceSocket& socket, uint8_t* block, uint32_t length);

    // The playout of the latest playback stream (its figures stay readable
    // after the stream has ended); nullptr before the first.
    std::shared_ptr<const TVoicePlayout> LastPlayout();
    // The level of the last piece heard (128 = silence).
    uint8_t Level() const { return LastLevel.load(); }

    // Set before any stream, called on the audio threads: each piece's
    // level; each datagram of the heard peer taken (`slot`, or PlayStream);
    // and the noise gate's threshold, asked for every piece (0 = off).
    std::function<void(uint8_t level)> OnLevel;
    std::function<void(int slot)> OnHeard;
    std::function<uint8_t()> GateThreshold;

private:
    // Meter and gate of what is about to play.
    void Heard(uint8_t* block, uint32_t length);

    TCodecKind Kind = TCodecKind::None;
    std::unique_ptr<TCodec> Decoder;
    std::array<std::unique_ptr<TCodec>, TDirectSound::SlotCount> SlotDecoders;
    bool Wide = false;
    std::atomic<uint8_t> LastLevel{128};
    std::mutex Lock; // Latest
    std::shared_ptr<TVoicePlayout> Latest;
    // Coded blocks of each slot: grown to the stream's block once, never
    // allocated per block.
    std::array<std::vector<uint8_t>, TDirectSound::SlotCount> CodedSlot;
};
