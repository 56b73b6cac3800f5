#include "sound/TDirectSound.h"

#include "sound/TVoiceProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TDirectSound::~TDirectSound() {
    StopAllMemberStreams();
    for (uint8_t i = 0; i < SlotCount; ++i)
        WaitMemberStream(i);
    StopReceiver();
    MixerStop = true;
    if (Mixer.joinable())
        Mixer.join();
    if (WakeFd >= 0)
        close(WakeFd);
}

uint32_t TDirectSound::ChunkFrames() const {
    // 80 ms: the mixer wakes twelve times a second, and a member's new
    // block waits for the next chunk no longer than a sixth of a conference
    // block at most rates.
    return std::max<uint32_t>(1, Format.SamplesPerSec * 2 / 25);
}

int TDirectSound::OpenConferenceOutput(const TWaveFormat& format) {
    // With a mixer already running, the call succeeds but the new format is ignored.
    if (MixerRunning)
        return AudioOk;
    Format = format;
    const uint32_t chunk = ChunkFrames() * std::max<uint16_t>(1, format.BlockAlign);
    std::unique_ptr<TAudioOutputStream> out;
    const int result =
        Backend ? Backend->OpenOutput(DeviceIndex, format, chunk, out) : AudioNoDriver;
    if (result != AudioOk)
        return result;
    // A mixer that ended on a failed write has cleared MixerRunning, yet its thread object is
    // still joinable, and assigning a new thread over it would terminate the program.
    if (Mixer.joinable())
        Mixer.join();
    MixerStop = false;
    MixerRunning = true;
    Mixer = std::thread(&TDirectSound::MixerThread, this, std::move(out), chunk);
    return AudioOk;
}

// Each source must hold at least `length` bytes. With no sources the sum stays 0, which writes
// silence: 0 for 16-bit, 128 for 8-bit.
void TDirectSound::MixInto(uint8_t* out, size_t length, const std::vector<const uint8_t*>& sources,
                           uint16_t bits) {
    if (bits == 16) {
        for (size_t i = 0; i + 1 < length; i += 2) {
            int sum = 0;
            for (const uint8_t* s : sources)
                sum += static_cast<int16_t>(s[i] | (s[i + 1] << 8));
            // Clipping happens once, after all sources are added: 30000 + 10000 becomes 32767
            // instead of wrapping to a negative sample.
            sum = std::clamp(sum, -32768, 32767);
            out[i] = static_cast<uint8_t>(sum & 0xFF);
            out[i + 1] = static_cast<uint8_t>((sum >> 8) & 0xFF);
        }
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        int sum = 0;
        for (const uint8_t* s : sources)
            sum += s[i] - 128;
        out[i] = static_cast<uint8_t>(std::clamp(sum, -128, 127) + 128);
    }
}

