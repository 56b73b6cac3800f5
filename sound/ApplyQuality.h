#pragma once

#include "sound/QualityFlags.h"

#include <cstdint>
#include <memory>

// What ApplyQuality changes in the sound engine. The engine implements it on
// both of its format records; tests use a fake.
class TQualityTarget {
public:
    virtual ~TQualityTarget() = default;
    // Replaces the current codec instances (null for PCM). `kind` is kept for
    // the decoders that conference slots create when their streams start.
    virtual void SetCodecs(TCodecKind kind, std::unique_ptr<TCodec> encoder,
                           std::unique_ptr<TCodec> decoder) = 0;
    virtual void SetChannels(uint16_t channels) = 0;
    virtual void SetSamplesPerSec(uint32_t rate) = 0;
    virtual void SetBitsPerSample(uint16_t bits) = 0;
    virtual void SetFlags(bool stereo, bool sixteenBit) = 0;
    virtual void SetBlockUnits(uint32_t units) = 0;
};

// Turns a quality byte into the engine's formats, codecs and block size for
// a stream in `role`. Call it only while no stream runs: the audio threads
// read all of this without locks.
void ApplyQuality(uint8_t quality, TStreamRole role, TQualityTarget& sound);

// The bytes of one voice datagram of a stream in `quality` and `role`: one
// block, coded when the quality names a codec.
uint32_t VoiceDatagramBytes(uint8_t quality, TStreamRole role);
