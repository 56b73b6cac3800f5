#pragma once
#include "comm/present/IOptionsHost.h"
#include "comm/present/TAutoresponderPage.h"
#include "settings/TQVLanguage.h"

#include <functional>

class TQVMan;
class TQVSession;
class TSound;
class TQuorvaneMainForm;
class TQVOptionsForm;

// The running program as the options dialog sees it: the manager and its
// transport, the windows' language texts and the audio engine.
class TQtOptionsHost : public IOptionsHost, public IAutoresponderAudio {
public:
    TQtOptionsHost(TQVMan& man, TSound& sound, TQuorvaneMainForm& mainForm)
        : Man(man), Sound(sound), MainForm(mainForm) {}
    void SetOptionsForm(TQVOptionsForm* options) { Options = options; }
    // The message window's texts, applied by that window when it exists.
    std::function<void(const std::string& languageFile)> ApplyMessageTexts;
    // After the main window's texts changed (the kept status texts too).
    std::function<void()> MainTextsApplied;
    // With them, the texts of file transfer (their own section).
    std::function<void(const TQVLanguage::Texts& transfers)> TransferTextsApplied;

    std::string ComputerName() const override;
    std::string Login() const override;
    std::string FirstLocalAddress() const override;
    std::vector<std::string> BroadcastAddresses() const override;
    std::string Nick() const override;
    void SetNick(const std::string& nick) override;
    void SendToAll(const std::string& text) override;
    void Rediscover(const std::string& subnetMask) override;
    void SetTargets(const std::vector<std::string>& targets) override;
    void RefreshUserList() override;
    void SetMainCaption(const std::string& caption) override;
    void ListLanguageFiles(std::vector<std::string>& entries) override;
    void ApplyMainWindowTexts(const std::string& languageFile) override;
    void ApplyMessageWindowTexts(const std::string& languageFile) override;
    void ApplyOptionsDialogTexts(const std::string& languageFile) override;
    std::string KHzText() const override;
    std::vector<std::pair<uint8_t, std::string>> WaveFormats() const override;
    void RefreshDeviceLists() override;
    std::optional<std::string> OutputDeviceName(uint8_t n) const override;
    std::optional<std::string> InputDeviceName(uint8_t n) const override;
    void StopAutoresponder() override;
    bool SoundFileExists(const std::string& storedPath) const override;

    // IAutoresponderAudio
    bool MessageFileExists() const override;
    bool ManagerIdle() const override;
    bool HasInputDevice() const override;
    void ApplyQuality(uint8_t qualityFlags) override;
    void PlayMessage() override;
    void RecordMessage() override;
    void StopPlayAndRecord() override;
    bool Playing() const override;

    // The stored form with backslashes, not a name to open directly: reading goes through
    // AppPaths::Resolve and writing through AppPaths::PrepareWrite.
    static constexpr const char* AutoresponderFile = ".\\Sounds\\Autoresponder.wav";

private:
    std::string LanguagePath(const std::string& languageFile) const;

    TQVMan& Man;
    TSound& Sound;
    TQuorvaneMainForm& MainForm;
    // While this is null, ApplyOptionsDialogTexts does nothing.
    TQVOptionsForm* Options = nullptr;
    // True until the first SetMainCaption, which registers the tray icon; later captions update
    // the tip.
    bool FirstCaption = true;
};
