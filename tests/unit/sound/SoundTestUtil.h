#pragma once
// Shared pieces of the audio engine tests: temporary folders, WAV fixtures
// written and read back, a message box that records, waiting for a
// condition with a generous deadline, and checks of captured blocks that
// hold however busy the machine is.
#include "platform/TMessageBox.h"
#include "platform/TextCodec.h"
#include "platform/audio/TPcmClip.h"
#include "platform/audio/TVirtualOutputStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        Path = std::filesystem::temp_directory_path() /
               ("qvaudio-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(Path);
    }
    ~TempDir() { std::filesystem::remove_all(Path); }
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline void WriteWav(const std::string& path, const TWaveFormat& format,
                     const std::vector<uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    TVirtualOutputStream::WriteHeader(f, format, static_cast<uint32_t>(data.size()));
    if (!data.empty())
        std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline TPcmClip ReadWav(const std::string& path) {
    TPcmClip clip;
    clip.Load(path);
    return clip;
}

// Every byte different from its neighbours, so order and offsets show.
inline std::vector<uint8_t> Ramp(size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return data;
}

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The same bytes with no byte of 8-bit silence, so that silence a device
// adds can be told from the sound.
inline std::vector<uint8_t> Audible(std::vector<uint8_t> data) {
    for (uint8_t& b : data)
        if (b == 128)
            b = 129;
    return data;
}

// What is left once 8-bit silence is taken out.
inline std::vector<uint8_t> WithoutSilence(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> rest;
    for (uint8_t b : data)
        if (b != 128)
            rest.push_back(b);
    return rest;
}

using Clock = std::chrono::steady_clock;

// One block as a capture consumer received it, and when it had it.
struct CAPTURED {
    std::vector<uint8_t> Data;
    Clock::time_point At;
};

// Block k of a source, or nothing past its end.
using BlockSource = std::function<std::optional<std::vector<uint8_t>>(uint64_t k)>;

// A capture device, like a card with two buffers, keeps two blocks for a
// late consumer and loses older ones. So each block received must be the
// next one of the source, or a later block k only when the consumer was
// late enough to lose those between: once block k+1 was ready, that is
// (k + 2) periods after the device was opened. And no block arrives before
// it is ready, (k + 1) periods after the opening. `opened` is taken before
// the device is opened; every bound holds however late the consumer runs.
inline ::testing::AssertionResult
InOrderLosingOnlyWhenLate(const std::vector<CAPTURED>& got, const BlockSource& source,
                          Clock::time_point opened, Clock::duration period,
                          std::vector<uint64_t>* indexes = nullptr) {
    uint64_t next = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const uint64_t periods = static_cast<uint64_t>((got[i].At - opened) / period);
        const uint64_t last = std::max<uint64_t>(next, periods >= 2 ? periods - 2 : 0);
        std::optional<uint64_t> found;
        for (uint64_t k = next; k <= last && !found; ++k) {
            const auto expected = source(k);
            if (!expected)
                break;
            if (*expected == got[i].Data)
                found = k;
        }
        if (!found)
            return ::testing::AssertionFailure()
                   << "block " << i << " received is none of source blocks " << next << " to "
                   << last;
        if (got[i].At - opened < (*found + 1) * period)
            return ::testing::AssertionFailure() << "block " << i << " (source block " << *found
                                                 << ") arrived before it was ready";
        if (indexes)
            indexes->push_back(*found);
        next = *found + 1;
    }
    return ::testing::AssertionSuccess();
}

// Records what was shown, in UTF-8 so tests read as the user would.
class RecordingBox : public TMessageBox {
public:
    RecordingBox() { Install(this); }
    ~RecordingBox() override { Install(nullptr); }
    void Show(const std::string& caption, const std::string& text, Icon icon) override {
        std::lock_guard g(Lock);
        Shown.push_back({Cp1251ToUtf8(caption), Cp1251ToUtf8(text), icon});
    }
    struct ENTRY {
        std::string Caption, Text;
        Icon IconKind;
    };
    std::vector<ENTRY> Entries() {
        std::lock_guard g(Lock);
        return Shown;
    }

private:
    std::mutex Lock;
    std::vector<ENTRY> Shown;
};

} // namespace soundtest
