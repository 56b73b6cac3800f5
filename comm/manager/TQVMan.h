// The communication manager: the local identity and addresses, the local
// activity state, the current partner and the registry of every peer heard
// from, with the user list that mirrors it. Everything here runs on the GUI
// thread; the receive thread reaches it only through the handler table.
//
// Talk, radio, conference and messages live in files of their own: they
// register their command handlers with SetCommandHandler and keep their
// links by the registry's events (Events(): a peer seen or gone, the list
// emptied, the user leaving).
#pragma once

#include "comm/manager/IEventSoundPlayer.h"
#include "comm/manager/IMainWindowView.h"
#include "comm/manager/ITrayView.h"
#include "comm/manager/IWindowPlacement.h"
#include "comm/manager/TDesktopNotices.h"
#include "comm/manager/TPeerAdmission.h"
#include "comm/manager/TPeerEvents.h"
#include "comm/manager/TQVAddressee.h"
#include "comm/manager/TQVUser.h"
#include "comm/manager/TStatusBarModel.h"
#include "comm/manager/TTrayPresence.h"
#include "comm/manager/TUnknownSenderAsks.h"
#include "comm/manager/TUserListModel.h"
#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/ManagerState.h"
#include "net/NET_INFORMATION.h"
#include "net/TDiscoveryPacket.h"
#include "settings/QVManagerSettings.h"
#include "settings/TMessageLog.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TUDPServer;
class TNetListenThread;
class TQVSettingsRepository;

using TManagerHandler = std::function<void(CommandBlock&)>;

class TQVMan {
    // The user's settings as the repository loads and saves them; first, so
    // that the members below that refer to it find it made.
    QVManagerSettings Record;

public:
    static constexpr int PurgeTicks = 50;
    // Far above any real subnet (a /16 holds 65,534 hosts).
    static constexpr size_t MaxUsers = 65536;
    static_assert(MaxUsers == TPeerAdmission::TLimits{}.Capacity);
    static constexpr size_t ScratchSize = 50;
    // Every copy of the program announces the digest of this text as its id.
    static constexpr const char* UserIdText = "Quorvane LAN communicator";

    struct USER_INFORMATION {
        std::string UserId;
        std::string ConferencePassword;
    };

    TQVMan();

    // What the settings repository loads and saves, and what the core reads
    // of the user's choices; run-time state lives in the manager itself.
    QVManagerSettings& Settings() { return Record; }
    const QVManagerSettings& Settings() const { return Record; }

    // --- identity -------------------------------------------------------
    std::array<uint8_t, 4> VersionNumbers{};
    char VersionSuffix = ' ';
    // Written by the audio threads; only the low byte is shown.
    std::atomic<uint32_t> InLevel{0};
    std::atomic<uint32_t> OutLevel{0};
    USER_INFORMATION UserInfo;
    // The row the user chose and the name of a call's partner.
    TQV_ADDRESSEE Addressee;
    // The addressee's row, -1 for none; a click on a row chooses it.
    int PartnerRow() const { return Addressee.PartnerRow; }
    void SetPartnerRow(int row) { Addressee.PartnerRow = row; }
    const std::string& PartnerName() const { return Addressee.PartnerName; }
    // The partner's row is found by this name from now on (FindPartnerRow).
    void SetPartnerName(std::string name);
    // Ticks left before stale peers are removed; 0 when idle.
    uint8_t PurgeCountdown = 0;
    // A refresh started the countdown after the last tick run or counted.
    bool PurgeArmedSinceTick = false;

    // --- what the front ends read and set ------------------------------
    // The version text of the About box and the autostart entry.
    const std::string& VersionText() const { return Version; }
    void SetVersionText(std::string text) { Version = std::move(text); }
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
    NET_INFORMATION& Net() { return Network; }
    const NET_INFORMATION& Net() const { return Network; }
    // The nick as the options page edits it; ApplyNick announces a change.
    void SetNick(const std::string& nick) { Network.Nick = nick; }
    // Where the autostart entry is written; empty: the desktop's default.
    const std::string& StartupLinkPath() const { return StartupLink; }
    void SetStartupLinkPath(std::string path) { StartupLink = std::move(path); }
    // The folder the settings file, languages and emoticons are found in.
    const std::string& AppDir() const { return Record.AppDir; }

