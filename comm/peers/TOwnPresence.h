// This copy as its peers see it: the identity every discovery datagram
// announces (version, OS, addresses and nick, the user id) and the local
// activity, with the rules of absence.
#pragma once

#include "net/ManagerState.h"
#include "net/NET_INFORMATION.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

struct QVManagerSettings;

class TOwnPresence {
public:
    // Every copy of the program announces the digest of this text as its id.
    static constexpr const char* UserIdText = "Quorvane LAN communicator";

    struct USER_INFORMATION {
        std::string UserId;
        std::string ConferencePassword;
    };

    std::array<uint8_t, 4> VersionNumbers{};
    char VersionSuffix = ' ';
    USER_INFORMATION UserInfo;
    // The OS bytes this copy announces.
    uint8_t OsMajor = 0, OsMinor = 0, OsPlatform = 2;

    // Version, mask, DiscoverLocalNetwork, UserId. maskText empty: detect it.
    void SetupIdentity(const std::string& maskText);
    // The version text of the About box and the autostart entry.
    const std::string& VersionText() const { return Version; }
    void SetVersionText(std::string text) { Version = std::move(text); }
    // The addresses, names and nick this copy announces.
    NET_INFORMATION& Net() { return Network; }
    const NET_INFORMATION& Net() const { return Network; }

    // The local activity that every discovery datagram announces.
    ManagerState State() const { return LocalState; }
    void SetState(ManagerState state) { LocalState = state; }

    // Our WhoIsThere (request) or ThereIs into out, with the qualities the
    // settings announce: its length, or -1.
    int BuildDiscovery(std::span<char> out, bool request, const QVManagerSettings& settings) const;

    // Absence can be toggled only while idle or already absent.
    static bool MayToggleAbsence(ManagerState managerState);
    static std::string AbsenceCommand(bool absent, const std::string& computerName);

private:
    std::string Version;
    NET_INFORMATION Network;
    // The audio threads read the state while the GUI thread changes it (an
    // answered call turns Talking after its capture has started).
    std::atomic<ManagerState> LocalState{ManagerState::Idle};
};
