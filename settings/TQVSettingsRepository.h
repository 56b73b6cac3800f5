#pragma once
// The user's settings: the settings file "Quorvane.conf" in the application
// folder, the emoticon table "Smiles.conf", and the window state kept in the
// per-user store. One instance lives for the whole process.

#include "settings/QVManagerSettings.h"
#include "settings/QVWindowState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TConfigFile;

class TQVSettingsRepository {
public:
    // Slots of the event sounds. The last two have no key and stay empty.
    enum SoundEvent : int {
        SndEntry,
        SndExit,
        SndMessage,
        SndReceiveMsg,
        SndRingin,
        SndBusy,
        SndCreateSpeaker,
        SndDeleteSpeaker,
        SndAbsent,
        SndBack,
        SoundEventCount
    };

    struct SOUND_FILES {
        std::array<std::string, SoundEventCount> Path; // stored (Windows) form
    };

    struct LOG_FILES {
        bool MultipurposeEnabled = false;
        bool MessagesEnabled = false;
        bool NetEnvironmentEnabled = false;
        std::string MultipurposePath;
        std::string MessagesPath;
        std::string NetEnvironmentPath;
    };

    struct SMILECONFIGLINE {
        std::string Mask; // the text that stands for the emoticon
        std::string File; // picture file in the "Smiles" folder
        bool operator==(const SMILECONFIGLINE&) const = default;
    };

    TQVSettingsRepository();

    // Reads the settings file of man.AppDir into the repository and man,
    // after removing what saves killed midway left beside it and beside the
    // per-user store. Returns false when the file was missing or unreadable
    // and the first-run values were taken instead; a missing file is then
    // created with them (an unreadable one is left alone).
    bool LoadSettings(QVManagerSettings& man);
    // Writes every known key into the settings file, keeping the sections
    // and keys it does not know. False when the file could not be written,
    // or exists but could not be read (it is then not touched); Report
    // says why. A file that was not read to its end is first kept as
    // Quorvane.conf.bak (once), and Report says so.
    bool SaveSettings(const QVManagerSettings& man) const;
    // The first-run values. The autoresponder fields of man are left as
    // they are.
    void ResetToDefaults(QVManagerSettings& man);
    // Reads "Smiles.conf" of appDir (or, when appDir has none, of
    // fallbackDir) into TSmiles; false and no change when it is unreadable.
    bool LoadSmiles(const std::string& appDir, const std::string& fallbackDir);
    bool LoadSmiles(const std::string& appDir);

    // Window state in the per-user store. Save returns false when the store
    // could not be written; Load returns false, and changes nothing, when
    // the key does not exist.
    bool SaveWindowState(const QVWindowState& state) const;
    bool LoadWindowState(QVWindowState& state, QVDesktopSize desktop) const;
    bool LoadAlwaysOnTop(bool& alwaysOnTop) const;
    bool SaveManagerState(std::uint8_t managerState) const;

    static std::string SettingsPath(const std::string& appDir);

    SOUND_FILES SoundFiles;
    LOG_FILES LogFiles;
    std::vector<SMILECONFIGLINE> TSmiles;
    std::string IPMask;
    std::string SendToAllNetIPList;
    std::string Nickname;
    bool AutoDetection = false;
    bool UseUserSubnet = false;
    bool SendToAllNetIP = false;
    bool DisableSoundMessages = false;
    std::string Language;
    std::int32_t NickType = 0;

    // The per-user store file; tests and extra copies point it elsewhere.
    std::string RegistryFile;

    // Hears every failed save of the settings or the store, and the backup
    // of a settings file that was not read to its end, as one line of text
    // for the status bar or stderr. Unset, nothing is told.
    std::function<void(const std::string&)> Report;

    static constexpr const char* kRegistryKey = "Software\\Tessaly\\Quorvane";

private:
    void Tell(const std::string& text) const;
    bool CloseStore(class TRegistryStore& key) const;
    void ReadFrom(const TConfigFile& file, QVManagerSettings& man);
    void WriteTo(TConfigFile& file, const QVManagerSettings& man) const;
};
