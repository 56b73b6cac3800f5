/*
 * Turns a discovery packet into bytes and back. The layout is a command word, a space, four
 * zero-terminated texts, nine fixed bytes and a tail that depends on the state: a quality byte for
 * a speaker, a digest text and a quality byte for a conference owner. Parse walks the same order
 * with one running position, so a change on one side must be matched on the other.
 */
#include "net/TDiscoveryPacket.h"

#include "net/CommandWords.h"

#include <cstring>

namespace {

// The text must hold no zero byte of its own, or the reader would take what follows as the next
// field.
void AppendText(std::string& out, std::string_view text) {
    out.append(text);
    out.push_back('\0');
}

// Reads the zero-terminated text at pos; fails when no zero follows within
// the area.
std::optional<std::string_view> ReadText(std::string_view area, std::size_t& pos) {
    std::size_t end = area.find('\0', pos);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view text = area.substr(pos, end - pos);
    // Steps over the zero: a text at 8 whose zero is at 11 is three bytes long and leaves pos at
    // 12. A failed read leaves pos alone, which Parse relies on for an unterminated digest.
    pos = end + 1;
    return text;
}

// Reading past the end gives 0, so a missing quality byte at the tail does not fail the parse.
std::uint8_t ByteAt(std::string_view area, std::size_t pos) {
    return pos < area.size() ? static_cast<std::uint8_t>(area[pos]) : 0;
}

} // namespace

std::string TDiscoveryPacket::Encode() const {
    std::string out(CommandWordText(IsReply ? TCommandWord::ThereIs : TCommandWord::WhoIsThere));
    out.push_back(' ');
    AppendText(out, Nick);
    AppendText(out, ComputerName);
    AppendText(out, Login);
    AppendText(out, UserId);
    out.push_back(static_cast<char>(StateByte(State)));
    out.push_back(static_cast<char>(OsMajor));
    out.push_back(static_cast<char>(OsMinor));
    out.push_back(static_cast<char>(OsPlatform));
    for (std::uint8_t n : VersionNumbers)
        out.push_back(static_cast<char>(n));
    out.push_back(VersionSuffix);
    if (State == ManagerState::Speaker) {
        out.push_back(static_cast<char>(SpeakerQuality));
    } else if (State == ManagerState::ConferenceOwner) {
        // The zero byte is sent also without a password, so the receiver
        // always finds the quality after an (empty) digest text.
        AppendText(out, ConferenceDigest);
        out.push_back(static_cast<char>(ConferenceQuality));
    }
    return out;
}

int TDiscoveryPacket::Encode(std::span<char> out) const {
    std::string bytes = Encode();
    // A buffer that is too small is left untouched, so no cut-off packet is produced.
    if (bytes.size() > out.size())
        return -1;
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

std::optional<TDiscoveryPacket> TDiscoveryPacket::Parse(std::string_view area) {
    TDiscoveryPacket packet;
    // A payload starting with another word counts as a request; the word itself is not checked
    // here.
    packet.IsReply = area.starts_with(CommandWordText(TCommandWord::ThereIs));
    std::size_t pos = area.find(' ');
    if (pos == std::string_view::npos)
        return std::nullopt;
    ++pos;
    std::string* texts[] = {&packet.Nick, &packet.ComputerName, &packet.Login, &packet.UserId};
    for (std::string* text : texts) {
        auto read = ReadText(area, pos);
        if (!read)
            return std::nullopt;
        text->assign(*read);
    }
    constexpr std::size_t FixedBytes = 9;
    // This cannot wrap below zero: pos is at most one past a zero found inside the area. The nine
    // bytes are the state, three for the OS, the version numbers and the suffix.
    if (area.size() - pos < FixedBytes)
        return std::nullopt;
    packet.State = static_cast<ManagerState>(ByteAt(area, pos++));
    packet.OsMajor = ByteAt(area, pos++);
    packet.OsMinor = ByteAt(area, pos++);
    packet.OsPlatform = ByteAt(area, pos++);
    for (std::uint8_t& n : packet.VersionNumbers)
        n = ByteAt(area, pos++);
    packet.VersionSuffix = static_cast<char>(ByteAt(area, pos++));
    if (packet.State == ManagerState::Speaker) {
        packet.SpeakerQuality = ByteAt(area, pos);
    } else if (packet.State == ManagerState::ConferenceOwner && pos < area.size()) {
        auto digest = ReadText(area, pos);
        if (digest) {
            packet.ConferenceDigest.assign(*digest);
            packet.ConferenceQuality = ByteAt(area, pos);
        } else {
            // Without a closing zero the rest of the area is the digest, and the quality keeps its
            // default.
            packet.ConferenceDigest.assign(area.substr(pos));
        }
    }
    return packet;
}