    // Opened at start-up with its start line; the end line comes with the
    // manager's end.
    TMessageLog& MessagesLog() { return LogFile; }
    // Every peer heard from, by address, and the list rows that show them.
    UserMap& Users() { return Registry; }
    const UserMap& Users() const { return Registry; }
    TUserListModel& UserList() { return ListModel; }
    const TUserListModel& UserList() const { return ListModel; }
    TStatusBarModel& StatusBar() { return StatusModel; }
    const TStatusBarModel& StatusBar() const { return StatusModel; }
    // Whether the tray holds our icon; the main timer keeps it current.
    TTrayPresence& TrayPresence() { return TrayModel; }
    const TTrayPresence& TrayPresence() const { return TrayModel; }
    // Notifications for a user who is not looking; the front end gives it a view.
    TDesktopNotices& Notices() { return NoticeModel; }
    const TDesktopNotices& Notices() const { return NoticeModel; }
    // The name a peer goes by now: its row's caption, which follows a
    // rename, else the name it was registered with, else the address.
    std::string CurrentNick(const std::string& address) const;
    // Who may enter the registry and who gives way; tests give it limits
    // of their own before any peer is heard.
    TPeerAdmission& Admission() { return Entry; }
    // The clock of the rate rules (admission, asks for unknown senders);
    // tests give their own.
    std::function<std::chrono::steady_clock::time_point()> Clock = [] {
        return std::chrono::steady_clock::now();
    };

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
    std::string Version;
    std::string LanguageDisplayName;
    uint8_t ViewModeByte = 1;
    std::atomic<uint8_t> BaffleThreshold{3}; // the playback thread reads it
    NET_INFORMATION Network;
    std::string StartupLink;
    TMessageLog LogFile;
    UserMap Registry;
    TUserListModel ListModel;
    TStatusBarModel StatusModel;
    TTrayPresence TrayModel;
    TDesktopNotices NoticeModel{Record.DesktopNotifications};
    TPeerAdmission Entry;
    TUnknownSenderAsks UnknownSenderAsks;

public:
    // --- collaborators (any may be missing) -------------------------------
    TUDPServer* Control = nullptr;
    IEventSoundPlayer* Sounds = nullptr;
    ITrayView* Tray = nullptr;
    IMainWindowView* Window = nullptr;
    IWindowPlacement* Placement = nullptr;
    TQVSettingsRepository* Repository = nullptr;
    // What the registry tells the wings; each subscribes on its own.
    TPeerEvents& Events() { return PeerEvents; }
    // The last step of EndAllSessions before "Exit" is broadcast, after
    // every wing has had its Leaving.
    std::function<void()> OnStopSoundEngine;
    // A peer entered the registry: heard for the first time, or again after
    // it said Exit or was purged (a restarted copy, most often).
    std::function<void(const std::string& address)> OnPeerFirstRegistered;

    // Version, mask, DiscoverLocalNetwork, UserId. maskText empty: detect it.
    void SetupIdentity(const std::string& maskText);
    // The local activity that every discovery datagram announces.
    ManagerState State() const { return LocalState; }
    void SetState(ManagerState state) { LocalState = state; }

    // The OS bytes this copy announces.
    uint8_t OsMajor = 0, OsMinor = 0, OsPlatform = 2;

    // --- handler table ----------------------------------------------------
    void SetCommandHandler(TCommandWord word, TManagerHandler handler);
    // Runs the handler registered for the word, if any.
    void RunHandler(TCommandWord word, CommandBlock& block);
    // Routes every word of the listen thread through the table.
    void AttachTo(TNetListenThread& listener);
    // The handler of the extension word that only our copies speak.
    void SetExtensionHandler(TManagerHandler handler) { ExtensionHandler = std::move(handler); }
    void RunExtensionHandler(CommandBlock& block);
    // A registered peer told us it is a copy of ours speaking this extension
    // layout: its row says so from now on. False for an address not in the
    // registry.
    bool MarkQuorvane(const std::string& address, unsigned version);