namespace {

constexpr double SlotMarginMs = 5;

// Bytes are joined low first. An 8-bit sample is centred on zero and scaled: 128 becomes 0, 255
// becomes 32512 and 0 becomes -32768.
void ToFrames(const uint8_t* in, size_t frames, uint16_t channels, bool wide, int16_t* out) {
    const size_t n = frames * channels;
    if (wide)
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
    else
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<int16_t>((in[i] - 128) * 256);
}

// The 8-bit path rounds to the nearest step by adding 128 before the shift. The clamp is needed at
// the top: 32767 gives 128 + 128 = 256, which would wrap to 0 as a byte.
void FromFrames(const int16_t* in, size_t samples, bool wide, uint8_t* out) {
    if (wide)
        for (size_t i = 0; i < samples; ++i) {
            out[2 * i] = static_cast<uint8_t>(in[i] & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>((in[i] >> 8) & 0xFF);
        }
    else
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<uint8_t>(std::clamp(((in[i] + 128) >> 8) + 128, 0, 255));
}

} // namespace

void TDirectSound::TakeFrames(SLOT& s, int16_t* out, size_t frames,
                              std::chrono::steady_clock::time_point now,
                              std::vector<int16_t>& piece) {
    const uint16_t channels = std::max<uint16_t>(Format.Channels, 1);
    // Grows once for the slots' block, not chunk by chunk.
    if (piece.size() < s.Playout.MaxFill() * channels)
        piece.resize(s.Playout.MaxFill() * channels);
    // Takes need not match the chunk, so the surplus stays in Ready for the next call. If 320 mono
    // frames are wanted and each take yields 200, two takes leave 80, which at 8000 Hz puts
    // Deadline 10 ms after now.
    while (s.Ready.size() < frames * channels) {
        const size_t got = s.Playout.Fill(piece.data(), now);
        if (got == 0) {
            s.Ready.resize(frames * channels, 0); // nothing to play: silence
            break;
        }
        s.Ready.insert(s.Ready.end(), piece.begin(),
                       piece.begin() + static_cast<long>(got * channels));
    }
    std::copy_n(s.Ready.begin(), frames * channels, out);
    s.Ready.erase(s.Ready.begin(), s.Ready.begin() + static_cast<long>(frames * channels));
    // What is left plays before the slot's next audio is needed.
    const uint32_t rate = std::max<uint32_t>(Format.SamplesPerSec, 1);
    s.Deadline = now + std::chrono::microseconds((s.Ready.size() / channels) * 1000000 / rate);
}

void TDirectSound::RenderChunk(uint8_t* out, uint32_t length, TMixScratch& scratch) {
    const uint16_t channels = std::max<uint16_t>(Format.Channels, 1);
    const bool wide = Format.BitsPerSample == 16;
    const size_t frames = length / std::max<uint16_t>(1, Format.BlockAlign);
    const size_t written = frames * channels * (wide ? 2 : 1);
    // One time is used for all slots, so their playouts are judged at the same instant.
    const auto now = std::chrono::steady_clock::now();
    scratch.Sources.clear();
    {
        // The lock covers taking and converting only. MixInto reads just the scratch buffers, so
        // slot threads can push while it sums.
        std::lock_guard g(Lock);
        for (int i = 0; i < SlotCount; ++i) {
            SLOT& s = Slots[i];
            // A stopped slot is dropped here even with audio still queued, so it falls silent from
            // the next chunk.
            if (!SlotActive[i] || (!s.Playout.Active() && s.Playout.Queued() == 0))
                continue;
            TakeFrames(s, scratch.Frames.data(), frames, now, scratch.Piece);
            uint8_t* piece = scratch.Slots[i].data();
            FromFrames(scratch.Frames.data(), frames * channels, wide, piece);
            // Bytes past the last whole sample get the format's silence value, so nothing from an
            // earlier chunk is mixed in.
            std::fill(piece + std::min<size_t>(written, length), piece + length, wide ? 0 : 128);
            scratch.Sources.push_back(piece);
        }
    }
    MixInto(out, length, scratch.Sources, Format.BitsPerSample);
}

void TDirectSound::MixerThread(std::unique_ptr<TAudioOutputStream> out, uint32_t chunk) {
    std::vector<uint8_t> block(chunk);
    TMixScratch scratch;
    scratch.Frames.resize(static_cast<size_t>(ChunkFrames()) *
                          std::max<uint16_t>(Format.Channels, 1));
    for (auto& slot : scratch.Slots)
        slot.resize(chunk);
    scratch.Sources.reserve(SlotCount);
    // Forty chunk lengths: a 40 ms chunk allows 1600 ms.
    const uint32_t timeout = std::max<uint32_t>(1, Format.DurationMs(chunk) * 40);
    while (!MixerStop) {
        RenderChunk(block.data(), chunk, scratch);
        if (EchoReference)
            EchoReference->Played(block.data(), chunk);
        // A failed write ends mixing for the whole conference; OutputOpen then turns false, while
        // the slot threads keep running until they are stopped.
        if (out->Write(block.data(), chunk) != AudioOk)
            break;
        out->WaitForFreeBlock(timeout);
    }
    out->Reset();
    MixerRunning = false;
}

void TDirectSound::Signal() {
    if (WakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(WakeFd, &one, sizeof one);
    }
}

void TDirectSound::Queue(SLOT& s, const uint8_t* block, size_t frames,
                         std::vector<int16_t>& decoded) {
    const uint16_t channels = std::max<uint16_t>(Format.Channels, 1);
    ToFrames(block, frames, channels, Format.BitsPerSample == 16, decoded.data());
    const auto now = std::chrono::steady_clock::now();
    const auto deadline =
        s.Playout.Active()
            ? s.Deadline - std::chrono::microseconds(static_cast<long>(SlotMarginMs * 1000))
            : now;
    s.Playout.Push(decoded.data(), frames, now, deadline);
}

void TDirectSound::ReceiverThread(uint32_t blockSize) {
    std::vector<uint8_t> block(blockSize);
    const uint16_t channels = std::max<uint16_t>(Format.Channels, 1);
    const size_t frames = blockSize / std::max<uint16_t>(1, Format.BlockAlign);
    std::vector<int16_t> decoded(frames * channels);
    std::array<pollfd, SlotCount + 1> waits{};
    std::array<uint8_t, SlotCount + 1> slotOf{};
    std::array<TMemberSource, SlotCount> sources;
    while (!ReceiverStop) {
        // Which slots to listen to, taken afresh on every wake: a stopped
        // slot is let go here (its playout emptied, its stop acknowledged),
        // and from then on its member's endpoint may go.
        size_t n = 0;
        waits[n++] = {WakeFd, POLLIN, 0};
        bool without = false; // a slot whose endpoint does not exist yet
        bool broken = false;  // one that cannot be waited on
        {
            std::lock_guard g(Lock);
            for (uint8_t i = 0; i < SlotCount; ++i) {
                if (SlotStop[i]) {
                    Slots[i].Playout.Reset();
                    Slots[i].Ready.clear();
                    sources[i] = {};
                    SlotStop[i] = 0;
                    continue;
                }
                if (!SlotActive[i])
                    continue;
                if (!sources[i].Take)
                    sources[i] = Slots[i].Source;
                const int fd = sources[i].Descriptor ? sources[i].Descriptor() : -1;
                if (fd < 0) {
                    without = true;
                    continue;
                }
                slotOf[n] = i;
                waits[n++] = {fd, POLLIN, 0};
            }
        }
        // Asleep until a member sends or a slot starts or stops; only an
        // endpoint still to come is looked for again, every 20 ms.
        if (poll(waits.data(), n, without ? 20 : -1) <= 0)
            continue;
        if (waits[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t r = read(WakeFd, &count, sizeof count);
        }
        for (size_t k = 1; k < n; ++k) {
            const uint8_t i = slotOf[k];
            if (!(waits[k].revents & POLLIN)) {
                // A descriptor that cannot be waited on would wake us at
                // once, again and again: the slot is looked at on the
                // next wake only.
                if (waits[k].revents & (POLLERR | POLLNVAL))
                    broken = true;
                continue;
            }
            // Everything waiting, as it came; decoding here keeps each
            // slot's decoder in step with its member's encoder.
            while (!SlotStop[i] && sources[i].Take(block.data(), blockSize)) {
                std::lock_guard g(Lock);
                if (!SlotStop[i])
                    Queue(Slots[i], block.data(), frames, decoded);
            }
        }
        if (broken)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TDirectSound::StartMemberStream(uint8_t slot, TMemberSource source) {
    if (slot >= SlotCount)
        return;
    WaitMemberStream(slot); // callers wait for a slot to end before reusing it
    if (WakeFd < 0)
        WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    SLOT& s = Slots[slot];
    {
        std::lock_guard g(Lock);
        const size_t frames = BlockSize / std::max<uint16_t>(1, Format.BlockAlign);
        s.Playout.SetSmooth(SmoothPlayback);
        const uint16_t channels = std::max<uint16_t>(Format.Channels, 1);
        s.Playout.Configure(std::max<uint32_t>(Format.SamplesPerSec, 1000), channels, frames,
                            SlotMarginMs);
        s.Ready.clear();
        // At most a chunk short of a take, then one take more.
        s.Ready.reserve((ChunkFrames() + s.Playout.MaxFill()) * channels);
        s.Source = std::move(source);
        SlotStop[slot] = 0;
        SlotActive[slot] = 1;
    }
    if (!Receiver.joinable()) {
        ReceiverStop = false;
        Receiver = std::thread(&TDirectSound::ReceiverThread, this, BlockSize);
    }
    Signal();
}

void TDirectSound::StopMemberStream(uint8_t slot) {
    if (slot >= SlotCount)
        return;
    // Without a receiving thread nobody would acknowledge the stop.
    if (Receiver.joinable() && SlotActive[slot])
        SlotStop[slot] = 1;
    SlotActive[slot] = 0;
    Signal();
}

void TDirectSound::StopAllMemberStreams() {
    for (uint8_t i = 0; i < SlotCount; ++i)
        if (SlotActive[i])
            StopMemberStream(i);
}

void TDirectSound::WaitMemberStream(uint8_t slot) {
    if (slot >= SlotCount)
        return;
    // The receiving thread lets go of a slot as soon as it wakes; one stuck
    // past the limit is not waited for forever.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitMs);
    while (SlotStop[slot] && Receiver.joinable() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TDirectSound::StopReceiver() {
    if (!Receiver.joinable())
        return;
    ReceiverStop = true;
    Signal();
    Receiver.join();
}

void TDirectSound::WaitMemberStreams() {
    for (uint8_t i = 0; i < SlotCount; ++i)
        WaitMemberStream(i);
    StopReceiver();
    for (auto& stop : SlotStop)
        stop = 0;
    MixerStop = true;
    if (Mixer.joinable())
        Mixer.join();
    for (auto& active : SlotActive)
        active = 0;
}
