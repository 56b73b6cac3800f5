// The communication manager: the session around the peer registry. It
// owns the user's settings record, the registry (comm/peers: the peers,
// their list, discovery and the purge, this copy's presence, the command
// router and the events), the view models the windows show (comm/present:
// status bar, tray, notices) and the collaborators the session attaches
// (control endpoint, event sounds, tray and window, settings repository).
// Everything here runs on the GUI thread; the receive thread reaches it only
// through the router.
//
// Talk, radio, conference, messages and files live in wings of their own:
// they register their command handlers with the registry's router (here
// SetCommandHandler) and keep their links by the registry's events
// (Events(): a peer seen or gone, the list emptied, the user leaving).
#pragma once

#include "comm/manager/IMainWindowView.h"
#include "comm/manager/ITrayView.h"
#include "comm/manager/IWindowPlacement.h"
#include "comm/peers/IEventSoundPlayer.h"
#include "comm/peers/TPeerRegistry.h"
#include "comm/present/TDesktopNotices.h"
#include "comm/present/TStatusBarModel.h"
#include "comm/present/TTrayPresence.h"
#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/ManagerState.h"
#include "net/NET_INFORMATION.h"
#include "settings/QVManagerSettings.h"
#include "settings/TMessageLog.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TUDPServer;
class TNetListenThread;
class TQVSettingsRepository;

using TManagerHandler = TCommandHandler;

class TQVMan final : private IPeerRegistryHost {
    // The user's settings as the repository loads and saves them; first, so
    // that the members below that refer to it find it made.
    QVManagerSettings Record;

public:
    static constexpr int PurgeTicks = TPeerRegistry::PurgeTicks;
    static constexpr size_t MaxUsers = TPeerRegistry::MaxUsers;
    static constexpr const char* UserIdText = TOwnPresence::UserIdText;

    TQVMan();
    TQVMan(const TQVMan&) = delete;
    TQVMan& operator=(const TQVMan&) = delete;

    // The peers, their list, this copy's presence, the router and events.
    TPeerRegistry& Peers() { return Registry; }
    const TPeerRegistry& Peers() const { return Registry; }

    // What the settings repository loads and saves, and what the core reads
    // of the user's choices; run-time state lives in the manager itself.
    QVManagerSettings& Settings() { return Record; }
    const QVManagerSettings& Settings() const { return Record; }

    // Written by the audio threads; only the low byte is shown.
    std::atomic<uint32_t> InLevel{0};
    std::atomic<uint32_t> OutLevel{0};
    // The addressee's row, -1 for none; a click on a row chooses it.
    int PartnerRow() const { return Registry.Addressee.PartnerRow; }
    void SetPartnerRow(int row) { Registry.Addressee.PartnerRow = row; }
    const std::string& PartnerName() const { return Registry.Addressee.PartnerName; }
    // The partner's row is found by this name from now on (FindPartnerRow).
    void SetPartnerName(std::string name) { Registry.SetPartnerName(std::move(name)); }

    // --- what the front ends read and set ------------------------------
    // The version text of the About box and the autostart entry.
    const std::string& VersionText() const { return Registry.Own().VersionText(); }
    void SetVersionText(std::string text) { Registry.Own().SetVersionText(std::move(text)); }
    // The display name of the chosen language file (its help page follows it).
    const std::string& LanguageName() const { return LanguageDisplayName; }
    void SetLanguageName(std::string name) { LanguageDisplayName = std::move(name); }
    // 1 message view, 2 chat view: the message window's model keeps it.
    uint8_t& ViewMode() { return ViewModeByte; }
    uint8_t ViewMode() const { return ViewModeByte; }
    // Threshold of the playback noise gate; 0 switches it off.
    uint8_t VoiceBaffle() const { return BaffleThreshold; }
    void SetVoiceBaffle(uint8_t threshold) { BaffleThreshold = threshold; }
    // The addresses, names and nick this copy announces.
    NET_INFORMATION& Net() { return Registry.Own().Net(); }
    const NET_INFORMATION& Net() const { return Registry.Own().Net(); }
    // The nick as the options page edits it; ApplyNick announces a change.
    void SetNick(const std::string& nick) { Net().Nick = nick; }
    // Where the autostart entry is written; empty: the desktop's default.
    const std::string& StartupLinkPath() const { return StartupLink; }
    void SetStartupLinkPath(std::string path) { StartupLink = std::move(path); }
    // The folder the settings file, languages and emoticons are found in.
    const std::string& AppDir() const { return Record.AppDir; }

    // Opened at start-up with its start line; the end line comes with the
    // manager's end.
    TMessageLog& MessagesLog() { return LogFile; }
    // Every peer heard from, by address, and the list rows that show them.
    UserMap& Users() { return Registry.Users(); }
    const UserMap& Users() const { return Registry.Users(); }
    TUserListModel& UserList() { return Registry.UserList(); }
    const TUserListModel& UserList() const { return Registry.UserList(); }
    TStatusBarModel& StatusBar() { return StatusModel; }
    const TStatusBarModel& StatusBar() const { return StatusModel; }
    // Whether the tray holds our icon; the main timer keeps it current.
    TTrayPresence& TrayPresence() { return TrayModel; }
    const TTrayPresence& TrayPresence() const { return TrayModel; }
    // Notifications for a user who is not looking; the front end gives it a view.
    TDesktopNotices& Notices() { return NoticeModel; }
    const TDesktopNotices& Notices() const { return NoticeModel; }
    std::string CurrentNick(const std::string& address) const {
        return Registry.CurrentNick(address);
    }

