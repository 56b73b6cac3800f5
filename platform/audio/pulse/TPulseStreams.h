#pragma once
// Playback and capture streams on the sound server. Both travel as signed
// 16-bit whatever the blocks' width (see DeviceSamples.h), carry our
// application's properties and a media role, and start with the first
// frame written. A stream whose device goes away plays (or records) on
// wherever the server puts it; one the server ended starts again on the
// default device.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/pulse/TPulseContext.h"

#include <deque>
#include <string>
#include <vector>

// Opens a stream; returns an AudioResult and the stream (nullptr on failure).
// `device` empty is the server's default.
pa_stream* ConnectPulseStream(const TPulseContext& c, bool playback, const std::string& device,
                              const TWaveFormat& format, size_t blockBytes, const char* role,
                              int& result);

class TPulseOutputStream : public TAudioOutputStream {
public:
    TPulseOutputStream(const TPulseContext& c, pa_stream* s, const TWaveFormat& format,
                       size_t blockBytes, const char* role);
    ~TPulseOutputStream() override;
    int Write(const uint8_t* data, size_t length) override;
    bool WaitForFreeBlock(uint32_t timeoutMs) override;
    bool WaitAllDone(uint32_t timeoutMs) override;
    void Reset() override;
    std::optional<uint64_t> QueuedFrames() override;

    // The server's index of the stream (for tests and the mixer).
    uint32_t ServerIndex() const;

private:
    static void OnRequest(pa_stream*, size_t, void* self);
    void Attach();
    bool Reconnect();

    const TPulseContext& Ctx;
    pa_stream* Stream;
    TWaveFormat Format;
    size_t DeviceBlock; // one block as the server takes it
    const char* Role;
    // Nothing written since the stream opened, drained or was reset. The
    // server's underflow notices are not used: one that comes after the
    // next write would call a full device dry.
    bool Dry = true;
    std::vector<int16_t> Wide;
};

class TPulseInputStream : public TAudioInputStream {
public:
    TPulseInputStream(const TPulseContext& c, pa_stream* s, const TWaveFormat& format,
                      size_t blockBytes);
    ~TPulseInputStream() override;
    int Read(uint8_t* data, size_t length, uint32_t timeoutMs) override;

private:
    void Attach();
    bool Reconnect();

    const TPulseContext& Ctx;
    pa_stream* Stream;
    TWaveFormat Format;
    size_t BlockBytes;
    std::deque<uint8_t> Heard; // 16-bit bytes taken from the server, not yet read
    std::vector<int16_t> Wide;
};
