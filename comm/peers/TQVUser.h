// One known peer and the registry of all peers, keyed by the peer's dotted
// address as the receive call reports it.
#pragma once

#include "net/ManagerState.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

// How far a record has shown that a real peer stands behind its address:
// heard from only; answered a refresh of the list; answered a WhoIsThere
// that went to its address alone (which a forged address never hears).
enum class TPeerTrust : uint8_t { Heard, Answered, Proven };

struct TQVUser {
    std::string Nick;
    std::string ComputerName;
    std::string Login;
    std::string Address;
    std::string UserId;
    ManagerState PeerState{0}; // as the peer announced it
    uint8_t OsMajor = 0;
    uint8_t OsMinor = 0;
    uint8_t OsPlatform = 0;
    std::array<uint8_t, 4> VersionNumbers{};
    char VersionSuffix = ' ';
    bool Stale = false;
    // The extension layout a Quorvane copy told us it speaks; 0 for a peer
    // that never did (and gets nothing beyond the common protocol).
    unsigned QuorvaneVersion = 0;
    // Its place when the registry is full (TPeerAdmission).
    TPeerTrust Trust = TPeerTrust::Heard;
    uint64_t Since = 0;
};

// Ordered by plain text comparison of the address, so that walks over the
// registry (the purge in particular) visit peers in a stable order.
using UserMap = std::map<std::string, TQVUser>;
