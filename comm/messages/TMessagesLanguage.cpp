/*
 * Lays a language's texts over the built-in ones: each function starts from the defaults, and Take
 * replaces those whose key is found in the map.
 */
#include "comm/messages/TMessagesLanguage.h"

namespace {

// find is used rather than operator[], which would need a map it can change. A key that is present
// with an empty text does replace the default.
void Take(const TLanguageTexts& texts, const char* key, std::string& into) {
    auto it = texts.find(key);
    if (it != texts.end())
        into = it->second;
}

} // namespace

TChatTexts ChatTextsFrom(const TLanguageTexts& t) {
    TChatTexts c;
    Take(t, "ChatMessage_Available_Commands", c.AvailableCommands);
    Take(t, "ChatMessage_Question", c.Question);
    Take(t, "ChatMessage_Help", c.Help);
    Take(t, "ChatMessage_CmdList", c.CmdList);
    Take(t, "ChatMessage_Clear", c.Clear);
    Take(t, "ChatMessage_Clear_History", c.ClearHistory);
    Take(t, "ChatMessage_Who", c.Who);
    Take(t, "ChatMessage_Refresh", c.Refresh);
    Take(t, "ChatMessage_Nick", c.Nick);
    Take(t, "ChatMessage_Msg", c.Msg);
    Take(t, "ChatMessage_Command_Syntax_Error", c.SyntaxError);
    Take(t, "ChatMessage_Unknown_Command", c.UnknownCommand);
    return c;
}

TMessageTexts MessageTextsFrom(const TLanguageTexts& t) {
    TMessageTexts m;
    Take(t, "ButtonMessages", m.ButtonMessages);
    Take(t, "ButtonChat", m.ButtonChat);
    Take(t, "MessageFormCaption_MessageFrom", m.MessageFrom);
    Take(t, "MessageFormCaption_NoMessages", m.NoMessages);
    Take(t, "LabelMessageReceiveTime", m.ReceiveTime);
    return m;
}

std::string ReceiveMessageTextFrom(const TLanguageTexts& t) {
    // The same default stands in TManMessagesHost::ReceiveMessage; change both together.
    std::string text = "receive message";
    Take(t, "StatusBarMessage_ReceiveMessage", text);
    return text;
}
