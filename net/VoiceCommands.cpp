/*
 * Writes and reads commands of two shapes. In talk and radio commands the quality, where there is
 * one, travels as a raw byte, so their readers work by byte offset on the whole payload area.
 * Conference commands are plain text: Fields splits them at spaces, and Number, CheckIsZero and
 * Slot test the fields before a result is filled. The builders validate nothing; the readers
 * return none for a malformed command, except ParseAnswer, which returns 0 when the byte is
 * missing.
 */
#include "net/VoiceCommands.h"

#include <charconv>
#include <vector>

namespace VoiceCommands {

namespace {

std::string WordNickQuality(std::string_view word, std::string_view nick, uint8_t quality) {
    std::string s(word);
    s += ' ';
    s += nick;
    // The zero byte ends the nick, so the nick may hold spaces and needs no length.
    s += '\0';
    s += static_cast<char>(quality);
    return s;
}

std::string WordText(std::string_view word, std::string_view text) {
    std::string s(word);
    s += ' ';
    s += text;
    return s;
}

// The words of the text after the command word and its space.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> out;
    size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return out;
    text.remove_prefix(space + 1);
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::optional<int> Number(std::string_view field) {
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The number must fill the whole field: "12x", "+1", an empty field and a value too large for
    // int all give none. Zero padding left on the last field would fail here too.
    if (ec != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

bool CheckIsZero(std::string_view field) {
    auto n = Number(field);
    return n && *n == 0;
}

// Refusal, -1, passes only where the caller allows it; 10 or -2 gives none either way.
std::optional<int> Slot(std::string_view field, bool refusalAllowed) {
    auto n = Number(field);
    if (!n)
        return std::nullopt;
    if ((*n >= 0 && *n <= 9) || (refusalAllowed && *n == -1))
        return n;
    return std::nullopt;
}

} // namespace

std::string BuildCall(std::string_view nick, uint8_t quality) {
    return WordNickQuality("Call", nick, quality);
}

std::string BuildAnswer(uint8_t quality) {
    std::string s = "Answer ";
    s += static_cast<char>(quality);
    return s;
}

std::string BuildCreateSpeaker(std::string_view nick, uint8_t quality) {
    return WordNickQuality("CreateSpeaker", nick, quality);
}

std::string BuildDeleteSpeaker(std::string_view nick) {
    return WordText("DeleteSpeaker", nick);
}

std::string BuildAddListener(std::string_view computerName) {
    return WordText("AddListener", computerName);
}

std::string BuildRemoveListener(std::string_view nick) {
    return WordText("RemoveListener", nick);
}

std::optional<TNickQuality> ParseNickQuality(std::string_view area, size_t offset) {
    if (area.size() <= offset)
        return std::nullopt;
    size_t zero = area.find('\0', offset);
    // A quality byte must follow the zero. For "Call Bob" the search from offset 5 finds the zero
    // at 8 and the quality is read from 9.
    if (zero == std::string_view::npos || zero + 1 >= area.size())
        return std::nullopt;
    return TNickQuality{std::string(area.substr(offset, zero - offset)),
                        static_cast<uint8_t>(area[zero + 1])};
}

uint8_t ParseAnswer(std::string_view area) {
    return area.size() > 7 ? static_cast<uint8_t>(area[7]) : 0;
}

std::string BuildCreateConference(std::string_view address, std::string_view digest,
                                  uint8_t quality) {
    std::string s = "CreateConference ";
    s += address;
    s += ' ';
    // An empty digest would leave two spaces in a row, which Fields merges; the reader would then
    // count three fields instead of four and refuse the command.
    s += digest.empty() ? NoPassword : digest;
    s += ' ';
    s += std::to_string(quality);
    s += " 0";
    return s;
}

std::string BuildJoinConference(std::string_view address) {
    return WordText("AddUserToConference", address) + " 0";
}

std::string BuildSlotAssignment(std::string_view address, int slot) {
    return BuildJoinConference(address) + " " + std::to_string(slot);
}

std::string BuildLeaveConference(std::string_view address, int slot) {
    return WordText("RemoveUserFromConference", address) + " 0 " + std::to_string(slot);
}

std::string BuildDisposeConference(std::string_view address) {
    return WordText("DisposeConference", address) + " 0";
}

std::optional<TCreateConference> ParseCreateConference(std::string_view text) {
    auto f = Fields(text);
    if (f.size() < 4 || f[0].size() > OwnerAddressMax || !CheckIsZero(f[3]))
        return std::nullopt;
    auto quality = Number(f[2]);
    // Checked as int before narrowing, since 256 would otherwise turn into 0.
    if (!quality || *quality < 0 || *quality > 255)
        return std::nullopt;
    TCreateConference c;
    c.Owner = std::string(f[0]);
    c.Digest = f[1] == NoPassword ? std::string() : std::string(f[1]);
    c.Quality = static_cast<uint8_t>(*quality);
    return c;
}

std::optional<TConferenceMember> ParseAddUser(std::string_view text) {
    auto f = Fields(text);
    if (f.size() < 2 || f[0].size() > MemberAddressMax || !CheckIsZero(f[1]))
        return std::nullopt;
    TConferenceMember m{std::string(f[0]), std::nullopt};
    if (f.size() >= 3) {
        // A bad slot refuses the whole command; left empty, it would pass for a join request.
        m.Slot = Slot(f[2], true);
        if (!m.Slot)
            return std::nullopt;
    }
    return m;
}

std::optional<TConferenceMember> ParseRemoveUser(std::string_view text) {
    auto f = Fields(text);
    if (f.size() < 3 || f[0].size() > MemberAddressMax || !CheckIsZero(f[1]))
        return std::nullopt;
    // Leaving names a slot actually held, so -1 is refused here.
    auto slot = Slot(f[2], false);
    if (!slot)
        return std::nullopt;
    return TConferenceMember{std::string(f[0]), slot};
}

std::optional<std::string> ParseDisposeConference(std::string_view text) {
    auto f = Fields(text);
    if (f.size() < 2 || f[0].size() > OwnerAddressMax || !CheckIsZero(f[1]))
        return std::nullopt;
    return std::string(f[0]);
}

} // namespace VoiceCommands
