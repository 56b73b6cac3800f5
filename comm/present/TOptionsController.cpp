#include "comm/present/TOptionsController.h"

#include "comm/present/TMainFormModel.h"
#include "comm/present/TOptionsModel.h"
#include "settings/TQVLanguage.h"

#include <algorithm>

namespace {
constexpr int MinPhoneUpSeconds = 1;
constexpr int MaxPhoneUpSeconds = 300;

// Returns a reference so that one choice of log serves both reading and writing. An unknown number
// means the messages log, so callers check the range first.
bool& LogFlag(TQVSettingsRepository::LOG_FILES& logs, int log) {
    switch (log) {
    case TOptionsControls::MultipurposeLog:
        return logs.MultipurposeEnabled;
    case TOptionsControls::NetEnvironmentLog:
        return logs.NetEnvironmentEnabled;
    default:
        return logs.MessagesEnabled;
    }
}

std::string& LogPathOf(TQVSettingsRepository::LOG_FILES& logs, int log) {
    switch (log) {
    case TOptionsControls::MultipurposeLog:
        return logs.MultipurposePath;
    case TOptionsControls::NetEnvironmentLog:
        return logs.NetEnvironmentPath;
    default:
        return logs.MessagesPath;
    }
}

// Outputs stand at even places and inputs at odd ones. SelectDevices relies on this, and the
// controls' Devices use the same order.
std::array<int32_t*, 6> DeviceFields(QVManagerSettings& m) {
    return {&m.TalkOutSoundDevice,   &m.TalkInSoundDevice,        &m.ListenerOutSoundDevice,
            &m.SpeakerInSoundDevice, &m.ConferenceOutSoundDevice, &m.ConferenceInSoundDevice};
}

bool ValidIndex(int index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}
} // namespace

std::string TOptionsController::CurrentNick(const TOptionsControls& controls) const {
    return TNickRule::ForType(controls.NickType, Host.ComputerName(), Host.Login(), controls.Name);
}

void TOptionsController::FillNetworkInfo(TOptionsControls& controls) const {
    controls.InfoNick = Host.Nick();
    controls.InfoComputerName = Host.ComputerName();
    controls.InfoLogin = Host.Login();
    controls.InfoAddress = Host.FirstLocalAddress();
}

void TOptionsController::LoadIntoControls(TOptionsControls& controls) {
    Repository.LoadSettings(Manager);
    // Cancel leaves these paths empty and Apply stores them as they are, so this copy must come
    // between the two.
    for (int i = 0; i < TOptionsControls::SoundCount; ++i)
        Pending[i] = Repository.SoundFiles.Path[i];
    Host.ListLanguageFiles(controls.LanguageEntries);
    controls.AutoDetection = Repository.AutoDetection;
    controls.Mask = Repository.IPMask;
    controls.Name = Repository.Nickname;
    controls.NickType = Repository.NickType;
    // The nick is worked out from the controls, so the name and its type must have been copied
    // into them by now.
    Host.SetNick(CurrentNick(controls));
    FillNetworkInfo(controls);
    // Comes after SetNick, as the caption is built from the host's nick.
    Host.SetMainCaption(TMainFormModel::MainCaption(Host.Nick()));
}

// Both lists grow together, so a position in the shown frequencies is also the place of its rate
// index.
void TOptionsController::FillFrequencies(TOptionsControls& controls) const {
    controls.Frequencies.clear();
    controls.RateIndices.clear();
    for (const auto& [rateIndex, text] : Host.WaveFormats()) {
        // The formats come in index order, so the first one beyond the limit ends the list.
        if (rateIndex > TOptionsModel::LastListedRateIndex)
            break;
        controls.RateIndices.push_back(rateIndex);
        controls.Frequencies.push_back(text + " " + Host.KHzText());
    }
}

void TOptionsController::SelectFrequencies(TOptionsControls& controls) const {
    controls.TalkFrequency =
        TOptionsModel::FrequencyPosition(Manager.TalkQualityFlags, controls.RateIndices);
    controls.SpeakerFrequency =
        TOptionsModel::FrequencyPosition(Manager.SpeakerQualityFlags, controls.RateIndices);
    FrequencyChanged(controls);
}

