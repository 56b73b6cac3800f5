#pragma once
// Opened ALSA PCM streams moving whole blocks.
#include "platform/audio/TAudioDevice.h"

#include <alsa/asoundlib.h>

// Opens `id` in `stream` direction set up for blocks of blockFrames frames
// in a ring of about two blocks; returns an AudioResult.
int OpenAlsaPcm(const char* id, snd_pcm_stream_t stream, const TWaveFormat& format,
                snd_pcm_uframes_t blockFrames, snd_pcm_t*& pcm);
// ALSA is silent about its own failures; the engine reports them.
void SilenceAlsaErrors();

class TAlsaOutputStream : public TAudioOutputStream {
public:
    TAlsaOutputStream(snd_pcm_t* pcm, const TWaveFormat& format);
    ~TAlsaOutputStream() override;
    int Write(const uint8_t* data, size_t length) override;
    bool WaitForFreeBlock(uint32_t timeoutMs) override;
    bool WaitAllDone(uint32_t timeoutMs) override;
    void Reset() override;
    std::optional<uint64_t> QueuedFrames() override;

private:
    snd_pcm_t* Pcm;
    TWaveFormat Format;
};

class TAlsaInputStream : public TAudioInputStream {
public:
    TAlsaInputStream(snd_pcm_t* pcm, const TWaveFormat& format);
    ~TAlsaInputStream() override;
    int Read(uint8_t* data, size_t length, uint32_t timeoutMs) override;

private:
    snd_pcm_t* Pcm;
    TWaveFormat Format;
};
