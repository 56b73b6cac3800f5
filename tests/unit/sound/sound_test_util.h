#pragma once
// Shared pieces of the audio engine tests: temporary folders, WAV fixtures
// written and read back, a message box that records, and waiting for a
// condition with a generous deadline.
#include "platform/TMessageBox.h"
#include "platform/TextCodec.h"
#include "platform/audio/TPcmClip.h"
#include "platform/audio/TVirtualOutputStream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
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
