#pragma once
// The sound card as the audio engine sees it: output and input streams that
// move whole blocks, a list of devices, a format query and a mixer. One
// backend class per audio system implements it (ALSA, the virtual card),
// each adding itself to TAudioBackendRegistry.
#include "platform/audio/TWaveFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAudioMixer;

// Device results. The numbers are those the engine's error table is keyed by,
// so a backend reports a refused format as BadFormat whatever its own code.
enum AudioResult : int {
    AudioOk = 0,
    AudioError = 1, // unspecified failure
    AudioBadDeviceId = 2,
    AudioAllocated = 4,
    AudioInvalidHandle = 5,
    AudioNoDriver = 6,
    AudioNoMem = 7,
    AudioBadFormat = 32,
    AudioStillPlaying = 33,
    AudioUnprepared = 34,
    AudioSync = 35,
};

// One open playback stream. At most two blocks are ever queued: the engine
// writes a block, then waits until fewer than two are waiting to play.
class TAudioOutputStream {
public:
    virtual ~TAudioOutputStream() = default;
    // Queues one block; returns an AudioResult.
    virtual int Write(const uint8_t* data, size_t length) = 0;
    // Waits until fewer than two blocks are queued; false on timeout.
    virtual bool WaitForFreeBlock(uint32_t timeoutMs) = 0;
    // Waits until every queued block has played; false on timeout.
    virtual bool WaitAllDone(uint32_t timeoutMs) = 0;
    // Drops what is queued, so that closing does not wait for it.
    virtual void Reset() = 0;
    // How many frames the device still has to play before what was written
    // so far has been heard: 0 when it ran dry, nothing when it cannot
    // tell. A card's clock is never exactly its nominal rate, so only the
    // device itself knows when it will run dry.
    virtual std::optional<uint64_t> QueuedFrames() { return std::nullopt; }
};

// One open, started capture stream that delivers whole blocks.
class TAudioInputStream {
public:
    virtual ~TAudioInputStream() = default;
    // Waits at most timeoutMs for the next recorded block and copies it into
    // data; returns its length, 0 on timeout, or -AudioResult on failure.
    virtual int Read(uint8_t* data, size_t length, uint32_t timeoutMs) = 0;
};

// What an output stream plays, for a sound server's policy (a call may
// quiet the music; an event sound is a short chime).
enum class TAudioUse { Voice, Event };

class TAudioBackend {
public:
    virtual ~TAudioBackend() = default;
    // Readable device names in a stable order; the index is the device
    // number, and device 0 is the system default where the backend has one.
    virtual std::vector<std::string> OutputDeviceNames() = 0;
    virtual std::vector<std::string> InputDeviceNames() = 0;
    // Opens device `index` for blocks of blockBytes bytes; returns an
    // AudioResult and sets `out` on success.
    virtual int OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                           std::unique_ptr<TAudioOutputStream>& out) = 0;
    virtual int OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                          std::unique_ptr<TAudioInputStream>& out) = 0;
    // As OpenOutput, for a stream of the given use; a backend that cannot
    // tell the server plays every use alike.
    virtual int OpenOutputFor(TAudioUse, unsigned index, const TWaveFormat& format,
                              size_t blockBytes, std::unique_ptr<TAudioOutputStream>& out) {
        return OpenOutput(index, format, blockBytes, out);
    }
    // The devices the user chose (indexes of the lists); the mixer acts on
    // them where the backend's mixer has one control per device.
    virtual void DevicesChosen(unsigned /*output*/, unsigned /*input*/) {}
    // Whether the default output device plays this format (opens nothing
    // that stays open).
    virtual bool SupportsOutputFormat(const TWaveFormat& format) = 0;
    // The system mixer, or nullptr when there is none.
    virtual TAudioMixer* Mixer() = 0;
};
