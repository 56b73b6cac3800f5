/*
 * Implements the mixer on plain member variables, with no hardware behind it. Lock guards each
 * access, and getters hand out copies. Setters change the state in an inner scope and call
 * NotifyChanged only after the lock is released, so that a callback can read the mixer again
 * without a deadlock. A refused call changes nothing and notifies nobody.
 */
#include "platform/audio/TMemoryMixer.h"

TMemoryMixer::TMemoryMixer(bool withSelector) : WithSelector(withSelector) {
    // Lines, Volumes and Selected share one index, and each inner list of Volumes has one value
    // per channel of its line, here 2 and 1.
    Lines = {{"Line In", false, true, 2}, {"Microphone", true, true, 1}};
    Volumes = {{32768, 32768}, {32768}};
    Selected = {false, true};
}

bool TMemoryMixer::GetOutputVolume(uint32_t& value) {
    std::lock_guard g(Lock);
    value = OutputVolume;
    return true;
}

bool TMemoryMixer::SetOutputVolume(uint32_t value) {
    {
        std::lock_guard g(Lock);
        // Values above the range are clamped, not refused: 70000 is stored as 65535.
        OutputVolume = value > 65535 ? 65535 : value;
    }
    NotifyChanged();
    return true;
}

bool TMemoryMixer::GetOutputMute(bool& muted) {
    std::lock_guard g(Lock);
    muted = OutputMuted;
    return true;
}

bool TMemoryMixer::SetOutputMute(bool muted) {
    {
        std::lock_guard g(Lock);
        OutputMuted = muted;
    }
    NotifyChanged();
    return true;
}

std::vector<TAudioMixer::LINE> TMemoryMixer::InputLines() {
    std::lock_guard g(Lock);
    return Lines;
}

std::vector<std::string> TMemoryMixer::SelectorItems() {
    std::lock_guard g(Lock);
    std::vector<std::string> names;
    if (WithSelector)
        for (const LINE& line : Lines)
            names.push_back(line.Name);
    return names;
}

bool TMemoryMixer::GetSelector(std::vector<bool>& values) {
    std::lock_guard g(Lock);
    if (!WithSelector)
        return false;
    values = Selected;
    return true;
}

bool TMemoryMixer::SetSelector(const std::vector<bool>& values) {
    {
        std::lock_guard g(Lock);
        // There must be one flag per line; which of them are set, even none or both, is not
        // checked.
        if (!WithSelector || values.size() != Selected.size())
            return false;
        Selected = values;
    }
    NotifyChanged();
    return true;
}

bool TMemoryMixer::GetLineVolume(size_t index, std::vector<uint32_t>& channels) {
    std::lock_guard g(Lock);
    if (index >= Volumes.size())
        return false;
    channels = Volumes[index];
    return true;
}

bool TMemoryMixer::SetLineVolume(size_t index, const std::vector<uint32_t>& channels) {
    {
        std::lock_guard g(Lock);
        // The index is tested first because the second test reads Volumes[index].
        if (index >= Volumes.size() || channels.size() != Volumes[index].size())
            return false;
        for (size_t i = 0; i < channels.size(); ++i)
            Volumes[index][i] = channels[i] > 65535 ? 65535 : channels[i];
    }
    NotifyChanged();
    return true;
}
