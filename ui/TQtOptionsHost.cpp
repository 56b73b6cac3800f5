#include "ui/TQtOptionsHost.h"
#include "comm/manager/StreamRoleOf.h"

#include "comm/present/TOptionsModel.h"

#include "comm/manager/TQVMan.h"
#include "comm/present/TMainFormModel.h"
#include "net/TLocalNetwork.h"
#include "net/TUDPServer.h"
#include "platform/AppPaths.h"
#include "settings/TQVLanguage.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"
#include "ui/QVText.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TQuorvaneMainForm.h"

#include <filesystem>

std::string TQtOptionsHost::ComputerName() const {
    return Man.Net().ComputerName;
}
std::string TQtOptionsHost::Login() const {
    return Man.Net().Login;
}
std::string TQtOptionsHost::FirstLocalAddress() const {
    return Man.Net().PrimaryAddress();
}
std::vector<std::string> TQtOptionsHost::BroadcastAddresses() const {
    return Man.Net().BroadcastAddresses;
}
std::string TQtOptionsHost::Nick() const {
    return Man.Net().Nick;
}
void TQtOptionsHost::SetNick(const std::string& nick) {
    Man.SetNick(nick);
}
void TQtOptionsHost::SendToAll(const std::string& text) {
    Man.Broadcast(text);
}

void TQtOptionsHost::Rediscover(const std::string& subnetMask) {
    Man.SetupIdentity(subnetMask);
}

void TQtOptionsHost::SetTargets(const std::vector<std::string>& targets) {
    Man.SetBroadcastTargets(targets);
}

void TQtOptionsHost::RefreshUserList() {
    // Triggers the menu's own action, so the dialog takes the same route as a click or F5.
    MainForm.MIRefreshUserList->trigger();
}

void TQtOptionsHost::SetMainCaption(const std::string& caption) {
    MainForm.setWindowTitle(QtText(caption));
    // The first registration shows the program's own icon.
    if (FirstCaption) {
        // Cleared before the call, so the registration happens once. The -1 makes SetTrayIcon
        // choose the application icon.
        FirstCaption = false;
        MainForm.SetTrayIcon(TrayAction::Add, -1, caption);
        return;
    }
    MainForm.UpdateTrayTip(caption);
}

std::string TQtOptionsHost::LanguagePath(const std::string& languageFile) const {
    // Both the program's folder and the data folder are handed over, as in ListLanguageFiles, so
    // the choice between them is made in TQVLanguage.
    return TQVLanguage::LanguageFilePath(Man.AppDir(), AppPaths::DataDir(), languageFile);
}

void TQtOptionsHost::ListLanguageFiles(std::vector<std::string>& entries) {
    TQVLanguage::ListLanguageFiles(TQVLanguage::LanguagesFolder(Man.AppDir(), AppPaths::DataDir()),
                                   entries);
}

void TQtOptionsHost::ApplyMainWindowTexts(const std::string& languageFile) {
    const std::string path = LanguagePath(languageFile);
    const auto lang = TQVLanguage::LoadSection(path, QVLanguageSection::Lang);
    const auto name = lang.find("Language");
    Man.SetLanguageName(TQVLanguage::DisplayNameField(name != lang.end() ? name->second : ""));
    for (const auto& [key, value] :
         TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm))
        MainForm.ApplyText(
            QString::fromStdString(key),
            QtText(TQVLanguage::ShownText(QVLanguageSection::QuorvaneMainForm, key, value)));
    const auto transfers = TQVLanguage::LoadSection(path, QVLanguageSection::FileTransfers);
    for (const auto& [key, value] : transfers)
        MainForm.ApplyText(QString::fromStdString(key), QtText(value));
    if (MainTextsApplied)
        MainTextsApplied();
    if (TransferTextsApplied)
        TransferTextsApplied(transfers);
}

void TQtOptionsHost::ApplyMessageWindowTexts(const std::string& languageFile) {
    if (ApplyMessageTexts)
        ApplyMessageTexts(languageFile);
}

void TQtOptionsHost::ApplyOptionsDialogTexts(const std::string& languageFile) {
    if (!Options)
        return;
    for (const auto& [key, value] :
         TQVLanguage::LoadSection(LanguagePath(languageFile), QVLanguageSection::OptionsForm))
        Options->ApplyText(
            QString::fromStdString(key),
            QtText(TQVLanguage::ShownText(QVLanguageSection::OptionsForm, key, value)));
    // The row of the receiving folder speaks with the transfer texts.
    for (const auto& [key, value] :
         TQVLanguage::LoadSection(LanguagePath(languageFile), QVLanguageSection::FileTransfers))
        Options->ApplyText(QString::fromStdString(key), QtText(value));
}

std::string TQtOptionsHost::KHzText() const {
    // Taken from the window's kept texts, so the unit follows the loaded language.
    return MainForm.KeptText("StatusBarMessage_kHz");
}

std::vector<std::pair<uint8_t, std::string>> TQtOptionsHost::WaveFormats() const {
    // The index is narrowed to one byte below, so the listed indexes must stay within 0 to 255:
    // 256 would turn into 0 and pass for the first format.
    std::vector<std::pair<uint8_t, std::string>> formats;
    // Only what the lists show is asked of the card.
    for (const auto& [index, text] : Sound.WaveFormats(TOptionsModel::LastListedRateIndex))
        formats.emplace_back(static_cast<uint8_t>(index), text);
    return formats;
}

void TQtOptionsHost::RefreshDeviceLists() {
    Sound.RefreshDeviceLists();
}

std::optional<std::string> TQtOptionsHost::OutputDeviceName(uint8_t n) const {
    if (n < Sound.OutputDevices().size())
        return Sound.OutputDevices()[n];
    return std::nullopt;
}

std::optional<std::string> TQtOptionsHost::InputDeviceName(uint8_t n) const {
    if (n < Sound.InputDevices().size())
        return Sound.InputDevices()[n];
    return std::nullopt;
}

void TQtOptionsHost::StopAutoresponder() {
    // Same effect as the IAutoresponderAudio call; this name serves the IOptionsHost side.
    StopPlayAndRecord();
}

bool TQtOptionsHost::SoundFileExists(const std::string& storedPath) const {
    // With an error_code, is_regular_file answers false for a path it cannot examine instead of
    // throwing.
    std::error_code error;
    return !storedPath.empty() &&
           std::filesystem::is_regular_file(AppPaths::Resolve(storedPath), error);
}

bool TQtOptionsHost::MessageFileExists() const {
    return SoundFileExists(AutoresponderFile);
}
bool TQtOptionsHost::ManagerIdle() const {
    return Man.State() == ManagerState::Idle;
}
bool TQtOptionsHost::HasInputDevice() const {
    return !Sound.InputDevices().empty();
}
void TQtOptionsHost::ApplyQuality(uint8_t qualityFlags) {
    ::ApplyQuality(qualityFlags, StreamRoleOf(Man.State()), Sound);
}
void TQtOptionsHost::PlayMessage() {
    Sound.PlayWaveFileAsync(AppPaths::Resolve(AutoresponderFile));
}
void TQtOptionsHost::RecordMessage() {
    // Into the user's own folder, never over the shipped message that every
    // copy of the program shares.
    const std::string path = AppPaths::PrepareWrite(AutoresponderFile);
    if (!path.empty())
        Sound.RecordWaveFileAsync(path);
}
void TQtOptionsHost::StopPlayAndRecord() {
    Sound.StopPlay();
    Sound.StopCapture();
}
bool TQtOptionsHost::Playing() const {
    return Sound.PlayRunning();
}
