#include "sound/TDirectSound.h"

#include "sound/TVoiceProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

TDirectSound::~TDirectSound() {
    StopAllMemberStreams();
    for (SLOT& s : Slots)
        if (s.Thread.joinable())
            s.Thread.detach(); // blocked in a receive nobody will wake; it owns its copies
    MixerStop = true;
    if (Mixer.joinable())
        Mixer.join();
}

int TDirectSound::OpenConferenceOutput(const TWaveFormat& format) {
    if (MixerRunning)
        return AudioOk;
    Format = format;
    // Mixing in short chunks keeps the delay that a new block waits for its
    // buffer to restart at a few tens of milliseconds.
    const uint32_t frames = std::max<uint32_t>(1, format.SamplesPerSec / 25);
    const uint32_t chunk = frames * std::max<uint16_t>(1, format.BlockAlign);
    std::unique_ptr<TAudioOutputStream> out;
    const int result =
        Backend ? Backend->OpenOutput(DeviceIndex, format, chunk, out) : AudioNoDriver;
    if (result != AudioOk)
        return result;
    if (Mixer.joinable())
        Mixer.join();
    MixerStop = false;
    MixerRunning = true;
    Mixer = std::thread(&TDirectSound::MixerThread, this, std::move(out), chunk);
    return AudioOk;
}

void TDirectSound::MixInto(uint8_t* out, size_t length, const std::vector<const uint8_t*>& sources,
                           uint16_t bits) {
    if (bits == 16) {
        for (size_t i = 0; i + 1 < length; i += 2) {
            int sum = 0;
            for (const uint8_t* s : sources)
                sum += static_cast<int16_t>(s[i] | (s[i + 1] << 8));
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

void TDirectSound::RenderChunk(uint8_t* out, uint32_t length) {
    std::vector<std::vector<uint8_t>> pieces;
    {
        std::lock_guard g(Lock);
        for (int i = 0; i < SlotCount; ++i) {
            SLOT& s = Slots[i];
            if (!SlotActive[i] || s.Buffer.empty())
                continue;
            std::vector<uint8_t> piece(length);
            for (uint32_t done = 0; done < length;) {
                const size_t n = std::min<size_t>(length - done, s.Buffer.size() - s.Position);
                std::memcpy(piece.data() + done, s.Buffer.data() + s.Position, n);
                done += static_cast<uint32_t>(n);
                s.Position = (s.Position + n) % s.Buffer.size();
            }
            pieces.push_back(std::move(piece));
        }
    }
    std::vector<const uint8_t*> sources;
    for (const auto& p : pieces)
        sources.push_back(p.data());
    MixInto(out, length, sources, Format.BitsPerSample);
}

void TDirectSound::MixerThread(std::unique_ptr<TAudioOutputStream> out, uint32_t chunk) {
    std::vector<uint8_t> block(chunk);
    const uint32_t timeout = std::max<uint32_t>(1, Format.DurationMs(chunk) * 40);
    while (!MixerStop) {
        RenderChunk(block.data(), chunk);
        if (EchoReference)
            EchoReference->Played(block.data(), chunk);
        if (out->Write(block.data(), chunk) != AudioOk)
            break;
        out->WaitForFreeBlock(timeout);
    }
    out->Reset();
    MixerRunning = false;
}

void TDirectSound::SlotThread(uint8_t slot, uint32_t blockSize, MemberCallback callback) {
    std::vector<uint8_t> block(blockSize);
    while (!SlotStop[slot]) {
        callback(block.data(), blockSize, slot);
        {
            // The new block restarts the slot's buffer from its beginning.
            std::lock_guard g(Lock);
            Slots[slot].Buffer = block;
            Slots[slot].Position = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    {
        std::lock_guard g(Lock);
        Slots[slot].Buffer.clear();
        Slots[slot].Position = 0;
    }
    SlotStop[slot] = 0;
}

void TDirectSound::StartMemberStream(uint8_t slot, MemberCallback callback) {
    if (slot >= SlotCount)
        return;
    SLOT& s = Slots[slot];
    if (s.Thread.joinable())
        s.Thread.join(); // callers wait for a slot to end before reusing it
    SlotStop[slot] = 0;
    SlotActive[slot] = 1;
    s.Thread = std::thread(&TDirectSound::SlotThread, this, slot, BlockSize, std::move(callback));
}

void TDirectSound::StopMemberStream(uint8_t slot) {
    if (slot >= SlotCount)
        return;
    // A slot without a thread would never clear its stop flag.
    if (Slots[slot].Thread.joinable())
        SlotStop[slot] = 1;
    SlotActive[slot] = 0;
}

void TDirectSound::StopAllMemberStreams() {
    for (uint8_t i = 0; i < SlotCount; ++i)
        if (SlotActive[i])
            StopMemberStream(i);
}

void TDirectSound::WaitMemberStream(uint8_t slot) {
    if (slot >= SlotCount)
        return;
    while (SlotStop[slot])
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A slot still playing was not asked to stop: it is not waited for.
    if (!SlotActive[slot] && Slots[slot].Thread.joinable())
        Slots[slot].Thread.join();
}

void TDirectSound::WaitMemberStreams() {
    for (uint8_t i = 0; i < SlotCount; ++i)
        WaitMemberStream(i);
    MixerStop = true;
    if (Mixer.joinable())
        Mixer.join();
    for (auto& active : SlotActive)
        active = 0;
}
