#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Every command word of the protocol, in the order in which a receiver
// tests them against the start of a payload.
enum class TCommandWord : std::size_t {
    WhoIsThere,
    ThereIs,
    Call,
    Answer,
    Busy,
    StopCall,
    Exit,
    Message,
    ChatMessage,
    ReceiveMessage,
    CreateSpeaker,
    DeleteSpeaker,
    AddListener,
    RemoveListener,
    IamAbsent,
    IamComeBack,
    CreateConference,
    AddUserToConference,
    RemoveUserFromConference,
    DisposeConference,
    Rename,
};

inline constexpr std::size_t CommandWordCount = 21;

inline constexpr std::array<std::string_view, CommandWordCount> CommandWordTexts = {
    "WhoIsThere",
    "ThereIs",
    "Call",
    "Answer",
    "Busy",
    "StopCall",
    "Exit",
    "Message",
    "ChatMessage",
    "ReceiveMessage",
    "CreateSpeaker",
    "DeleteSpeaker",
    "AddListener",
    "RemoveListener",
    "IamAbsent",
    "IamComeBack",
    "CreateConference",
    "AddUserToConference",
    "RemoveUserFromConference",
    "DisposeConference",
    "Rename",
};

constexpr std::string_view CommandWordText(TCommandWord word) {
    return CommandWordTexts[static_cast<std::size_t>(word)];
}

// The first word, in table order, whose letters begin the payload
// (case-sensitive; the character after the word is not looked at, so
// "Messages" is a Message and "Exiting" an Exit). None for no match.
std::optional<TCommandWord> MatchCommandWord(std::string_view payload);