    // The views a front end gives the manager; a missing one stays empty.
    struct TViews {
        IUserListObserver* UserList = nullptr;
        IStatusBarView* StatusBar = nullptr;
        ITrayView* Tray = nullptr;
        IMainWindowView* Window = nullptr;
        IWindowPlacement* Placement = nullptr;
    };
    void AttachViews(const TViews& views);
    // Takes every view away, unless another window has been attached since.
    void DetachViews(const IMainWindowView* window);
    // Where "all" broadcasts go: the subnets, or the user's own list.
    void SetBroadcastTargets(const std::vector<std::string>& targets);
    // The user's "no sound messages" choice, saved at once.
    void SetSoundsDisabled(bool disabled);
    // The language file the user chose; empty before settings are read.
    std::string LanguageFile() const;

private:
    TPeerRegistry Registry{Record, *this};
    std::string LanguageDisplayName;
    uint8_t ViewModeByte = 1;
    std::atomic<uint8_t> BaffleThreshold{3}; // the playback thread reads it
    std::string StartupLink;
    TMessageLog LogFile;
    TStatusBarModel StatusModel;
    TTrayPresence TrayModel;
    TDesktopNotices NoticeModel{Record.DesktopNotifications};

public:
    // --- collaborators (any may be missing) -------------------------------
    TUDPServer* Control = nullptr;
    IEventSoundPlayer* Sounds = nullptr;
    ITrayView* Tray = nullptr;
    IMainWindowView* Window = nullptr;
    IWindowPlacement* Placement = nullptr;
    TQVSettingsRepository* Repository = nullptr;
    // What the registry tells the wings; each subscribes on its own.
    TPeerEvents& Events() { return Registry.Events(); }
    // The last step of EndAllSessions before "Exit" is broadcast, after
    // every wing has had its Leaving.
    std::function<void()> OnStopSoundEngine;

    // Version, mask, DiscoverLocalNetwork, UserId. maskText empty: detect it.
    void SetupIdentity(const std::string& maskText) { Registry.Own().SetupIdentity(maskText); }
    // The local activity that every discovery datagram announces.
    ManagerState State() const { return Registry.Own().State(); }
    void SetState(ManagerState state) { Registry.Own().SetState(state); }

    // --- the command router -------------------------------------------------
    void SetCommandHandler(TCommandWord word, TManagerHandler handler) {
        Registry.Router().SetCommandHandler(word, std::move(handler));
    }
    // Runs the handler registered for the word, if any.
    void RunHandler(TCommandWord word, CommandBlock& block) {
        Registry.Router().RunHandler(word, block);
    }
    // Routes every word of the listen thread through the router; the log
    // lines of a batch of messages go out in one write.
    void AttachTo(TNetListenThread& listener);

    // --- the registry, as the wings reach it ----------------------------------
    void SendDiscovery(CommandBlock& block, bool broadcast) {
        Registry.SendDiscovery(block, broadcast);
    }
    void AskAboutUnknownSender(CommandBlock& block) { Registry.AskAboutUnknownSender(block); }
    void RefreshUserList() { Registry.RefreshUserList(); }
    bool TickPurge() { return Registry.TickPurge(); }
    uint32_t PurgeTicksAhead() const { return Registry.PurgeTicksAhead(); }
    void SkipPurgeTicks(uint32_t n) { Registry.SkipPurgeTicks(n); }
    // Returns the row index or -1.
    int SetRowIcon(std::optional<SoundSlot> slot, const std::string& address, int icon) {
        return Registry.SetRowIcon(slot, address, icon);
    }
    void PlayEventSound(SoundSlot slot) { EventSound(slot); }

    // The absent action: false when the state allows no toggle.
    bool ToggleAbsent();
    // The options' Apply: "Rename " once when the nick really changed.
    void ApplyNick(const std::string& newNick) { Registry.ApplyNick(newNick); }
    // The network part of the Exit action: Leaving, stop the sound engine,
    // broadcast "Exit " + Nick, remove the tray icon.
    void EndAllSessions();
    std::string MainCaption() const;

    // --- settings glue (TQVManSettings.cpp) -------------------------------
    std::string SoundPath(SoundSlot slot) const;
    bool SoundsDisabled() const;

    // Broadcasts raw bytes to every target of the control endpoint.
    void Broadcast(const std::string& bytes) { Registry.Broadcast(bytes); }
    // Sends raw bytes from the control endpoint to one address.
    void SendTo(const std::string& address, const std::string& bytes);
    // A voice endpoint sends what it sends only after the replies the
    // control endpoint queued (an Answer before the voice it started);
    // withTargets: it broadcasts to the control endpoint's targets too.
    void SendAfterControlReplies(TUDPServer& endpoint, bool withTargets);

    // --- what the wings change of the manager's collaborators --------------
    // The tray icon's image and tip, when a tray is there.
    void ModifyTrayIcon(int image, const std::string& tip);
    // Stops whatever event sound plays.
    void StopEventSound();
    // Saves the local activity as the next start reads it.
    void SaveManagerState();
    // The conference password typed for the current toggle.
    const std::string& ConferencePassword() const {
        return Registry.Own().UserInfo.ConferencePassword;
    }
    void SetConferencePassword(std::string password) {
        Registry.Own().UserInfo.ConferencePassword = std::move(password);
    }
    // The level meters' values, written by the audio threads.
    void SetLevels(std::optional<uint32_t> in, std::optional<uint32_t> out) {
        if (in)
            InLevel = *in;
        if (out)
            OutLevel = *out;
    }

private:
    TUDPServer* ControlSocket() const override { return Control; }
    void EventSound(std::optional<SoundSlot> slot) override;
};
