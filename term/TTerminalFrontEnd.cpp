#include "term/TTerminalFrontEnd.h"

#include "comm/manager/TQVMan.h"
#include "comm/peers/TNickRule.h"
#include "comm/present/TMainFormModel.h"
#include "platform/AppPaths.h"
#include "platform/TextCodec.h"
#include "term/TTermText.h"

#include <string_view>
#include <unordered_map>

#include <filesystem>

TTerminalFrontEnd::TTerminalFrontEnd(TQVMan& man, std::FILE* out) : Man(man), Out(out) {}

void TTerminalFrontEnd::Attach() {
    Man.AttachViews({.UserList = this, .StatusBar = this, .Tray = this, .Window = this});
    // The notices hold a bare pointer to this object, so it has to stay alive as long as notices
    // can be raised.
    Man.Notices().View = this;
}

void TTerminalFrontEnd::ShowNotice(const TNotice& notice) {
    static constexpr const char* Kinds[] = {"call", "message", "chat", "offer", "transfer"};
    std::string body = notice.Body;
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at))
        body.replace(at, 1, " / ");
    // UTF-8 texts (file names) go out as they are, less what would break the line.
    const auto shown = [&notice](const std::string& text) {
        if (!notice.Utf8)
            return TermText::Visible(text);
        std::string out;
        for (char c : text)
            out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        return out;
    };
    Print(std::string("NOTIFY ") + Kinds[static_cast<int>(notice.Kind)] + " " +
          shown(notice.Summary) + ": " + shown(body));
}

void TTerminalFrontEnd::Print(const std::string& line) {
    std::fputs(line.c_str(), Out);
    std::fputc('\n', Out);
    // A reader at the other end of a pipe sees each event at once, or, for
    // a batch of datagrams, each batch at once.
    if (!Holding)
        std::fflush(Out);
}

void TTerminalFrontEnd::HoldOutput(bool on) {
    Holding = on;
    // Ending a hold flushes at once; otherwise the last held lines would wait for the next Print.
    if (!on)
        std::fflush(Out);
}

std::string TTerminalFrontEnd::RowText(const TUserListRow& row) const {
    // The caption goes last, so spaces inside it cannot shift the fields before it.
    return TermText::Visible(row.Address) + " icon=" + std::to_string(row.Icon) +
           " checked=" + (row.Checked ? "1" : "0") + " " + TermText::Visible(row.Caption);
}

void TTerminalFrontEnd::OnRowInserted(int, const TUserListRow& row) {
    Print("ROW+ " + RowText(row));
    ShowQuorvaneMark(row);
}

void TTerminalFrontEnd::OnRowRemoved(int, const TUserListRow& row) {
    Print("ROW- " + TermText::Visible(row.Address) + " " + TermText::Visible(row.Caption));
    // A peer that said Exit may come back as another program.
    if (Man.Users().find(row.Address) == Man.Users().end())
        MarkedQuorvane.erase(row.Address);
}

void TTerminalFrontEnd::OnRowChanged(int, int, const TUserListRow& row) {
    Print("ROW~ " + RowText(row));
    ShowQuorvaneMark(row);
}

void TTerminalFrontEnd::ShowQuorvaneMark(const TUserListRow& row) {
    if (row.Quorvane && MarkedQuorvane.insert(row.Address).second)
        Print("QUORVANE " + TermText::Visible(row.Address) + " " + TermText::Visible(row.Caption));
    else if (!row.Quorvane && MarkedQuorvane.erase(row.Address))
        Print("QUORVANE- " + TermText::Visible(row.Address));
}

void TTerminalFrontEnd::OnCleared() {
    Print("ROWS cleared");
}

void TTerminalFrontEnd::ShowStatusText(const std::string& text) {
    Print("STATUS " + TermText::Visible(text));
}

void TTerminalFrontEnd::SetTrayIcon(TrayAction action, int image,
                                    const std::optional<std::string>& tip) {
    // Indexed by the value of TrayAction, so both orders must stay the same.
    static const char* names[] = {"add", "modify", "delete"};
    std::string line =
        std::string("TRAY ") + names[static_cast<int>(action)] + " icon=" + std::to_string(image);
    // No tip leaves the field out, while an empty tip still prints "tip=", so a reader can tell
    // the two apart.
    if (tip)
        line += " tip=" + TermText::Visible(*tip);
    Print(line);
}

void TTerminalFrontEnd::SetRefreshCommandEnabled(bool enabled) {
    Print(enabled ? "REFRESH enabled" : "REFRESH disabled");
}

void TTerminalFrontEnd::MinimizeApplication() {
    Print("MINIMIZE");
}

void TTerminalFrontEnd::ShowSoundIcons(bool playing, bool recording) {
    Print(std::string("ICONS ") + (playing ? "Snd" : "SndNE") + " " +
          (recording ? "Mic" : "MicNE"));
}

