#pragma once
#include "comm/present/IOptionsHost.h"
#include "comm/present/TOptionsControls.h"
#include "settings/QVManagerSettings.h"
#include "settings/TQVSettingsRepository.h"

#include <array>
#include <optional>

// The options dialog's algorithms: loading on creation and on each showing,
// Apply in its fixed order, Cancel, and the pages whose controls change
// settings at once. The dialog's widgets only mirror TOptionsControls.
class TOptionsController {
public:
    TOptionsController(TQVSettingsRepository& repository, QVManagerSettings& manager,
                       IOptionsHost& host)
        : Repository(repository), Manager(manager), Host(host) {}

    void Create(TOptionsControls& controls);
    void Show(TOptionsControls& controls);
    void Apply(TOptionsControls& controls);
    void Cancel(TOptionsControls& controls);

    // Sounds page: the path box shows the entry's pending path; leaving the
    // box keeps its text only when it names an existing file.
    void SelectSound(TOptionsControls& controls, int entry);
    void LeaveSoundPath(const TOptionsControls& controls);
    const std::array<std::string, TOptionsControls::SoundCount>& PendingSounds() const {
        return Pending;
    }

    // Identification page: the nick type is stored at once, the nick on Apply.
    void SetNickType(TOptionsControls& controls, int nickType);
    // Subnet page: any of its controls marks the network for re-apply.
    void NetworkControlChanged() { NetworkChanged = true; }
    bool NetworkChangedFlag() const { return NetworkChanged; }
    void UseUserSubnetClicked(TOptionsControls& controls);
    void AddIP(TOptionsControls& controls);
    void RemoveIP(TOptionsControls& controls, int selected);
    void EditIP(TOptionsControls& controls, int selected);
    // Quality page: a frequency chosen in either list decides whether the
    // page says that the microphone's clean-ups do not run there.
    void FrequencyChanged(TOptionsControls& controls) const;
    // Logs page: the switch and a path chosen in the file dialog count at once.
    void SetLogEnabled(TOptionsControls& controls, int log, bool enabled);
    void SetLogPath(TOptionsControls& controls, int log, const std::string& path);

private:
    void LoadIntoControls(TOptionsControls& controls);
    void FillNetworkInfo(TOptionsControls& controls) const;
    void FillFrequencies(TOptionsControls& controls) const;
    void SelectFrequencies(TOptionsControls& controls) const;
    void SelectDevices(TOptionsControls& controls) const;
    void FillDevices(TOptionsControls& controls) const;
    void ApplyNetwork(TOptionsControls& controls);
    void ApplyLanguage(TOptionsControls& controls);
    std::string CurrentNick(const TOptionsControls& controls) const;

    TQVSettingsRepository& Repository;
    QVManagerSettings& Manager;
    IOptionsHost& Host;
    std::array<std::string, TOptionsControls::SoundCount> Pending;
    bool NetworkChanged = false;
    std::optional<bool> LastAutoDetection;
};
