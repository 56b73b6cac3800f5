// The messages of a transfer, inside its TLS session. Each is a frame: a
// 4-byte length (big-endian) of what follows, one type byte, the body.
//
//   Offer    sender -> receiver: u16 count, then per file u16 name length,
//            the name (UTF-8, '/' between folders), u64 size, u64 mtime
//   Accept   receiver -> sender: u16 count, then per file u64 offset (what
//            has already arrived of it, kept from an earlier try)
//   Decline  receiver -> sender: no body
//   Data     sender -> receiver: the next bytes of the current file
//   FileEnd  sender -> receiver: the SHA-256 of the whole current file
//   Done     receiver -> sender: every file arrived and was verified
//   Fail     either way: a reason text; the transfer ends
//
// The files go in the order of the offer, each from its offset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TransferMessages {

enum class TType : uint8_t { Offer = 1, Accept, Decline, Data, FileEnd, Done, Fail };

// Limits that a peer cannot talk us past.
inline constexpr std::size_t MaxFrame = 256 * 1024;
inline constexpr std::size_t MaxData = 128 * 1024;
inline constexpr std::size_t MaxFiles = 10000;
inline constexpr std::size_t MaxName = 4096;
inline constexpr std::size_t MaxReason = 512;

struct TOfferedFile {
    std::string Name;
    uint64_t Size = 0;
    uint64_t MTime = 0;
    bool operator==(const TOfferedFile&) const = default;
};

using TDigest = std::array<uint8_t, 32>;

// Frames (length and type included).
std::string Offer(const std::vector<TOfferedFile>& files);
std::string Accept(const std::vector<uint64_t>& offsets);
std::string Decline();
std::string DataHeader(std::size_t size); // the bytes follow
std::string FileEnd(const TDigest& digest);
std::string Done();
std::string Fail(std::string_view reason);

// A frame's head: none for a length beyond MaxFrame or an empty frame.
struct THead {
    TType Type;
    std::size_t BodySize;
};
inline constexpr std::size_t HeadSize = 5;
std::optional<THead> ParseHead(const uint8_t head[HeadSize]);

// Bodies; none for one that does not hold exactly what its type says.
std::optional<std::vector<TOfferedFile>> ParseOffer(std::string_view body);
std::optional<std::vector<uint64_t>> ParseAccept(std::string_view body, std::size_t files);
std::optional<TDigest> ParseFileEnd(std::string_view body);
// Printable only: what the peer wrote is shown, never obeyed.
std::string ParseFail(std::string_view body);

} // namespace TransferMessages
