#include "comm/messages/TChatCommands.h"

#include "comm/messages/TTimeStamp.h"
#include "net/TextCommands.h"

// The name ends at the first space, or at the closing quote when it starts with one, so a quoted
// name may contain spaces. From bob hi there the user is bob and the message is hi there. Without
// that space or closing quote it returns before filling in either part.
TMsgArguments ParseMsgArguments(std::string_view args) {
    while (!args.empty() && args.front() == ' ')
        args.remove_prefix(1);
    TMsgArguments out;
    if (!args.empty() && args.front() == '"') {
        args.remove_prefix(1);
        const size_t quote = args.find('"');
        if (quote == std::string_view::npos)
            return out;
        out.User = args.substr(0, quote);
        out.Message = args.substr(quote + 1);
    } else {
        const size_t space = args.find(' ');
        if (space == std::string_view::npos)
            return out;
        out.User = args.substr(0, space);
        out.Message = args.substr(space + 1);
    }
    out.Valid = !out.User.empty() && !out.Message.empty();
    return out;
}

TChatCommands::TChatCommands(IMessagesHost& host, IUserTicks& ticks, TMessageList& list,
                             TEntryHistory& history, TQVMessageFormModel& form)
    : Host(host), Ticks(ticks), List(list), History(history), Form(form) {}

// Gives a line such as [14:03:22] <nick> text; the date half of the stamp is not used.
void TChatCommands::EchoOwnLine(std::string_view text, uint32_t colour) {
    const TTimeStamp stamp = MakeTimeStamp(Host.Now());
    Form.AppendRichText(Form.ChatView,
                        "[" + stamp.Time + "] <" + Host.OwnNick() + "> " + std::string(text),
                        colour);
    Form.ScrollChatToEnd();
}

TChatCommands::TResult TChatCommands::Send(const std::string& text, bool alt, bool& handled) {
    if (text.empty())
        return TResult::NotTaken;
    if (text[0] == '/') {
        if (RunCommand(std::string_view(text).substr(1)))
            handled = true;
        return TResult::Sent;
    }
    if (Ticks.RowCount() > 0 && alt) {
        handled = true;
        const auto targets = Ticks.CheckedAddresses();
        if (targets.empty())
            return TResult::Kept;
        const std::string datagram = TextCommands::BuildMessage(Host.OwnNick(), text);
        for (const std::string& address : targets)
            Host.SendTo(address, datagram);
        EchoOwnLine(text, Colour::Teal);
        return TResult::Sent;
    }
    Host.SendToAll(TextCommands::BuildChatMessage(text));
    handled = true;
    EchoOwnLine(text, Colour::Navy);
    return TResult::Sent;
}

void TChatCommands::RedLine(const std::string& line) {
    Form.AppendPlainLine(Form.ChatView, line, Colour::Red);
}

bool TChatCommands::RunCommand(std::string_view command) {
    const size_t space = command.find(' ');
    const std::string_view word = command.substr(0, space);
    const std::string_view args =
        space == std::string_view::npos ? command : command.substr(space + 1);

    if (word == "?" || word == "help" || word == "cmdlist") {
        for (const std::string* line :
             {&Texts.AvailableCommands, &Texts.Question, &Texts.Help, &Texts.CmdList, &Texts.Clear,
              &Texts.ClearHistory, &Texts.Who, &Texts.Refresh, &Texts.Msg})
            RedLine(*line);
    } else if (word == "clear") {
        List.Clear();
        Form.ChatView.Clear();
        History.Clear();
        Form.DeleteClick();
    } else if (word == "clear_history" || word == "clear_hystory") {
        // The help has always spelt it the second way.
        History.Clear();
    } else if (word == "refresh" || word == "who") {
        Ticks.RefreshUserList();
    } else if (word == "nick") {
        // reserved: the nick is changed in the options
    } else if (word == "msg") {
        return PrivateMessage(args);
    } else {
        RedLine(Texts.UnknownCommand + std::string(word) + ".\n " + Texts.Question);
    }
    return false;
}

// False covers both bad syntax, which adds a red line with the usage, and a user the host cannot
// find, which adds no line.
bool TChatCommands::PrivateMessage(std::string_view arguments) {
    const TMsgArguments msg = ParseMsgArguments(arguments);
    if (!msg.Valid) {
        RedLine(Texts.SyntaxError + " /MSG.\n" + Texts.Msg);
        return false;
    }
    const auto address = Host.FindUser(msg.User);
    if (!address)
        return false;
    Host.SendTo(*address, TextCommands::BuildMessage(Host.OwnNick(), msg.Message));
    EchoOwnLine(msg.Message, Colour::Teal);
    return true;
}
