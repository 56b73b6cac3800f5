#include "platform/audio/alsa/TAlsaPcm.h"

#include "platform/audio/DeviceSamples.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA returns negative errno values. Here a missing device, a busy one, lack of memory and a
// refused setting stay distinct; the rest become AudioNoDriver.
int FromAlsa(int err) {
    switch (err) {
    case -ENOENT:
    case -ENODEV:
    case -ENXIO:
        return AudioBadDeviceId;
    case -EBUSY:
        return AudioAllocated;
    case -ENOMEM:
        return AudioNoMem;
    case -EINVAL:
        return AudioBadFormat;
    default:
        return AudioNoDriver;
    }
}

// Brings a stream back after an underrun, an overrun or a suspend.
bool Recover(snd_pcm_t* pcm, int err) {
    // The last argument keeps snd_pcm_recover from printing. After an underrun or overrun it
    // leaves the stream prepared, not running.
    return snd_pcm_recover(pcm, err, 1) == 0;
}

} // namespace

void SilenceAlsaErrors() {
    // The handler is global to the process, and several paths come through here, so it is set once
    // even with threads racing.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(Quiet); });
}

int OpenAlsaPcm(const char* id, snd_pcm_stream_t stream, const TWaveFormat& f,
                snd_pcm_uframes_t blockFrames, snd_pcm_t*& pcm, bool& widened) {
    SilenceAlsaErrors();
    if (f.FormatTag != 1 || (f.BitsPerSample != 8 && f.BitsPerSample != 16) || f.Channels == 0 ||
        blockFrames == 0)
        return AudioBadFormat;
    int err = snd_pcm_open(&pcm, id, stream, 0);
    if (err < 0)
        return FromAlsa(err);
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = f.SamplesPerSec;
    snd_pcm_uframes_t period = blockFrames;
    snd_pcm_uframes_t buffer = blockFrames * 2;
    int dir = 0;
    const bool accessOk = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                          snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0;
    // 8-bit blocks go out at 16 bits wherever the device takes them (see
    // DeviceSamples.h): a server's zero fill is then silence.
    widened = f.BitsPerSample == 8 && accessOk &&
              snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0;
    const snd_pcm_format_t deviceFormat =
        f.BitsPerSample == 8 && !widened ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    const bool formatOk = accessOk && snd_pcm_hw_params_set_format(pcm, hw, deviceFormat) >= 0 &&
                          snd_pcm_hw_params_set_channels(pcm, hw, f.Channels) >= 0 &&
                          snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) >= 0;
    if (!formatOk) {
        snd_pcm_close(pcm);
        pcm = nullptr;
        return AudioBadFormat;
    }
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir);
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0) {
        snd_pcm_close(pcm);
        pcm = nullptr;
        return FromAlsa(err);
    }
    snd_pcm_get_params(pcm, &buffer, &period);
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    if (stream == SND_PCM_STREAM_PLAYBACK) {
        // Ready for a new block as soon as at most one block is waiting.
        const snd_pcm_uframes_t room = buffer > blockFrames ? buffer - blockFrames : buffer;
        snd_pcm_sw_params_set_avail_min(pcm, sw, std::max<snd_pcm_uframes_t>(1, room));
        // Playing starts with the first frame: a stream kept fed with short
        // pieces of silence must not wait for a whole block to gather.
        snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    } else {
        snd_pcm_sw_params_set_avail_min(pcm, sw, std::min(blockFrames, buffer));
    }
    snd_pcm_sw_params(pcm, sw);
    if ((err = snd_pcm_prepare(pcm)) < 0) {
        snd_pcm_close(pcm);
        pcm = nullptr;
        return FromAlsa(err);
    }
    return AudioOk;
}

TAlsaOutputStream::TAlsaOutputStream(snd_pcm_t* pcm, const TWaveFormat& format, bool widened)
    : Pcm(pcm), Format(format), Widened(widened) {}

TAlsaOutputStream::~TAlsaOutputStream() {
    snd_pcm_close(Pcm);
}