// The note is set when either frequency fails the test; both must pass to clear it.
void TOptionsController::FrequencyChanged(TOptionsControls& controls) const {
    controls.ProcessingRateNote =
        !TOptionsModel::ProcessingRunsAt(controls.TalkFrequency, controls.RateIndices) ||
        !TOptionsModel::ProcessingRunsAt(controls.SpeakerFrequency, controls.RateIndices);
}

void TOptionsController::FillDevices(TOptionsControls& controls) const {
    // The lists as the card has them now, each time they are shown.
    Host.RefreshDeviceLists();
    controls.OutDevices.clear();
    controls.InDevices.clear();
    // An 8-bit counter, as the engine numbers its devices.
    for (uint8_t n = 0;; ++n) {
        const auto out = Host.OutputDeviceName(n);
        const auto in = Host.InputDeviceName(n);
        if (!out && !in)
            break;
        if (out)
            controls.OutDevices.push_back(*out);
        if (in)
            controls.InDevices.push_back(*in);
        if (n == 255)
            break;
    }
}

void TOptionsController::SelectDevices(TOptionsControls& controls) const {
    const auto fields = DeviceFields(Manager);
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool output = i % 2 == 0;
        const size_t count = output ? controls.OutDevices.size() : controls.InDevices.size();
        // A stored device missing from the list becomes -1: with 2 outputs, a stored 3 selects
        // nothing. Apply then stores that -1.
        controls.Devices[i] = ValidIndex(*fields[i], count) ? *fields[i] : -1;
    }
}

// Fills the frequency lists that Show later selects from, so it has to run before Show.
void TOptionsController::Create(TOptionsControls& controls) {
    NetworkChanged = false;
    LoadIntoControls(controls);
    if (!controls.LanguageEntries.empty()) {
        // Looks for the language that LoadIntoControls has just loaded.
        controls.SelectedLanguage =
            TQVLanguage::SelectLanguageEntry(controls.LanguageEntries, Repository.Language);
        Host.ApplyMainWindowTexts(Repository.Language);
        Host.ApplyMessageWindowTexts(Repository.Language);
    }
    FillFrequencies(controls);
}

void TOptionsController::Show(TOptionsControls& controls) {
    LoadIntoControls(controls);
    controls.IPEntry.clear();
    controls.UseUserSubnet = Repository.UseUserSubnet;
    controls.UseIPList = Repository.SendToAllNetIP;
    controls.IPList.Refill(Repository.SendToAllNetIPList, controls.UseUserSubnet);
    FillDevices(controls);
    SelectDevices(controls);
    controls.AutoPhoneUp = Manager.AutoPhoneUp;
    controls.AutoPhoneUpSeconds = Manager.AutoPhoneUpWaitTime;
    controls.DesktopNotifications = Manager.DesktopNotifications;
    controls.SmoothPlayback = Manager.SmoothPlayback;
    if (!controls.LanguageEntries.empty())
        Host.ApplyOptionsDialogTexts(Repository.Language);
    SelectFrequencies(controls);
    controls.TalkCodec = TOptionsModel::CodecPosition(Manager.TalkQualityFlags);
    controls.SpeakerCodec = TOptionsModel::CodecPosition(Manager.SpeakerQualityFlags);
    controls.Stereo = TOptionsModel::QualityStereo(Manager.SpeakerQualityFlags);
    controls.SixteenBit = TOptionsModel::QualitySixteenBit(Manager.SpeakerQualityFlags);
    controls.EchoCancellation = Manager.EchoCancellation;
    controls.NoiseSuppression = Manager.NoiseSuppression;
    controls.AutomaticGain = Manager.AutomaticGain;
    for (int log = 0; log < 3; ++log) {
        controls.LogEnabled[log] = LogFlag(Repository.LogFiles, log);
        controls.LogPath[log] = LogPathOf(Repository.LogFiles, log);
    }
}

