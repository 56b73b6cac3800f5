#include "settings/TQVSettingsRepository.h"

#include "platform/AppPaths.h"
#include "settings/TConfigFile.h"
#include "settings/TRegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Keys of the sound slots that are persisted, in slot order.
constexpr const char* SoundKeyNames[] = {"SndEntry",         "SndExit",         "SndMessage",
                                         "SndReceiveMsg",    "SndRingin",       "SndBusy",
                                         "SndCreateSpeaker", "SndDeleteSpeaker"};

// Matches the first five sound slots by position, so the order must follow SoundEvent.
// ResetToDefaults leaves the slots beyond these empty.
constexpr const char* FirstRunSounds[] = {".\\Sounds\\Entry.wav", ".\\Sounds\\Exit.wav",
                                          ".\\Sounds\\Message.wav", ".\\Sounds\\ReceiveMsg.wav",
                                          ".\\Sounds\\Ringin.wav"};

// Ties a settings key to the member it fills, through a pointer to member.
struct DeviceKey {
    const char* key;
    std::int32_t QVManagerSettings::*field;
};
// ReadFrom, WriteTo and ResetToDefaults all loop over this table, so a device added here is
// loaded, saved and reset without further code.
constexpr DeviceKey DeviceKeys[] = {
    {"ConferenceInSoundDevice", &QVManagerSettings::ConferenceInSoundDevice},
    {"ConferenceOutSoundDevice", &QVManagerSettings::ConferenceOutSoundDevice},
    {"ListenerOutSoundDevice", &QVManagerSettings::ListenerOutSoundDevice},
    {"SpeakerInSoundDevice", &QVManagerSettings::SpeakerInSoundDevice},
    {"TalkInSoundDevice", &QVManagerSettings::TalkInSoundDevice},
    {"TalkOutSoundDevice", &QVManagerSettings::TalkOutSoundDevice},
};

// stat follows links, so a link whose target is gone counts as absent, and so does a path that
// stat cannot reach for another reason.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A geometry value as the windows take it back: positions never negative,
// sizes never beyond the desktop. The size test is unsigned, so a negative
// stored size is oversize too.
std::int32_t RestorePosition(std::uint32_t stored) {
    // The store holds unsigned numbers, so a position of -10 is kept as 4294967286. The cast
    // brings back -10 and max turns it into 0.
    return std::max<std::int32_t>(static_cast<std::int32_t>(stored), 0);
}
std::int32_t RestoreSize(std::uint32_t stored, std::int32_t desktop) {
    // On a desktop 1920 wide, a stored 1920 is kept while 2000 gives 1890. A stored -5 reads as
    // 4294967291 here and gives 1890 as well.
    if (stored > static_cast<std::uint32_t>(desktop))
        return desktop - 30;
    return static_cast<std::int32_t>(stored);
}

// Reads the five values of one window, named by its prefix, as in "MainForm_Top". A value the
// store lacks leaves the form's field as the caller set it, so the caller's defaults must be in
// place beforehand.
void ReadForm(const TRegistryStore& key, const std::string& prefix, QVFormState& form,
              QVDesktopSize desktop) {
    std::uint32_t v = 0;
    if (key.ReadDword(prefix + "_Top", v))
        form.Top = RestorePosition(v);
    if (key.ReadDword(prefix + "_Left", v))
        form.Left = RestorePosition(v);
    if (key.ReadDword(prefix + "_Width", v))
        form.Width = RestoreSize(v, desktop.Width);
    if (key.ReadDword(prefix + "_Height", v))
        form.Height = RestoreSize(v, desktop.Height);
    // The cast to signed comes before the clamp: a stored -1 gives 0, where an unsigned comparison
    // would give 50. A stored 80 gives 50.
    if (key.ReadDword(prefix + "_Transparency", v))
        form.Transparency = std::clamp<std::int32_t>(static_cast<std::int32_t>(v), 0, 50);
}

// Stores the fields as they are, with no limits applied; ReadForm corrects them on the way back.
// The value names must stay the same in both functions.
void WriteForm(TRegistryStore& key, const std::string& prefix, const QVFormState& form) {
    key.WriteDword(prefix + "_Top", static_cast<std::uint32_t>(form.Top));
    key.WriteDword(prefix + "_Left", static_cast<std::uint32_t>(form.Left));
    key.WriteDword(prefix + "_Width", static_cast<std::uint32_t>(form.Width));
    key.WriteDword(prefix + "_Height", static_cast<std::uint32_t>(form.Height));
    key.WriteDword(prefix + "_Transparency", static_cast<std::uint32_t>(form.Transparency));
}