int TAlsaOutputStream::Write(const uint8_t* data, size_t length) {
    snd_pcm_uframes_t left = length / Format.BlockAlign;
    const void* from = data;
    size_t frameBytes = Format.BlockAlign;
    if (Widened) {
        Wide.resize(left * Format.Channels);
        WidenSamples(data, Wide.size(), Wide.data());
        from = Wide.data();
        frameBytes *= 2;
    }
    const auto* at = static_cast<const uint8_t*>(from);
    while (left > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(Pcm, at, left);
        if (n < 0) {
            if (!Recover(Pcm, static_cast<int>(n)))
                return AudioInvalidHandle;
            continue;
        }
        left -= n;
        at += n * frameBytes;
    }
    return AudioOk;
}

bool TAlsaOutputStream::WaitForFreeBlock(uint32_t timeoutMs) {
    const int r = snd_pcm_wait(Pcm, static_cast<int>(timeoutMs));
    if (r < 0)
        Recover(Pcm, r);
    // Only a timeout gives false. After an error the caller goes on to Write, which returns the
    // failure if the stream is beyond recovery.
    return r != 0;
}

bool TAlsaOutputStream::WaitAllDone(uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        snd_pcm_sframes_t delay = 0;
        // A stream that is not running, whether it ran dry or never started, has nothing left to
        // wait for. The check comes before the deadline, so a timeout of 0 still looks once.
        if (snd_pcm_state(Pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(Pcm, &delay) < 0 ||
            delay <= 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TAlsaOutputStream::Reset() {
    // Drop throws the queued frames away at once, where a drain would play them out.
    snd_pcm_drop(Pcm);
}

std::optional<uint64_t> TAlsaOutputStream::QueuedFrames() {
    switch (snd_pcm_state(Pcm)) {
    case SND_PCM_STATE_XRUN:
        return 0; // it ran dry; the next write starts it again
    case SND_PCM_STATE_RUNNING:
    case SND_PCM_STATE_PREPARED:
    case SND_PCM_STATE_DRAINING:
    case SND_PCM_STATE_PAUSED:
        break;
    default:
        // Suspended, disconnected or not set up: the queue says nothing
        // about when the speaker will be dry.
        return std::nullopt;
    }
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(Pcm, &delay);
    // The stream can run dry between the state check and this call, which means the same as the
    // XRUN case.
    if (err == -EPIPE)
        return 0;
    if (err < 0)
        return std::nullopt;
    // The delay can be negative, and unsigned it would look like an enormous queue.
    return static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0));
}

TAlsaInputStream::TAlsaInputStream(snd_pcm_t* pcm, const TWaveFormat& format, bool widened)
    : Pcm(pcm), Format(format), Widened(widened) {
    snd_pcm_start(Pcm);
}

TAlsaInputStream::~TAlsaInputStream() {
    snd_pcm_drop(Pcm);
    snd_pcm_close(Pcm);
}

int TAlsaInputStream::Read(uint8_t* data, size_t length, uint32_t timeoutMs) {
    const snd_pcm_uframes_t frames = length / Format.BlockAlign;
    const int ready = snd_pcm_wait(Pcm, static_cast<int>(timeoutMs));
    if (ready == 0)
        return 0;
    if (ready < 0) {
        // A consumer that paused too long overran the ring: start again.
        if (!Recover(Pcm, ready))
            return -AudioInvalidHandle;
        snd_pcm_start(Pcm);
        return 0;
    }
    uint8_t* into = data;
    size_t frameBytes = Format.BlockAlign;
    if (Widened) {
        Wide.resize(frames * Format.Channels);
        into = reinterpret_cast<uint8_t*>(Wide.data());
        frameBytes *= 2;
    }
    snd_pcm_uframes_t got = 0;
    while (got < frames) {
        const snd_pcm_sframes_t n = snd_pcm_readi(Pcm, into + got * frameBytes, frames - got);
        if (n < 0) {
            if (!Recover(Pcm, static_cast<int>(n)))
                return -AudioInvalidHandle;
            snd_pcm_start(Pcm);
            continue;
        }
        got += n;
    }
    if (Widened)
        NarrowSamples(Wide.data(), got * Format.Channels, data);
    return static_cast<int>(got * Format.BlockAlign);
}
