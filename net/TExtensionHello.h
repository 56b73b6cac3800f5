#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one datagram by which copies of Quorvane find each other's extras.
// Its word begins with none of the protocol's command words, and none of
// them begins it, so a peer that speaks only the common protocol matches
// nothing and drops it without a reply. Text, without a terminating zero:
//
//   "QvHello" SP version SP ("ask" | "answer") SP port SP key SP instance
//
// version: decimal, 1 for this layout; port: the TCP port of the transfer
// service, decimal 1..65535; key: the SHA-256 of the sender's public key,
// 64 lowercase hexadecimal digits; instance: 16 lowercase hexadecimal
// digits drawn at every start, so that a receiver sees a restart. A later
// version may add fields after these, separated by one space each; this
// reader keeps the ones it knows and ignores the rest.
struct TExtensionHello {
    static constexpr std::string_view Word = "QvHello";
    static constexpr unsigned CurrentVersion = 1;
    static constexpr std::size_t KeyDigits = 64;
    static constexpr std::size_t InstanceDigits = 16;

    unsigned Version = CurrentVersion;
    // An ask wants one answer back; an answer wants nothing.
    bool Answer = false;
    uint16_t Port = 0;
    std::string Key;      // KeyDigits lowercase hexadecimal digits
    std::string Instance; // InstanceDigits lowercase hexadecimal digits

    std::string Build() const;
    // bytes: what arrived, no more (the zeros of a receive area would
    // otherwise complete a datagram cut short). None for anything that is
    // not a whole hello of a known layout.
    static std::optional<TExtensionHello> Parse(std::string_view bytes);
    // Whether a payload begins with the word: the receive thread's match.
    static bool Matches(std::string_view payload) { return payload.starts_with(Word); }
    static bool IsLowerHex(std::string_view text, std::size_t digits);

    bool operator==(const TExtensionHello&) const = default;
};
