#pragma once
// A playback stream of the virtual card: blocks go into a WAV file at the
// moment the device would start playing them; once it has started, the
// file gets silence wherever the stream runs dry, so the file is a
// real-time record of the output.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TVirtualRoom.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class TVirtualOutputStream : public TAudioOutputStream {
public:
    using Clock = std::chrono::steady_clock;

    // Takes the open file; `onClose` runs when the stream is destroyed;
    // `room` (may be null) hears what is played; the stream plays
    // `clockPpm` parts per million faster than its nominal rate.
    TVirtualOutputStream(std::FILE* file, const TWaveFormat& format, std::function<void()> onClose,
                         std::shared_ptr<TVirtualRoom> room = nullptr, double clockPpm = 0);
    ~TVirtualOutputStream() override;

    int Write(const uint8_t* data, size_t length) override;
    bool WaitForFreeBlock(uint32_t timeoutMs) override;
    bool WaitAllDone(uint32_t timeoutMs) override;
    void Reset() override;
    std::optional<uint64_t> QueuedFrames() override;

    static bool WriteHeader(std::FILE* file, const TWaveFormat& format, uint32_t dataLength);

private:
    uint64_t FramesPlayedBy(Clock::time_point t) const;
    Clock::time_point EndOfFrame(uint64_t frame) const;
    bool WaitQueuedBelow(size_t count, uint32_t timeoutMs);
    void WriteSilence(uint64_t frames);

    std::FILE* File;
    TWaveFormat Format;
    std::function<void()> OnClose;
    bool Started = false;
    Clock::time_point Opened; // when the first block started to play
    uint64_t FramesWritten = 0;
    std::deque<uint64_t> BlockEnds; // frame positions where queued blocks end
    std::shared_ptr<TVirtualRoom> Room;
    double FramesPerUs; // the card's real rate, by its own clock
};
