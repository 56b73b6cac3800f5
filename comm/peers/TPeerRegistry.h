// The registry of every peer heard from, with the user list that mirrors
// it: discovery (WhoIsThere / ThereIs), a peer's Exit, absence and rename,
// the refresh of the list and the purge of those that did not answer it,
// and the list's addressee row. It owns this copy's presence (what every
// discovery datagram announces) and the command router, and tells the
// wings what happens to peers through its events. Everything here runs on
// the GUI thread; the receive thread reaches it only through the router.
#pragma once

#include "comm/peers/IEventSoundPlayer.h"
#include "comm/peers/TCommandRouter.h"
#include "comm/peers/TOwnPresence.h"
#include "comm/peers/TPeerAdmission.h"
#include "comm/peers/TPeerEvents.h"
#include "comm/peers/TQVAddressee.h"
#include "comm/peers/TQVUser.h"
#include "comm/peers/TUnknownSenderAsks.h"
#include "comm/peers/TUserListModel.h"
#include "net/CommandBlock.h"
#include "net/TDiscoveryPacket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TUDPServer;
struct QVManagerSettings;

// What the registry needs of the program around it.
class IPeerRegistryHost {
public:
    virtual ~IPeerRegistryHost() = default;
    // The endpoint discovery and presence go out by; null while there is none.
    virtual TUDPServer* ControlSocket() const = 0;
    // The slot's event sound, unless the user turned them off; nullopt
    // stops the one that plays.
    virtual void EventSound(std::optional<SoundSlot> slot) = 0;
};

class TPeerRegistry {
public:
    static constexpr int PurgeTicks = 50;
    // Far above any real subnet (a /16 holds 65,534 hosts).
    static constexpr size_t MaxUsers = 65536;
    static_assert(MaxUsers == TPeerAdmission::TLimits{}.Capacity);

    // settings: the qualities the discovery datagrams announce.
    TPeerRegistry(const QVManagerSettings& settings, IPeerRegistryHost& host);
    TPeerRegistry(const TPeerRegistry&) = delete;
    TPeerRegistry& operator=(const TPeerRegistry&) = delete;

    TOwnPresence& Own() { return Presence; }
    const TOwnPresence& Own() const { return Presence; }
    TCommandRouter& Router() { return Commands; }
    // The endpoint discovery and presence go out by; null while there is none.
    TUDPServer* ControlSocket() const { return Host.ControlSocket(); }
    // What the registry tells the wings; each subscribes on its own.
    TPeerEvents& Events() { return PeerEvents; }

    // Every peer heard from, by address, and the list rows that show them.
    UserMap& Users() { return Registry; }
    const UserMap& Users() const { return Registry; }
    TUserListModel& UserList() { return ListModel; }
    const TUserListModel& UserList() const { return ListModel; }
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
    // A peer entered the registry: heard for the first time, or again after
    // it said Exit or was purged (a restarted copy, most often).
    std::function<void(const std::string& address)> OnPeerFirstRegistered;

    // The row the user chose and the name of a call's partner.
    TQV_ADDRESSEE Addressee;
    // The partner's row is found by this name from now on (FindPartnerRow).
    void SetPartnerName(std::string name) { Addressee.PartnerName = std::move(name); }
    void FindPartnerRow();
    // Ticks left before stale peers are removed; 0 when idle.
    uint8_t PurgeCountdown = 0;
    // A refresh started the countdown after the last tick run or counted.
    bool PurgeArmedSinceTick = false;

    // A registered peer told us it is a copy of ours speaking this extension
    // layout: its row says so from now on. False for an address not in the
    // registry.
    bool MarkQuorvane(const std::string& address, unsigned version);

    // --- discovery ---------------------------------------------------------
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

    // --- refresh and purge ---------------------------------------------------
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
    // Returns the row index or -1.
    int SetRowIcon(std::optional<SoundSlot> slot, const std::string& address, int icon);

    // --- own presence ---------------------------------------------------------
    // The absent toggle of the local state: the new absence; nullopt when
    // the state allows no toggle.
    std::optional<bool> ToggleAbsent();
    // "IamAbsent " or "IamComeBack " and our computer name.
    void AnnounceAbsence(bool absent);
    // "Rename " once when the nick really changed.
    void ApplyNick(const std::string& newNick);
    // "Exit " and our nick: this copy leaves its peers' lists.
    void AnnounceExit();
    // Broadcasts raw bytes to every target of the control endpoint.
    void Broadcast(const std::string& bytes);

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

    const QVManagerSettings& Settings;
    IPeerRegistryHost& Host;
    TOwnPresence Presence;
    TCommandRouter Commands;
    TPeerEvents PeerEvents;
    UserMap Registry;
    TUserListModel ListModel;
    TPeerAdmission Entry;
    TUnknownSenderAsks UnknownSenderAsks;
    // The GUI thread's own block: a refresh never writes the receive
    // thread's areas.
    CommandBlock OwnBlock;
};
