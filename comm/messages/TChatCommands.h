#pragma once
// Sending typed text: a private message to the ticked users, a chat line to
// everybody, or one of the chat commands that begin with "/".

#include "comm/messages/IMessagesHost.h"
#include "comm/messages/IShortCutRoles.h"
#include "comm/messages/TEntryHistory.h"
#include "comm/messages/TMessageList.h"
#include "comm/messages/TQVMessageFormModel.h"

#include <string>
#include <string_view>

// The help and error texts (section "QuorvaneMainForm").
struct TChatTexts {
    std::string AvailableCommands = "Available commands:";
    std::string Question = "/? - this help (list of available commands)";
    std::string Help = "/help - this help (list of available commands)";
    std::string CmdList = "/cmdlist - this help (list of available commands)";
    std::string Clear = "/clear - clear current message window";
    std::string ClearHistory = "/clear_hystory - clear typed message history";
    std::string Who = "/who - refresh list of users";
    std::string Refresh = "/refresh - refresh list of users";
    std::string Nick = "/nick - ";
    std::string Msg = "/msg \"user\" message - send text message.";
    std::string SyntaxError = "Command syntax error: ";
    std::string UnknownCommand = "Unknown command: /";
};

// "/msg" arguments: a quoted or a bare user and the message.
struct TMsgArguments {
    bool Valid = false;
    std::string User;
    std::string Message;
};
TMsgArguments ParseMsgArguments(std::string_view arguments);

class TChatCommands {
public:
    TChatCommands(IMessagesHost& host, IUserTicks& ticks, TMessageList& list,
                  TEntryHistory& history, TQVMessageFormModel& form);

    void SetTexts(const TChatTexts& texts) { Texts = texts; }
    const TChatTexts& ChatTexts() const { return Texts; }

    enum class TResult {
        NotTaken, // nothing to send here: the key goes on
        Kept,     // Alt+Enter without a ticked row: nothing sent, text kept
        Sent,     // sent (or a command ran) and the entry emptied
    };
    // Sends `text`; `handled` is set when the key is consumed.
    TResult Send(const std::string& text, bool alt, bool& handled);

    // Runs a chat command (text without the leading "/"); true when it
    // consumed the key.
    bool RunCommand(std::string_view command);

    void EchoOwnLine(std::string_view text, uint32_t colour);

private:
    void RedLine(const std::string& line);
    bool PrivateMessage(std::string_view arguments);

    IMessagesHost& Host;
    IUserTicks& Ticks;
    TMessageList& List;
    TEntryHistory& History;
    TQVMessageFormModel& Form;
    TChatTexts Texts;
};
