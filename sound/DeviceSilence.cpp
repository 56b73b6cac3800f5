#include "sound/DeviceSilence.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Longer than a few steps of the wait below, so the device is still
// playing silence when it is closed.
constexpr uint32_t TailMs = 50;
constexpr auto Step = std::chrono::milliseconds(2);

} // namespace

void FillSilence(uint8_t* data, size_t length, const TWaveFormat& f) {
    std::memset(data, f.BitsPerSample == 8 ? 128 : 0, length);
}

bool DrainThroughSilence(TAudioOutputStream& out, const TWaveFormat& f, uint32_t timeoutMs) {
    const size_t frames = std::max<size_t>(1, f.SamplesPerSec * TailMs / 1000);
    std::vector<uint8_t> tail(frames * std::max<uint16_t>(1, f.BlockAlign));
    FillSilence(tail.data(), tail.size(), f);
    if (out.Write(tail.data(), tail.size()) != AudioOk)
        return out.WaitAllDone(timeoutMs);
    if (!out.QueuedFrames())
        return out.WaitAllDone(timeoutMs);
    // What the device still holds counts every frame not yet heard, however
    // much of it waits in a server: once no more than the tail is left, all
    // the audio before it has been heard.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto queued = out.QueuedFrames();
        if (!queued) // it can no longer tell: let the silence play too
            return out.WaitAllDone(timeoutMs);
        if (*queued <= frames)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(Step);
    }
}