void TOptionsController::ApplyNetwork(TOptionsControls& controls) {
    TOptionsModel::TNetworkChoice choice;
    choice.AutoDetection = controls.AutoDetection;
    // Apply has already overwritten the repository's value when it comes here, so it sets
    // LastAutoDetection first. The stored value serves only when nothing was remembered.
    choice.PreviousAutoDetection = LastAutoDetection.value_or(Repository.AutoDetection);
    choice.MaskText = controls.Mask;
    choice.UseUserSubnet = controls.UseUserSubnet;
    choice.UseIPList = controls.UseIPList;
    choice.IPList = controls.IPList.Entries();
    // The first plan tells whether to rediscover; its targets are used only if no rediscovery
    // follows.
    const auto plan = TOptionsModel::PlanNetworkApply(choice, Host.BroadcastAddresses());
    if (plan.Rediscover)
        Host.Rediscover(plan.SubnetMask);
    Repository.UseUserSubnet = controls.UseUserSubnet;
    Repository.SendToAllNetIP = controls.UseIPList;
    // The broadcast addresses may have changed with the rediscovery.
    const auto finalPlan =
        plan.Rediscover ? TOptionsModel::PlanNetworkApply(choice, Host.BroadcastAddresses()) : plan;
    Host.SetTargets(finalPlan.Targets);
    // Taken from the same plan as the targets, so the stored list matches what is in use.
    Repository.SendToAllNetIPList = finalPlan.StoredIPList;
    Host.RefreshUserList();
    // A later Apply without network edits then leaves the targets alone.
    NetworkChanged = false;
}

// Without language files the texts and frequency lists stay as they are.
void TOptionsController::ApplyLanguage(TOptionsControls& controls) {
    if (controls.LanguageEntries.empty())
        return;
    // With no entry selected no file name can be taken: the setting stays.
    if (ValidIndex(controls.SelectedLanguage, controls.LanguageEntries.size()))
        Repository.Language =
            TQVLanguage::LanguageFromEntry(controls.LanguageEntries[controls.SelectedLanguage]);
    Host.ApplyMainWindowTexts(Repository.Language);
    Host.ApplyOptionsDialogTexts(Repository.Language);
    Host.ApplyMessageWindowTexts(Repository.Language);
    // The unit after each frequency is a language text too.
    FillFrequencies(controls);
    // Selects from the manager's quality flags, not from the former positions, so Apply must store
    // the chosen frequencies before it calls ApplyLanguage.
    SelectFrequencies(controls);
}

// The order matters: the old nick and old detection choice are read before they are replaced, the
// network is applied before its information is shown, and saving follows the last change to the
// settings.
void TOptionsController::Apply(TOptionsControls& controls) {
    // Takes a path still in the box that LeaveSoundPath has not seen. If it names no existing
    // file, the entry keeps its former path.
    if (ValidIndex(controls.SelectedSound, Pending.size()) &&
        Host.SoundFileExists(controls.SoundPath))
        Pending[controls.SelectedSound] = controls.SoundPath;
    for (int i = 0; i < TOptionsControls::SoundCount; ++i)
        Repository.SoundFiles.Path[i] = Pending[i];
    controls.SoundPath.clear();

    const auto fields = DeviceFields(Manager);
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = controls.Devices[i];

    Manager.TalkQualityFlags = TOptionsModel::RebuildTalkQuality(
        Manager.TalkQualityFlags, controls.TalkFrequency, controls.TalkCodec, controls.RateIndices);
    Manager.SpeakerQualityFlags = TOptionsModel::RebuildSpeakerQuality(
        Manager.SpeakerQualityFlags, controls.SpeakerFrequency, controls.SpeakerCodec,
        controls.Stereo, controls.SixteenBit, controls.RateIndices);
    // The next stream set up takes them; one running keeps what it has.
    Manager.EchoCancellation = controls.EchoCancellation;
    Manager.NoiseSuppression = controls.NoiseSuppression;
    Manager.AutomaticGain = controls.AutomaticGain;

    // Read before SetNick, since the rename command needs both nicks.
    const std::string before = Host.Nick();
    const std::string nick = CurrentNick(controls);
    Host.SetNick(nick);
    // Sent before ApplyNetwork sets new targets, so it goes to those in use until now.
    if (const auto rename = TOptionsModel::RenameCommand(before, nick))
        Host.SendToAll(*rename);

    // Saved here because the repository's value is replaced just below.
    const bool storedAutoDetection = Repository.AutoDetection;
    Repository.IPMask = controls.Mask;
    Repository.AutoDetection = controls.AutoDetection;
    Repository.Nickname = controls.Name;
    Repository.NickType = controls.NickType;
    if (NetworkChanged) {
        // Matters on the first Apply: with stored true and a new choice of false, ApplyNetwork
        // would otherwise compare false with false and miss the change.
        if (!LastAutoDetection)
            LastAutoDetection = storedAutoDetection;
        ApplyNetwork(controls);
    }
    // Set even when the network part was skipped, so the next comparison starts from this choice.
    LastAutoDetection = controls.AutoDetection;

    // Shown after the new nick and a possible rediscovery, as both can change what the host
    // reports.
    FillNetworkInfo(controls);
    Manager.AutoPhoneUp = controls.AutoPhoneUp;
    // 0 seconds is stored as 1, and 500 as 300.
    Manager.AutoPhoneUpWaitTime =
        std::clamp(controls.AutoPhoneUpSeconds, MinPhoneUpSeconds, MaxPhoneUpSeconds);
    Manager.DesktopNotifications = controls.DesktopNotifications;
    Manager.SmoothPlayback = controls.SmoothPlayback;
    ApplyLanguage(controls);
    // Comes after ApplyLanguage, which may still change the language setting.
    Repository.SaveSettings(Manager);
    Host.StopAutoresponder();
    Host.SetMainCaption(TMainFormModel::MainCaption(Host.Nick()));
}

