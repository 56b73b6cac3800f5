#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the options dialog's rules need from the rest of the program: the
// manager's identity and transport, the language texts and the audio engine.
class IOptionsHost {
public:
    virtual ~IOptionsHost() = default;

    virtual std::string ComputerName() const = 0;
    virtual std::string Login() const = 0;
    virtual std::string FirstLocalAddress() const = 0;
    virtual std::vector<std::string> BroadcastAddresses() const = 0;
    virtual std::string Nick() const = 0;
    virtual void SetNick(const std::string& nick) = 0;
    // Sends a text command to every target of the control endpoint.
    virtual void SendToAll(const std::string& text) = 0;
    // Sets the manager's subnet mask text and discovers the local network again.
    virtual void Rediscover(const std::string& subnetMask) = 0;
    virtual void SetTargets(const std::vector<std::string>& targets) = 0;
    virtual void RefreshUserList() = 0;
    // The main window's title, also the tray icon's tip.
    virtual void SetMainCaption(const std::string& caption) = 0;

    // Appends the entries of the language files found (no duplicates).
    virtual void ListLanguageFiles(std::vector<std::string>& entries) = 0;
    virtual void ApplyMainWindowTexts(const std::string& languageFile) = 0;
    virtual void ApplyMessageWindowTexts(const std::string& languageFile) = 0;
    virtual void ApplyOptionsDialogTexts(const std::string& languageFile) = 0;
    // The kept "kHz" text that follows each sampling frequency.
    virtual std::string KHzText() const = 0;

    // Rate index and display text of the sampling frequencies, in index order.
    virtual std::vector<std::pair<uint8_t, std::string>> WaveFormats() const = 0;
    // Reads the device lists afresh before they are shown (a headset
    // plugged in since); a host whose lists never change does nothing.
    virtual void RefreshDeviceLists() {}
    virtual std::optional<std::string> OutputDeviceName(uint8_t n) const = 0;
    virtual std::optional<std::string> InputDeviceName(uint8_t n) const = 0;
    virtual void StopAutoresponder() = 0;

    // Whether a stored sound path names an existing file.
    virtual bool SoundFileExists(const std::string& storedPath) const = 0;
};