    // --- discovery and presence -------------------------------------------
    void SendDiscovery(CommandBlock& block, bool broadcast);
    // A line or receipt from a sender that has no record: a WhoIsThere to
    // every target, at most one a second.
    void AskAboutUnknownSender(CommandBlock& block);
    void RegisterPeer(CommandBlock& block);
    // True when address has a record now; false when it was kept out.
    bool RegisterPeer(const TDiscoveryPacket& packet, const std::string& address);
    void OnWhoIsThere(CommandBlock& block);
    void OnThereIs(CommandBlock& block);
    void OnExit(CommandBlock& block);
    void OnIamAbsent(CommandBlock& block);
    void OnIamComeBack(CommandBlock& block);
    void OnRename(CommandBlock& block);

    void RefreshUserList();
    // One main timer step of the purge countdown; true when it purged.
    bool TickPurge();
    // The coming ticks that would only count the countdown down (the one
    // that finds it at 1 purges); 0 while it does not run.
    uint32_t PurgeTicksAhead() const { return PurgeCountdown > 1 ? PurgeCountdown - 1u : 0u; }
    // Counts down n ticks slept through (at most PurgeTicksAhead()). Ticks
    // that passed before a refresh that was made since are counted only
    // now, after it: they fell before the countdown started and leave it.
    void SkipPurgeTicks(uint32_t n);
    void PurgeStale();
    void FindPartnerRow();
    // Returns the row index or -1.
    int SetRowIcon(std::optional<SoundSlot> slot, const std::string& address, int icon);
    void PlayEventSound(SoundSlot slot);

    // The absent action: false when the state allows no toggle.
    bool ToggleAbsent();
    // The options' Apply: "Rename " once when the nick really changed.
    void ApplyNick(const std::string& newNick);
    // The network part of the Exit action: Leaving, stop the sound engine,
    // broadcast "Exit " + Nick, remove the tray icon.
    void EndAllSessions();
    std::string MainCaption() const;

    // --- settings glue (TQVManSettings.cpp) -------------------------------
    std::string SoundPath(SoundSlot slot) const;
    bool SoundsDisabled() const;

    // Broadcasts raw bytes to every target of the control endpoint.
    void Broadcast(const std::string& bytes);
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
    const std::string& ConferencePassword() const { return UserInfo.ConferencePassword; }
    void SetConferencePassword(std::string password) {
        UserInfo.ConferencePassword = std::move(password);
    }
    // The level meters' values, written by the audio threads.
    void SetLevels(std::optional<uint32_t> in, std::optional<uint32_t> out) {
        if (in)
            InLevel = *in;
        if (out)
            OutLevel = *out;
    }

private:
    // Builds our WhoIsThere (request) or ThereIs in the block's scratch
    // area: its length, or -1.
    int BuildDiscovery(CommandBlock& block, bool request);
    // Whether a stranger may have a record now (room made if it needs it).
    bool Admit(const std::string& address, TPeerTrust& trust);
    bool MakeRoomFor(TPeerTrust trust);
    // Removes a record, its place and its row (a record that gave way).
    void Evict(const std::string& address);
    // Removes a record and its place in the order of giving way.
    void Forget(const std::string& address);
    // Returns the new row's index.
    int AddRowFor(const TDiscoveryPacket& packet, const std::string& address);
    void RemoveRowAt(int row);
    // The reset of an emptied list, short of the partner of a running call;
    // then ListEmptied.
    void ResetAddresseeKeepingLinks();
    uint64_t PartnerRowId() const;
    void FollowPartnerRow(uint64_t partnerId);
    void RegisterOwnHandlers();

    // The audio threads read the state while the GUI thread changes it (an
    // answered call turns Talking after its capture has started).
    std::atomic<ManagerState> LocalState{ManagerState::Idle};
    std::array<TManagerHandler, CommandWordCount> Handlers;
    TManagerHandler ExtensionHandler;
    TPeerEvents PeerEvents;
    // The GUI thread's own block: a refresh never writes the receive
    // thread's areas.
    CommandBlock OwnBlock;
};
