/*
 * Turns commands into payload text and splits received payloads back into their parts. The
 * builders share Join, which puts one space after the word; Build then cuts the whole command,
 * while the message and chat builders cut only the typed text beforehand. The readers go by
 * separators or a fixed offset and do not check the word, so the caller must already have chosen
 * the right reader. They return views into the payload, whose buffer must outlive the result.
 */
#include "net/TextCommands.h"

namespace TextCommands {

namespace {

std::string CutToPayload(std::string text) {
    if (text.size() > MaxPayload)
        text.resize(MaxPayload);
    return text;
}

std::string_view CutTyped(std::string_view text) {
    return text.substr(0, MaxTypedText);
}

std::string Join(TCommandWord word, std::string_view argument) {
    std::string out(CommandWordText(word));
    out.push_back(' ');
    out.append(argument);
    return out;
}

} // namespace

std::string Build(TCommandWord word, std::string_view argument) {
    return CutToPayload(Join(word, argument));
}

std::string_view Argument(std::string_view payload) {
    std::size_t space = payload.find(' ');
    return space == std::string_view::npos ? std::string_view() : payload.substr(space + 1);
}

std::string_view ParseRename(std::string_view payload) {
    // The word and its space take 7 bytes, so a payload of 7 bytes or fewer holds no nick and
    // gives an empty view.
    constexpr std::size_t Offset = CommandWordText(TCommandWord::Rename).size() + 1;
    return payload.size() > Offset ? payload.substr(Offset) : std::string_view();
}

std::string BuildMessage(std::string_view nick, std::string_view text) {
    std::string argument(nick);
    argument.push_back(':');
    argument.append(CutTyped(text));
    // Only the typed text is cut: peers send the word and the name on top
    // of a full 2000 characters, and the receive area drops the excess.
    return Join(TCommandWord::Message, argument);
}

std::optional<TMessageFields> ParseMessage(std::string_view payload) {
    std::size_t space = payload.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    std::string_view argument = payload.substr(space + 1);
    std::size_t colon = argument.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    return TMessageFields{argument.substr(0, colon), argument.substr(colon + 1)};
}

std::string BuildChatMessage(std::string_view text) {
    std::string argument(ChatRoom);
    argument.push_back(' ');
    argument.append(CutTyped(text));
    return Join(TCommandWord::ChatMessage, argument);
}

std::string_view ParseChatMessage(std::string_view payload) {
    std::string_view argument = Argument(payload);
    // For "ChatMessage main hi all" Argument leaves "main hi all", and this second cut leaves "hi
    // all".
    std::size_t space = argument.find(' ');
    return space == std::string_view::npos ? std::string_view() : argument.substr(space + 1);
}

} // namespace TextCommands
