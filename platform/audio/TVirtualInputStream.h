#pragma once
// A capture stream of the virtual card: block k of the clip is ready one
// block period after block k-1, counted from the start of the stream. Like
// a driver with two buffers, it keeps at most two blocks for a consumer
// that is late; older sound is lost.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TPcmClip.h"
#include "platform/audio/TVirtualRoom.h"

#include <chrono>
#include <memory>

class TVirtualInputStream : public TAudioInputStream {
public:
    using Clock = std::chrono::steady_clock;

    // An empty clip captures silence for ever.
    // `room` (may be null) adds the echo of the speakers and its noise; the
    // stream records `clockPpm` parts per million faster than nominal.
    TVirtualInputStream(TPcmClip clip, bool loop, size_t blockBytes, bool silent,
                        std::shared_ptr<TVirtualRoom> room = nullptr, double clockPpm = 0);

    int Read(uint8_t* data, size_t length, uint32_t timeoutMs) override;

private:
    Clock::time_point ReadyAt(uint64_t block) const;
    bool Exhausted() const;
    void CopyBlock(uint8_t* data, size_t length);

    TPcmClip Clip;
    bool Loop;
    bool Silent;
    size_t BlockBytes;
    Clock::time_point Started;
    uint64_t NextBlock = 0;
    std::shared_ptr<TVirtualRoom> Room;
    TVirtualRoom::TNoise Noise;
    double BytesPerUs; // the card's real rate, by its own clock
};
