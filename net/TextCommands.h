#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/CommandWords.h"

// Builders and readers of the text commands: the word, one space and an
// argument, sent without a terminating zero. Readers take the payload as
// text (up to its first zero byte, see CommandBlock::PayloadText).
namespace TextCommands {

// The largest payload a receiver can hold; longer commands are cut here,
// since the receiver would lose the rest anyway.
inline constexpr std::size_t MaxPayload = 2000;
// User-typed text is cut to this many characters before the word and the
// sender's name are added.
inline constexpr std::size_t MaxTypedText = 2000;

// word + " " + argument, cut to MaxPayload bytes.
std::string Build(TCommandWord word, std::string_view argument);
// Everything after the first space of the payload; empty without a space.
std::string_view Argument(std::string_view payload);

// "Exit " + nick; "IamAbsent " / "IamComeBack " + computer name;
// "ReceiveMessage " + nick.
inline std::string BuildExit(std::string_view nick) {
    return Build(TCommandWord::Exit, nick);
}
inline std::string BuildIamAbsent(std::string_view computerName) {
    return Build(TCommandWord::IamAbsent, computerName);
}
inline std::string BuildIamComeBack(std::string_view computerName) {
    return Build(TCommandWord::IamComeBack, computerName);
}
inline std::string BuildReceiveMessage(std::string_view nick) {
    return Build(TCommandWord::ReceiveMessage, nick);
}

// "Rename " + the new nick; the reader takes everything from offset 7 to the
// end of the text, spaces included.
inline std::string BuildRename(std::string_view nick) {
    return Build(TCommandWord::Rename, nick);
}
std::string_view ParseRename(std::string_view payload);

// "Message " + nick + ":" + text, the text first cut to MaxTypedText (the
// whole may be longer than MaxPayload).
std::string BuildMessage(std::string_view nick, std::string_view text);
struct TMessageFields {
    std::string_view Name; // after the first space up to the first colon
    std::string_view Text; // after that colon to the end, colons included
};
// None when the argument holds no colon.
std::optional<TMessageFields> ParseMessage(std::string_view payload);

// "ChatMessage main " + text, the text first cut to MaxTypedText. The reader
// skips the room word (whatever it is) and the one space after it.
inline constexpr std::string_view ChatRoom = "main";
std::string BuildChatMessage(std::string_view text);
std::string_view ParseChatMessage(std::string_view payload);

} // namespace TextCommands