// Selects frequencies and devices again from the manager's settings, which the dialog changes only
// in Apply. The other controls keep their values until Show loads them.
void TOptionsController::Cancel(TOptionsControls& controls) {
    Pending.fill(std::string());
    controls.SoundPath.clear();
    SelectFrequencies(controls);
    SelectDevices(controls);
}

// Overwrites the path box, so LeaveSoundPath must run first or a path typed for the former entry
// is lost.
void TOptionsController::SelectSound(TOptionsControls& controls, int entry) {
    if (!ValidIndex(entry, Pending.size()))
        return;
    controls.SelectedSound = entry;
    controls.SoundPath = Pending[entry];
}

// Must run while SelectedSound still names the entry that the path was typed for; a path without a
// file is ignored.
void TOptionsController::LeaveSoundPath(const TOptionsControls& controls) {
    if (ValidIndex(controls.SelectedSound, Pending.size()) &&
        Host.SoundFileExists(controls.SoundPath))
        Pending[controls.SelectedSound] = controls.SoundPath;
}

// Reaches the repository at once instead of waiting for Apply, though this method does not save
// it.
void TOptionsController::SetNickType(TOptionsControls& controls, int nickType) {
    controls.NickType = nickType;
    Repository.NickType = nickType;
}

void TOptionsController::UseUserSubnetClicked(TOptionsControls& controls) {
    NetworkChanged = true;
    // Expects the box's new state in the controls already. Turning it off removes nothing, as the
    // limit only grows.
    if (controls.UseUserSubnet)
        controls.IPList.UserSubnetTurnedOn();
}

void TOptionsController::AddIP(TOptionsControls& controls) {
    NetworkChanged = true;
    // The result is not needed: the box is emptied whether or not the address was taken.
    controls.IPList.Add(controls.IPEntry, controls.UseUserSubnet);
    controls.IPEntry.clear();
}

void TOptionsController::RemoveIP(TOptionsControls& controls, int selected) {
    NetworkChanged = true;
    controls.IPList.Remove(selected);
    controls.IPEntry.clear();
}

void TOptionsController::EditIP(TOptionsControls& controls, int selected) {
    NetworkChanged = true;
    // A refused edit keeps the typed text in the box.
    if (controls.IPList.Edit(selected, controls.IPEntry, controls.UseUserSubnet))
        controls.IPEntry.clear();
}

void TOptionsController::SetLogEnabled(TOptionsControls& controls, int log, bool enabled) {
    // Without this test a number such as 7 would fall through to the messages log and change its
    // setting.
    if (!ValidIndex(log, 3))
        return;
    controls.LogEnabled[log] = enabled;
    LogFlag(Repository.LogFiles, log) = enabled;
}

// Like the enabled flag, the path goes to the controls and the repository together, ahead of
// Apply.
void TOptionsController::SetLogPath(TOptionsControls& controls, int log, const std::string& path) {
    if (!ValidIndex(log, 3))
        return;
    controls.LogPath[log] = path;
    LogPathOf(Repository.LogFiles, log) = path;
}
