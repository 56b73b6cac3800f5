#pragma once
// ALSA's simple mixer: the playback volume and switch of the master
// element, the capture elements with their volumes, and the capture source
// (an enumerated source element, or else the capture switches).
#include "platform/audio/TAudioMixer.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class TAlsaMixer : public TAudioMixer {
public:
    // nullptr when the card has no mixer.
    static std::unique_ptr<TAlsaMixer> Open(const char* card);
    ~TAlsaMixer() override;

    bool GetOutputVolume(uint32_t& value) override;
    bool SetOutputVolume(uint32_t value) override;
    bool GetOutputMute(bool& muted) override;
    bool SetOutputMute(bool muted) override;
    std::vector<LINE> InputLines() override;
    std::vector<std::string> SelectorItems() override;
    bool GetSelector(std::vector<bool>& values) override;
    bool SetSelector(const std::vector<bool>& values) override;
    bool GetLineVolume(size_t index, std::vector<uint32_t>& channels) override;
    bool SetLineVolume(size_t index, const std::vector<uint32_t>& channels) override;

private:
    explicit TAlsaMixer(snd_mixer_t* handle);
    void FindElements();
    // Reports changes made by other programs (a desktop mixer, keys).
    void Watch();

    std::mutex Lock;
    snd_mixer_t* Handle;
    snd_mixer_elem_t* Output = nullptr;
    std::vector<snd_mixer_elem_t*> Capture;
    snd_mixer_elem_t* SourceEnum = nullptr; // an enumerated capture source, if any
    int WakePipe[2] = {-1, -1};
    std::thread Watcher;
};