// Our own switches, all on by default, go into the file only once the user
// has switched one off (and stay once there), so that a first start writes
// the same file as ever and older readers see nothing new.
void SetSwitchOnceChanged(TConfigFile& file, const char* section, const char* key, bool value) {
    if (!value || !file.GetString(section, key, "").empty())
        file.SetBoolean(section, key, value);
}

// Puts an errno value into words for the user. Callers that have no error number of their own pass
// EACCES to get the read-only wording.
std::string SaveFailure(const std::string& what, const std::string& path, int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return what + " not saved: " + path + " is read-only";
    struct stat st {};
    // ENOENT can also mean a missing folder. lstat looks at the link itself, so it succeeds for a
    // link without a target but fails when the folder is gone, and then the system's own text is
    // used.
    if ((error == ELOOP || error == ENOENT) && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        return what + " not saved: " + path + " is a link that leads to no file";
    return what + " not saved: " + path + ": " + std::strerror(error);
}

// Why a file that is there could not be read: a folder or a FIFO in its
// place is not something the user can fix by changing a mode.
std::string UnreadableFailure(const std::string& what, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return what + " not saved: " + path + " is not a regular file";
    return SaveFailure(what, path, EACCES);
}

} // namespace

void TQVSettingsRepository::Tell(const std::string& text) const {
    // Calling an empty std::function throws, so an unset Report has to be tested for.
    if (Report)
        Report(text);
}

// Ends both store saves. They do not look at the results of the single writes, so what Close
// returns decides whether the save counts as done.
bool TQVSettingsRepository::CloseStore(TRegistryStore& key) const {
    int error = 0;
    if (key.Close(&error))
        return true;
    Tell(SaveFailure("Window state", RegistryFile, error));
    return false;
}

TQVSettingsRepository::TQVSettingsRepository() : RegistryFile(TRegistryStore::DefaultPath()) {}

std::string TQVSettingsRepository::SettingsPath(const std::string& appDir) {
    return AppPaths::Join(appDir, "Quorvane.conf");
}

// man.AppDir must be set before the call, since the path is built from it.
bool TQVSettingsRepository::LoadSettings(QVManagerSettings& man) {
    const std::string path = SettingsPath(man.AppDir);
    TConfigFile::RemoveStaleTemporaries(path);
    TConfigFile::RemoveStaleTemporaries(RegistryFile);
    if (auto file = TConfigFile::Load(path)) {
        ReadFrom(*file, man);
        return true;
    }
    // Has to come before SaveSettings, which writes whatever the repository and man hold at that
    // moment.
    ResetToDefaults(man);
    // An existing file that could not be read may hold the user's settings:
    // run on the defaults but never write over it.
    if (!PathExists(path))
        SaveSettings(man);
    return false;
}

// The last argument of each lookup is what a missing key gives. These values are not all the
// first-run ones: a file without "Language" gives an empty name, where ResetToDefaults sets
// "QV_en.lng", and missing sound keys give no sound. The MultipurposePath and NetEnvironmentPath
// members and their switches are not read, so they keep their earlier values.
void TQVSettingsRepository::ReadFrom(const TConfigFile& file, QVManagerSettings& man) {
    // The flags are one byte wide, so only the low 8 bits of the number are kept: 257 becomes 1.
    man.SpeakerQualityFlags =
        static_cast<std::uint8_t>(file.GetInteger("AudioQuality", "AudioSpeakerState", 1) & 0xFF);
    man.TalkQualityFlags =
        static_cast<std::uint8_t>(file.GetInteger("AudioQuality", "AudioTalkState", 1) & 0xFF);
    man.EchoCancellation = file.GetBoolean("AudioQuality", "EchoCancellation", true);
    man.NoiseSuppression = file.GetBoolean("AudioQuality", "NoiseSuppression", true);
    man.AutomaticGain = file.GetBoolean("AudioQuality", "AutomaticGain", true);
    man.SmoothPlayback = file.GetBoolean("AudioQuality", "SmoothPlayback", true);

    man.AutoPhoneUp = file.GetBoolean("Autoresponder", "AutoPhoneUp", true);
    man.AutoPhoneUpWaitTime = file.GetInteger("Autoresponder", "AutoPhoneUpWaitTime", 10);

    LogFiles.MessagesEnabled = file.GetBoolean("Logs", "EnableMessages", false);
    LogFiles.MessagesPath = file.GetString("Logs", "LogMessages", ".\\Logs\\Messages.txt");

    AutoDetection = file.GetBoolean("Network", "AutoDetection", true);
    IPMask = file.GetString("Network", "IPMask", "");
    NickType = file.GetInteger("Network", "NickType", 0);
    Nickname = file.GetString("Network", "Nickname", "");
    SendToAllNetIP = file.GetBoolean("Network", "SendToAllNetIP", false);
    SendToAllNetIPList = file.GetString("Network", "SendToAllNetIPList", "");
    UseUserSubnet = file.GetBoolean("Network", "UseUserSubnet", true);

    for (const auto& d : DeviceKeys)
        man.*d.field = file.GetInteger("SoundDevices", d.key, 0);

    DisableSoundMessages = file.GetBoolean("Sounds", "DisableSoundMessages", false);
    // Runs over the eight named keys, not over all ten slots, so SndAbsent and SndBack are left
    // untouched.
    for (std::size_t i = 0; i < std::size(SoundKeyNames); ++i)
        SoundFiles.Path[i] = file.GetString("Sounds", SoundKeyNames[i], "");

    Language = file.GetString("View", "Language", "");
    man.DesktopNotifications = file.GetBoolean("View", "DesktopNotifications", true);
}

