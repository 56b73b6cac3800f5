#pragma once

#include "net/ManagerState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The payload of WhoIsThere and ThereIs: the word and a space, four
// zero-terminated texts, nine single bytes, and a trailer whose form depends
// on the sender's state (a speaker's quality, or a conference owner's
// password digest and quality).
struct TDiscoveryPacket {
    bool IsReply = false; // ThereIs when true, WhoIsThere otherwise
    std::string Nick;
    std::string ComputerName;
    std::string Login;
    std::string UserId;
    ManagerState State = ManagerState::Idle; // any byte, as it came
    std::uint8_t OsMajor = 0;
    std::uint8_t OsMinor = 0;
    std::uint8_t OsPlatform = 0;
    std::array<std::uint8_t, 4> VersionNumbers{};
    char VersionSuffix = ' ';
    // Trailer of a speaker (state 7).
    std::uint8_t SpeakerQuality = 0;
    // Trailer of a conference owner (state 11): the password digest (empty
    // for no password) and the conference quality.
    std::string ConferenceDigest;
    std::uint8_t ConferenceQuality = 0;

    // The exact bytes to send, every zero byte included.
    std::string Encode() const;
    // Writes the bytes into out (a scratch area); the length, or -1 when
    // they do not fit.
    int Encode(std::span<char> out) const;

    // Reads a received payload. area is the whole receive area (or the
    // datagram); nothing past its end is read. Fails when there is no space
    // after the word, a text is not terminated or the nine bytes are cut
    // off; a missing trailer reads as zero.
    static std::optional<TDiscoveryPacket> Parse(std::string_view area);
};
