#pragma once
// Opened ALSA PCM streams moving whole blocks.
#include "platform/audio/TAudioDevice.h"

#include <alsa/asoundlib.h>

#include <vector>

// Opens `id` in `stream` direction set up for blocks of blockFrames frames
// in a ring of about two blocks; returns an AudioResult. `widened` says
// that 8-bit blocks travel at 16 bits on the device.
int OpenAlsaPcm(const char* id, snd_pcm_stream_t stream, const TWaveFormat& format,
                snd_pcm_uframes_t blockFrames, snd_pcm_t*& pcm, bool& widened);
// ALSA is silent about its own failures; the engine reports them.
void SilenceAlsaErrors();

class TAlsaOutputStream : public TAudioOutputStream {
public:
    TAlsaOutputStream(snd_pcm_t* pcm, const TWaveFormat& format, bool widened);
    ~TAlsaOutputStream() override;
    int Write(const uint8_t* data, size_t length) override;
    bool WaitForFreeBlock(uint32_t timeoutMs) override;
    bool WaitAllDone(uint32_t timeoutMs) override;
    void Reset() override;
    std::optional<uint64_t> QueuedFrames() override;

private:
    snd_pcm_t* Pcm;
    TWaveFormat Format;
    bool Widened;
    std::vector<int16_t> Wide; // the block as the device takes it
};

class TAlsaInputStream : public TAudioInputStream {
public:
    TAlsaInputStream(snd_pcm_t* pcm, const TWaveFormat& format, bool widened);
    ~TAlsaInputStream() override;
    int Read(uint8_t* data, size_t length, uint32_t timeoutMs) override;

private:
    snd_pcm_t* Pcm;
    TWaveFormat Format;
    bool Widened;
    std::vector<int16_t> Wide; // the block as the device takes it
};
