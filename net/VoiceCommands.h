// Builders and readers of the talk, radio and conference commands. Talk and
// radio commands carry a nick, a zero byte and a quality byte; conference
// commands are text fields with single spaces. Readers take the whole
// zero-padded payload area and refuse what they cannot read in full.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VoiceCommands {

// "Call " + nick + 0 + quality.
std::string BuildCall(std::string_view nick, uint8_t quality);
// "Answer " + quality: eight bytes.
std::string BuildAnswer(uint8_t quality);
inline constexpr std::string_view Busy = "Busy ";
inline constexpr std::string_view StopCall = "StopCall";
// "CreateSpeaker " + nick + 0 + quality.
std::string BuildCreateSpeaker(std::string_view nick, uint8_t quality);
std::string BuildDeleteSpeaker(std::string_view nick);
std::string BuildAddListener(std::string_view computerName);
std::string BuildRemoveListener(std::string_view nick);

struct TNickQuality {
    std::string Nick;
    uint8_t Quality = 0;
};
// The nick after a word of `wordLength` bytes and its space, up to its
// zero byte, and the byte after it. None when no zero byte ends the nick
// inside the area.
std::optional<TNickQuality> ParseNickQuality(std::string_view area, size_t offset);
inline std::optional<TNickQuality> ParseCall(std::string_view area) {
    return ParseNickQuality(area, 5);
}
inline std::optional<TNickQuality> ParseCreateSpeaker(std::string_view area) {
    return ParseNickQuality(area, 14);
}
// The quality byte of "Answer " (offset 7).
uint8_t ParseAnswer(std::string_view area);

// --- conference --------------------------------------------------------
// Longest address each receiving field holds.
inline constexpr size_t OwnerAddressMax = 22;
inline constexpr size_t MemberAddressMax = 19;
inline constexpr std::string_view NoPassword = "None";

// "CreateConference " + address + " " + (digest or "None") + " " + quality + " 0".
std::string BuildCreateConference(std::string_view address, std::string_view digest,
                                  uint8_t quality);
// "AddUserToConference " + address + " 0", and with " " + slot appended.
std::string BuildJoinConference(std::string_view address);
std::string BuildSlotAssignment(std::string_view address, int slot);
std::string BuildLeaveConference(std::string_view address, int slot);
std::string BuildDisposeConference(std::string_view address);

struct TCreateConference {
    std::string Owner;
    std::string Digest; // empty for "None"
    uint8_t Quality = 1;
};
struct TConferenceMember {
    std::string Address;
    std::optional<int> Slot; // -1 (refused) or 0 to 9 when present
};

// Each reader takes the text after the command word and gives none unless
// every field it needs is there, numbers are decimal, the check field is 0,
// slots lie in 0..9 (or are -1 where a refusal may stand) and addresses fit.
std::optional<TCreateConference> ParseCreateConference(std::string_view text);
// The join request or slot assignment; the slot is optional here, the
// member side asks for it.
std::optional<TConferenceMember> ParseAddUser(std::string_view text);
std::optional<TConferenceMember> ParseRemoveUser(std::string_view text);
// The owner's address.
std::optional<std::string> ParseDisposeConference(std::string_view text);

} // namespace VoiceCommands
