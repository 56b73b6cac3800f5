#include "platform/audio/pulse/TPulseStreams.h"

#include "platform/audio/DeviceSamples.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Poll = std::chrono::milliseconds(2);

size_t DeviceBytes(const TWaveFormat& f, size_t blockBytes) {
    return blockBytes / std::max<uint16_t>(1, f.BlockAlign) * f.Channels * 2;
}

// Waits without the lock, so the loop can work meanwhile; false once the
// time is up.
bool Pause(Clock::time_point until) {
    if (Clock::now() >= until)
        return false;
    std::this_thread::sleep_for(Poll);
    return true;
}

} // namespace

pa_stream* ConnectPulseStream(const TPulseContext& c, bool playback, const std::string& device,
                              const TWaveFormat& f, size_t blockBytes, const char* role,
                              int& result) {
    result = AudioBadFormat;
    if (f.FormatTag != TWaveFormat::PcmFormatTag ||
        (f.BitsPerSample != 8 && f.BitsPerSample != 16) || f.Channels == 0 ||
        f.Channels > PA_CHANNELS_MAX || f.SamplesPerSec == 0 || blockBytes < f.BlockAlign)
        return nullptr;
    pa_sample_spec spec{PA_SAMPLE_S16LE, f.SamplesPerSec, static_cast<uint8_t>(f.Channels)};
    if (!pa_sample_spec_valid(&spec))
        return nullptr;
    pa_proplist* props =
        TPulseContext::StreamProperties(role, playback ? "Quorvane playback" : "Quorvane capture");
    TPulseContext::TLock lock(c);
    pa_stream* s = pa_stream_new_with_proplist(c.Context(), playback ? "Playback" : "Capture",
                                               &spec, nullptr, props);
    pa_proplist_free(props);
    result = AudioNoMem;
    if (!s)
        return nullptr;
    pa_stream_set_state_callback(
        s, [](pa_stream*, void* ctx) { static_cast<const TPulseContext*>(ctx)->Signal(); },
        const_cast<TPulseContext*>(&c));
    // About two blocks in flight, as with the other backends: the server
    // asks for more as soon as one block is left, and plays from the first
    // frame on.
    const auto block = static_cast<uint32_t>(DeviceBytes(f, blockBytes));
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = 2 * block;
    attr.prebuf = static_cast<uint32_t>(pa_frame_size(&spec));
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = block;
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const char* dev = device.empty() ? nullptr : device.c_str();
    const int r = playback ? pa_stream_connect_playback(s, dev, &attr, flags, nullptr, nullptr)
                           : pa_stream_connect_record(s, dev, &attr, flags);
    result = AudioBadDeviceId;
    if (r < 0) {
        pa_stream_unref(s);
        return nullptr;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            pa_stream_unref(s);
            return nullptr;
        }
        c.WaitSignal();
    }
    result = AudioOk;
    return s;
}

TPulseOutputStream::TPulseOutputStream(const TPulseContext& c, pa_stream* s,
                                       const TWaveFormat& format, size_t blockBytes,
                                       const char* role)
    : Ctx(c), Stream(s), Format(format), DeviceBlock(DeviceBytes(format, blockBytes)), Role(role) {
    TPulseContext::TLock lock(Ctx);
    Attach();
}

void TPulseOutputStream::Attach() {
    pa_stream_set_write_callback(Stream, &TPulseOutputStream::OnRequest, this);
}

TPulseOutputStream::~TPulseOutputStream() {
    TPulseContext::TLock lock(Ctx);
    pa_stream_set_write_callback(Stream, nullptr, nullptr);
    pa_stream_set_state_callback(Stream, nullptr, nullptr);
    pa_stream_disconnect(Stream);
    pa_stream_unref(Stream);
}

void TPulseOutputStream::OnRequest(pa_stream*, size_t, void* self) {
    static_cast<TPulseOutputStream*>(self)->Ctx.Signal();
}

int TPulseOutputStream::Write(const uint8_t* data, size_t length) {
    const size_t frames = length / std::max<uint16_t>(1, Format.BlockAlign);
    const void* from = data;
    size_t bytes = frames * Format.BlockAlign;
    if (Format.BitsPerSample == 8) {
        Wide.resize(frames * Format.Channels);
        WidenSamples(data, Wide.size(), Wide.data());
        from = Wide.data();
        bytes = Wide.size() * sizeof(int16_t);
    }
    bool ended;
    {
        TPulseContext::TLock lock(Ctx);
        ended = !PA_STREAM_IS_GOOD(pa_stream_get_state(Stream));
    }
    if (ended && !Reconnect())
        return AudioInvalidHandle;
    TPulseContext::TLock lock(Ctx);
    if (bytes == 0)
        return AudioOk;
    if (pa_stream_write(Stream, from, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return AudioInvalidHandle;
    Dry = false;
    return AudioOk;
}

bool TPulseOutputStream::Reconnect() {
    // The server ended the stream (its device went, and nothing took it
    // over): the call goes on on the default device. Connecting waits for
    // the loop, so it runs without the lock held.
    int result = AudioError;
    pa_stream* again =
        ConnectPulseStream(Ctx, true, {}, Format,
                           DeviceBlock / (Format.Channels * 2) * Format.BlockAlign, Role, result);
    if (!again)
        return false;
    TPulseContext::TLock lock(Ctx);
    pa_stream_set_write_callback(Stream, nullptr, nullptr);
    pa_stream_set_state_callback(Stream, nullptr, nullptr);
    pa_stream_unref(Stream);
    Stream = again;
    Attach();
    Dry = true;
    return true;
}

bool TPulseOutputStream::WaitForFreeBlock(uint32_t timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        TPulseContext::TLock lock(Ctx);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(Stream)))
            return true; // the next write finds out
        const size_t room = pa_stream_writable_size(Stream);
        const pa_buffer_attr* attr = pa_stream_get_buffer_attr(Stream);
        // Free when no more than one block waits to be played.
        const size_t target = attr ? attr->tlength : 2 * DeviceBlock;
        if (room == static_cast<size_t>(-1) || target <= DeviceBlock ||
            room >= std::min(target - DeviceBlock, DeviceBlock))
            return true;
    } while (Pause(until));
    return false;
}