void TTerminalFrontEnd::PrintCaption() {
    Print("CAPTION " + TermText::Visible(Man.MainCaption()));
}

void TTerminalFrontEnd::PrintUsers() {
    // One flush for the whole list, however long it is.
    const bool held = Holding;
    // The former state is put back at the end, so a caller that is already holding output is not
    // flushed early.
    HoldOutput(true);
    // The states by address in one pass over the registry: a tree lookup a
    // row was most of the listing's time with a full registry.
    std::unordered_map<std::string_view, int> states;
    // The keys only view the registry's address strings, so the registry must not change while
    // this map is in use.
    states.reserve(Man.Users().size());
    for (const auto& [address, user] : Man.Users())
        states.emplace(address, StateByte(user.PeerState));
    Man.UserList().ForEachRow([&](const TUserListRow& row) {
        auto it = states.find(row.Address);
        // A row whose address is not in the registry is still listed, with state=-1.
        int state = it == states.end() ? -1 : it->second;
        Print("USER " + TermText::Visible(row.Address) + " icon=" + std::to_string(row.Icon) +
              " checked=" + (row.Checked ? "1" : "0") + " state=" + std::to_string(state) + " " +
              TermText::Visible(row.Caption));
    });
    HoldOutput(held);
    // known= counts the registry too: a peer purged after a refresh is gone
    // from both, one that merely has no row yet is still known.
    Print("USERS " + std::to_string(Man.UserList().Count()) +
          " known=" + std::to_string(Man.Users().size()));
}

std::string TTerminalFrontEnd::HelpText() {
    return ":refresh      refresh the user list (peers that do not answer within 5 s go)\n"
           ":absent       mark yourself absent, or back again\n"
           ":users        list the users with their icons and states\n"
           ":nick NAME    show NAME to the others (saved in the settings)\n"
           ":help         this list\n"
           ":exit         leave the network and end the program\n"
           ":send TEXT    send TEXT as a message to the ticked users\n"
           ":check ADDR   tick or untick the user with address ADDR\n"
           ":talk [NICK]  call NICK (or the current row), answer a ringing call, hang up\n"
           ":sendfile NICK PATH...  offer files or folders to a Quorvane user (quote a\n"
           "              name with spaces: \"my file.txt\")\n"
           ":accept N, :decline N, :cancel N, :transfers  answer, stop or list transfers\n"
           ":trustkey NICK  accept the new key a Quorvane user shows\n"
           ":receivefolder [PATH|-]  where received files go (\"-\": the default)\n"
           ":radio speaker, :radio listener  start broadcasting or listening\n"
           ":radio        end the radio role\n"
           ":conference [PASSWORD]  create or join a conference (with PASSWORD), or leave\n"
           "Any other line is typed text, sent as from the message entry: a chat\n"
           "line to everybody, or a chat command such as /help or /msg \"user\" text.\n";
}

void TTerminalFrontEnd::HandleLine(const std::string& line) {
    if (line.empty())
        return;
    if (line[0] != ':') {
        // Without a callback typed text is dropped silently.
        if (OnTypedText)
            OnTypedText(Utf8ToCp1251(line));
        return;
    }
    size_t space = line.find(' ');
    // Only the first space splits. ":nick Big Bob" has its space at 5, which gives the 4
    // characters "nick" and the argument "Big Bob"; ":users" has no space and gets an empty
    // argument.
    std::string name = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    Command(name, argument);
}

void TTerminalFrontEnd::Command(const std::string& name, const std::string& argument) {
    if (name == "refresh") {
        Man.RefreshUserList();
    } else if (name == "absent") {
        if (!Man.ToggleAbsent())
            Info("absence can be switched only while idle or absent");
    } else if (name == "users") {
        PrintUsers();
    } else if (name == "nick") {
        std::string nick = TNickRule::Limited(Utf8ToCp1251(argument));
        if (nick.empty()) {
            Info("usage: :nick NAME");
            return;
        }
        if (OnNickChosen)
            OnNickChosen(nick);
        Man.ApplyNick(nick);
        PrintCaption();
    } else if (name == "exit") {
        if (OnExit)
            OnExit();
    } else if (name == "help") {
        std::string help = HelpText();
        for (size_t start = 0, nl; (nl = help.find('\n', start)) != std::string::npos;
             start = nl + 1)
            Print("INFO " + help.substr(start, nl - start));
        // The window's Help command opens this page; here the user is told
        // where it is.
        const std::string page = AppPaths::Resolve(TMainFormModel::HelpPageFor(Man.LanguageName()));
        if (std::filesystem::is_regular_file(page))
            Print("INFO the help pages: " + page);
    } else if (OnFileCommand && OnFileCommand(name, argument)) {
        // the file transfers'
    } else if (OnCommand && OnCommand(name, Utf8ToCp1251(argument))) {
        // taken by the messages (or another part)
    } else {
        Info("unknown command :" + TermText::Visible(Utf8ToCp1251(name)) + " (try :help)");
    }
}
