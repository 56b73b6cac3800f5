#pragma once
// The system mixer as the engine sees it: the playback volume and mute of
// the output, the recording lines with their volumes, and the recording
// source selector. Volumes are 0 to 65535 whatever the hardware range is.
// Every operation reports failure by its result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAudioMixer {
public:
    struct LINE {
        std::string Name;
        bool Microphone = false; // the line a microphone is plugged into
        bool HasVolume = false;
        unsigned Channels = 1;
    };

    virtual ~TAudioMixer() = default;

    virtual bool GetOutputVolume(uint32_t& value) = 0;
    virtual bool SetOutputVolume(uint32_t value) = 0;
    virtual bool GetOutputMute(bool& muted) = 0;
    virtual bool SetOutputMute(bool muted) = 0;

    // The recording lines, in the device's order.
    virtual std::vector<LINE> InputLines() = 0;
    // The recording source selector's item names; empty when there is none.
    virtual std::vector<std::string> SelectorItems() = 0;
    virtual bool GetSelector(std::vector<bool>& values) = 0;
    virtual bool SetSelector(const std::vector<bool>& values) = 0;
    // One value per channel of line `index` of InputLines().
    virtual bool GetLineVolume(size_t index, std::vector<uint32_t>& channels) = 0;
    virtual bool SetLineVolume(size_t index, const std::vector<uint32_t>& channels) = 0;

    // Called (on any thread) after a control changed.
    void SetChangeCallback(std::function<void()> callback) { Changed = std::move(callback); }

protected:
    void NotifyChanged() {
        if (Changed)
            Changed();
    }

private:
    std::function<void()> Changed;
};
