#pragma once
// The virtual card's mixer: a master volume and mute, and recording lines
// "Line In" and "Microphone" (the default source) behind a selector.
#include "platform/audio/TAudioMixer.h"

#include <mutex>

class TMemoryMixer : public TAudioMixer {
public:
    explicit TMemoryMixer(bool withSelector = true);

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
    std::mutex Lock;
    bool WithSelector;
    uint32_t OutputVolume = 49152;
    bool OutputMuted = false;
    std::vector<LINE> Lines;
    std::vector<std::vector<uint32_t>> Volumes;
    std::vector<bool> Selected;
};