bool TPulseOutputStream::WaitAllDone(uint32_t timeoutMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pa_operation* op = nullptr;
    {
        TPulseContext::TLock lock(Ctx);
        if (Dry || !PA_STREAM_IS_GOOD(pa_stream_get_state(Stream)))
            return true;
        op = pa_stream_drain(Stream, nullptr, nullptr);
        if (!op)
            return false;
    }
    for (;;) {
        {
            TPulseContext::TLock lock(Ctx);
            if (pa_operation_get_state(op) != PA_OPERATION_RUNNING) {
                pa_operation_unref(op);
                Dry = true;
                return true;
            }
        }
        if (!Pause(until)) {
            TPulseContext::TLock lock(Ctx);
            pa_operation_cancel(op);
            pa_operation_unref(op);
            return false;
        }
    }
}

void TPulseOutputStream::Reset() {
    TPulseContext::TLock lock(Ctx);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(Stream)))
        Ctx.Wait(pa_stream_flush(
            Stream,
            [](pa_stream*, int, void* c) { static_cast<const TPulseContext*>(c)->Signal(); },
            const_cast<TPulseContext*>(&Ctx)));
    Dry = true;
}

std::optional<uint64_t> TPulseOutputStream::QueuedFrames() {
    TPulseContext::TLock lock(Ctx);
    if (Dry)
        return 0;
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(Stream)))
        return std::nullopt;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(Stream, &usec, &negative) < 0)
        return std::nullopt;
    if (negative)
        return 0;
    return usec * Format.SamplesPerSec / 1000000;
}

uint32_t TPulseOutputStream::ServerIndex() const {
    TPulseContext::TLock lock(Ctx);
    return pa_stream_get_index(Stream);
}

TPulseInputStream::TPulseInputStream(const TPulseContext& c, pa_stream* s,
                                     const TWaveFormat& format, size_t blockBytes)
    : Ctx(c), Stream(s), Format(format), BlockBytes(blockBytes) {
    TPulseContext::TLock lock(Ctx);
    Attach();
}

void TPulseInputStream::Attach() {
    pa_stream_set_read_callback(
        Stream,
        [](pa_stream*, size_t, void* ctx) { static_cast<const TPulseContext*>(ctx)->Signal(); },
        const_cast<TPulseContext*>(&Ctx));
}

bool TPulseInputStream::Reconnect() {
    // The microphone went and the server ended its stream: the call goes
    // on with the default one.
    int result = AudioError;
    pa_stream* again = ConnectPulseStream(Ctx, false, {}, Format, BlockBytes, "phone", result);
    if (!again)
        return false;
    TPulseContext::TLock lock(Ctx);
    pa_stream_set_read_callback(Stream, nullptr, nullptr);
    pa_stream_set_state_callback(Stream, nullptr, nullptr);
    pa_stream_unref(Stream);
    Stream = again;
    Attach();
    return true;
}

TPulseInputStream::~TPulseInputStream() {
    TPulseContext::TLock lock(Ctx);
    pa_stream_set_read_callback(Stream, nullptr, nullptr);
    pa_stream_set_state_callback(Stream, nullptr, nullptr);
    pa_stream_disconnect(Stream);
    pa_stream_unref(Stream);
}

int TPulseInputStream::Read(uint8_t* data, size_t length, uint32_t timeoutMs) {
    const size_t frames = length / std::max<uint16_t>(1, Format.BlockAlign);
    const size_t want = frames * Format.Channels * 2;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool ended;
        {
            TPulseContext::TLock lock(Ctx);
            ended = !PA_STREAM_IS_GOOD(pa_stream_get_state(Stream));
        }
        if (ended && !Reconnect())
            return -AudioInvalidHandle;
        {
            TPulseContext::TLock lock(Ctx);
            const void* piece = nullptr;
            size_t n = 0;
            while (Heard.size() < want && pa_stream_readable_size(Stream) > 0 &&
                   pa_stream_peek(Stream, &piece, &n) >= 0 && n > 0) {
                // A hole in the record is silence.
                if (piece)
                    Heard.insert(Heard.end(), static_cast<const uint8_t*>(piece),
                                 static_cast<const uint8_t*>(piece) + n);
                else
                    Heard.insert(Heard.end(), n, 0);
                pa_stream_drop(Stream);
            }
        }
        if (Heard.size() >= want)
            break;
        if (!Pause(until))
            return 0;
    }
    Wide.resize(want / 2);
    for (size_t i = 0; i < Wide.size(); ++i)
        Wide[i] = static_cast<int16_t>(Heard[2 * i] | (Heard[2 * i + 1] << 8));
    Heard.erase(Heard.begin(), Heard.begin() + static_cast<long>(want));
    if (Format.BitsPerSample == 8)
        NarrowSamples(Wide.data(), Wide.size(), data);
    else
        std::copy_n(reinterpret_cast<const uint8_t*>(Wide.data()), want, data);
    return static_cast<int>(frames * Format.BlockAlign);
}