void TQVSettingsRepository::WriteTo(TConfigFile& file, const QVManagerSettings& man) const {
    file.SetInteger("AudioQuality", "AudioSpeakerState", man.SpeakerQualityFlags);
    file.SetInteger("AudioQuality", "AudioTalkState", man.TalkQualityFlags);
    SetSwitchOnceChanged(file, "AudioQuality", "EchoCancellation", man.EchoCancellation);
    SetSwitchOnceChanged(file, "AudioQuality", "NoiseSuppression", man.NoiseSuppression);
    SetSwitchOnceChanged(file, "AudioQuality", "AutomaticGain", man.AutomaticGain);
    SetSwitchOnceChanged(file, "AudioQuality", "SmoothPlayback", man.SmoothPlayback);

    file.SetBoolean("Autoresponder", "AutoPhoneUp", man.AutoPhoneUp);
    file.SetInteger("Autoresponder", "AutoPhoneUpWaitTime", man.AutoPhoneUpWaitTime);

    file.SetBoolean("Logs", "EnableMessages", LogFiles.MessagesEnabled);
    file.SetString("Logs", "LogMessages", LogFiles.MessagesPath);

    file.SetBoolean("Network", "AutoDetection", AutoDetection);
    file.SetString("Network", "IPMask", IPMask);
    file.SetInteger("Network", "NickType", NickType);
    file.SetString("Network", "Nickname", Nickname);
    file.SetBoolean("Network", "SendToAllNetIP", SendToAllNetIP);
    file.SetString("Network", "SendToAllNetIPList", SendToAllNetIPList);
    file.SetBoolean("Network", "UseUserSubnet", UseUserSubnet);

    for (const auto& d : DeviceKeys)
        file.SetInteger("SoundDevices", d.key, man.*d.field);

    file.SetBoolean("Sounds", "DisableSoundMessages", DisableSoundMessages);
    for (std::size_t i = 0; i < std::size(SoundKeyNames); ++i)
        file.SetString("Sounds", SoundKeyNames[i], SoundFiles.Path[i]);

    file.SetString("View", "Language", Language);
    SetSwitchOnceChanged(file, "View", "DesktopNotifications", man.DesktopNotifications);
}

bool TQVSettingsRepository::SaveSettings(const QVManagerSettings& man) const {
    const std::string path = SettingsPath(man.AppDir);
    TConfigFile file;
    if (auto existing = TConfigFile::Load(path)) {
        file = std::move(*existing);
    } else if (PathExists(path)) {
        // Unreadable: writing now would lose what it holds.
        Tell(UnreadableFailure("Settings", path));
        return false;
    }
    if (!file.ReadToEnd()) {
        if (!TConfigFile::KeepBackup(path)) {
            Tell("Settings not saved: " + path + " was not read to its end and no copy of it " +
                 "could be kept");
            return false;
        }
        Tell(path + " was not read to its end; the original is kept as " + path + ".bak");
    }
    WriteTo(file, man);
    int error = 0;
    if (file.Save(path, &error))
        return true;
    Tell(SaveFailure("Settings", path, error));
    return false;
}

