/*
 * Delivers a clip as a capture stream paced by a steady clock. Read drops the blocks it is too
 * late for, sleeps until the next is ready, fills it through CopyBlock, hands it to the room if
 * there is one and advances NextBlock. That counter is the position in time and in the clip alike,
 * so a dropped block also skips its stretch of sound. Nothing here locks, so Read calls must not
 * overlap.
 */
#include "platform/audio/TVirtualInputStream.h"

#include <algorithm>
#include <cstring>
#include <thread>

// The lower bound of 1 keeps BytesPerUs above zero for ReadyAt, which divides by it. At 32000
// bytes per second and 0 ppm it is 0.032, so a block of 640 bytes takes 20000 microseconds.
TVirtualInputStream::TVirtualInputStream(TPcmClip clip, bool loop, size_t blockBytes, bool silent,
                                         std::shared_ptr<TVirtualRoom> room, double clockPpm)
    : Clip(std::move(clip)), Loop(loop), Silent(silent), BlockBytes(blockBytes),
      Started(Clock::now()), Room(std::move(room)),
      BytesPerUs(std::max<uint32_t>(1, Clip.Format.AvgBytesPerSec) * (1 + clockPpm * 1e-6) / 1e6) {
    if (Room)
        Noise = Room->NoiseFor(Clip.Format);
}

TVirtualInputStream::Clock::time_point TVirtualInputStream::ReadyAt(uint64_t block) const {
    const uint64_t bytes = (block + 1) * BlockBytes;
    return Started +
           std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(bytes) / BytesPerUs));
}

bool TVirtualInputStream::Exhausted() const {
    // A last block that is only partly filled still counts: 1000 bytes in blocks of 640 give two
    // blocks.
    return !Silent && !Loop && NextBlock * BlockBytes >= Clip.Data.size();
}

void TVirtualInputStream::CopyBlock(uint8_t* data, size_t length) {
    const uint8_t quiet = Clip.Format.BitsPerSample == 8 ? 128 : 0;
    if (Silent || Clip.Data.empty()) {
        std::memset(data, quiet, length);
        return;
    }
    const size_t size = Clip.Data.size();
    // When looping, block 2 of 640 bytes in a clip of 1000 starts at 1280 % 1000 = 280.
    size_t from = Loop ? (NextBlock * BlockBytes) % size : NextBlock * BlockBytes;
    for (size_t done = 0; done < length;) {
        if (from >= size) {
            if (!Loop) {
                // The end of the file: the rest of the last block is silence.
                std::memset(data + done, quiet, length - done);
                return;
            }
            from = 0;
        }
        const size_t n = std::min(length - done, size - from);
        std::memcpy(data + done, Clip.Data.data() + from, n);
        done += n;
        from += n;
    }
}

int TVirtualInputStream::Read(uint8_t* data, size_t length, uint32_t timeoutMs) {
    const auto now = Clock::now();
    // Blocks the consumer was too late for are gone, as with two buffers.
    while (ReadyAt(NextBlock + 2) <= now)
        ++NextBlock;
    const auto deadline = now + std::chrono::milliseconds(timeoutMs);
    if (Exhausted()) {
        // Nothing will come any more; hand control back after one block
        // period, as a card's period would, so a stop is seen promptly.
        std::this_thread::sleep_until(std::min(deadline, now + (ReadyAt(1) - ReadyAt(0))));
        return 0;
    }
    // A timeout does not advance NextBlock, so the next call waits for the same block.
    if (ReadyAt(NextBlock) > deadline) {
        std::this_thread::sleep_until(deadline);
        return 0;
    }
    std::this_thread::sleep_until(ReadyAt(NextBlock));
    const size_t got = std::min(length, BlockBytes);
    CopyBlock(data, got);
    // A block begins when the one before it ends; block 0 has none, and NextBlock - 1 would wrap.
    if (Room)
        Room->Heard(NextBlock == 0 ? Started : ReadyAt(NextBlock - 1), Clip.Format, data, got,
                    Noise);
    ++NextBlock;
    return static_cast<int>(got);
}