void TQVSettingsRepository::ResetToDefaults(QVManagerSettings& man) {
    // The loop covers all ten slots, so a sound chosen earlier in slot five or above is cleared
    // too. The size test keeps the index inside the shorter list of names.
    for (std::size_t i = 0; i < SoundFiles.Path.size(); ++i)
        SoundFiles.Path[i] = i < std::size(FirstRunSounds) ? FirstRunSounds[i] : "";
    DisableSoundMessages = false;

    // A fresh value switches all three logs off; the paths are then filled in so that each log has
    // a place once it is enabled.
    LogFiles = LOG_FILES{};
    LogFiles.MultipurposePath = ".\\Logs\\QVlog.txt";
    LogFiles.MessagesPath = ".\\Logs\\Messages.txt";
    LogFiles.NetEnvironmentPath = ".\\Logs\\NetEnvironment.txt";

    Language = "QV_en.lng";
    IPMask.clear();
    SendToAllNetIPList.clear();
    Nickname.clear();
    NickType = 0;
    AutoDetection = true;
    UseUserSubnet = true;
    SendToAllNetIP = false;

    // The same starting values as the fallbacks in ReadFrom, so the two places need to be changed
    // together.
    man.TalkQualityFlags = 1;
    man.SpeakerQualityFlags = 1;
    man.EchoCancellation = man.NoiseSuppression = man.AutomaticGain = true;
    man.DesktopNotifications = true;
    man.SmoothPlayback = true;
    for (const auto& d : DeviceKeys)
        man.*d.field = 0;
}

// Sections are numbered from Smile1 without gaps, and the first one with a missing or empty Mask
// ends the table. With Smile1, Smile2 and Smile4 in the file, two entries are loaded. An entry
// without a File is still added, with an empty name.
bool TQVSettingsRepository::LoadSmiles(const std::string& appDir, const std::string& fallbackDir) {
    const auto file = TConfigFile::Load(AppPaths::Resource("Smiles.conf", appDir, fallbackDir));
    if (!file)
        return false;
    // A second load replaces the table rather than doubling it. The section
    // counter is 16 bits wide, as the table has always been.
    TSmiles.clear();
    // The counter is wider than its limit on purpose: a 16-bit one would wrap from 65535 to 0 and
    // the condition would never become false.
    for (std::uint32_t n = 1; n <= 0xFFFF; ++n) {
        const std::string section = "Smile" + std::to_string(n);
        std::string mask = file->GetString(section, "Mask", "");
        if (mask.empty())
            break;
        TSmiles.push_back({std::move(mask), file->GetString(section, "File", "")});
    }
    return true;
}

bool TQVSettingsRepository::LoadSmiles(const std::string& appDir) {
    return LoadSmiles(appDir, AppPaths::DataDir());
}

bool TQVSettingsRepository::SaveWindowState(const QVWindowState& state) const {
    TRegistryStore key(RegistryFile);
    if (!key.Create(RegistryKey)) {
        Tell(UnreadableFailure("Window state", RegistryFile));
        return false;
    }
    key.WriteDword("EnableTransparency", state.EnableTransparency ? 1 : 0);
    key.WriteDword("Always_On_Top", state.AlwaysOnTop ? 1 : 0);
    WriteForm(key, "MainForm", state.MainForm);
    WriteForm(key, "MessageForm", state.MessageForm);
    key.WriteDword("ChatMode", state.ChatMode ? 1 : 0);
    return CloseStore(key);
}

// Fields whose value is missing from the store keep what the caller put in state, and true is
// returned all the same. desktop must be the current size, since ReadForm limits widths and
// heights by it.
bool TQVSettingsRepository::LoadWindowState(QVWindowState& state, QVDesktopSize desktop) const {
    TRegistryStore key(RegistryFile);
    if (!key.OpenRead(RegistryKey))
        return false;
    std::uint32_t v = 0;
    // Any number other than 0 counts as on, not just the 1 that saving writes.
    if (key.ReadDword("EnableTransparency", v))
        state.EnableTransparency = v != 0;
    ReadForm(key, "MainForm", state.MainForm, desktop);
    ReadForm(key, "MessageForm", state.MessageForm, desktop);
    if (key.ReadDword("ChatMode", v))
        state.ChatMode = v != 0;
    // Only reads took place, so the result of closing is not looked at and nothing is reported.
    key.Close();
    return true;
}

// Reads this one switch without needing a desktop size or a whole window state.
bool TQVSettingsRepository::LoadAlwaysOnTop(bool& alwaysOnTop) const {
    TRegistryStore key(RegistryFile);
    if (!key.OpenRead(RegistryKey))
        return false;
    std::uint32_t v = 0;
    if (key.ReadDword("Always_On_Top", v))
        alwaysOnTop = v != 0;
    key.Close();
    // True means that the key could be opened, not that the value was there; without the value
    // alwaysOnTop stays as the caller set it.
    return true;
}

bool TQVSettingsRepository::SaveManagerState(std::uint8_t managerState) const {
    TRegistryStore key(RegistryFile);
    if (!key.Create(RegistryKey)) {
        Tell(UnreadableFailure("Window state", RegistryFile));
        return false;
    }
    key.WriteDword("QuorvaneState", managerState);
    return CloseStore(key);
}
