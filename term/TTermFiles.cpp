#include "term/TTermFiles.h"

#include "comm/files/TFileTransfers.h"
#include "comm/manager/TQVMan.h"
#include "platform/TextCodec.h"
#include "term/TTermText.h"
#include "term/TTerminalFrontEnd.h"

#include <charconv>

namespace {

std::optional<unsigned> Number(const std::string& text) {
    unsigned n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return n;
}

// File names and reasons are UTF-8 already; only what would break a line goes.
std::string Shown(const std::string& utf8) {
    std::string out;
    for (char c : utf8)
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

} // namespace

TTermFiles::TTermFiles(TQVMan& man, TFileTransfers& files, TTerminalFrontEnd& front)
    : Man(man), Files(files), Front(front) {
    Files.SetView(this);
}

TTermFiles::~TTermFiles() {
    Files.SetView(nullptr);
}

std::vector<std::string> TTermFiles::Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

std::string TTermFiles::AddressOf(const std::string& nick) const {
    const TUserListModel& list = Man.UserList();
    int row = list.FindCaption(Utf8ToCp1251(nick));
    if (row >= 0)
        return list.Row(row).Address;
    return list.FindByAddress(nick) >= 0 ? nick : std::string();
}

bool TTermFiles::Command(const std::string& name, const std::string& argument) {
    if (name == "sendfile") {
        auto words = Words(argument);
        if (words.size() < 2) {
            Front.Info("usage: :sendfile NICK PATH...");
            return true;
        }
        const std::string address = AddressOf(words[0]);
        if (address.empty()) {
            Front.Info("no user " + Shown(words[0]));
            return true;
        }
        std::string error;
        words.erase(words.begin());
        if (Files.Send(address, words, error) == 0)
            Front.Info("nothing sent: " + Shown(error));
        return true;
    }
    if (name == "accept" || name == "decline")
        return Answer(argument, name == "accept");
    if (name == "cancel") {
        auto id = Number(argument);
        if (!id || !Files.Cancel(*id))
            Front.Info("no transfer " + Shown(argument) + " to cancel");
        return true;
    }
    if (name == "transfers") {
        auto all = Files.Transfers();
        for (const TTransfer* t : all)
            Front.Print(Line(*t));
        Front.Print("TRANSFERS " + std::to_string(all.size()));
        return true;
    }
    if (name == "receivefolder") {
        // No argument: say where files go; "-": back to the default.
        if (!argument.empty() && !Files.ChooseFolder(argument == "-" ? std::string() : argument))
            Front.Info("the folder must be an absolute path that can be kept");
        Front.Info("received files go to " + Shown(Files.ReceiveFolder()));
        return true;
    }
    if (name == "trustkey") {
        const std::string address = AddressOf(argument);
        if (address.empty() || !Files.TrustNewKey(address))
            Front.Info("no new key of " + Shown(argument) + " to accept");
        else
            Front.Info("the new key of " + Shown(argument) + " is accepted");
        return true;
    }
    return false;
}

bool TTermFiles::Answer(const std::string& argument, bool accept) {
    auto id = Number(argument);
    if (!id || !(accept ? Files.Accept(*id) : Files.Decline(*id)))
        Front.Info("no offer " + Shown(argument) + " waits for an answer");
    return true;
}

std::string TTermFiles::Line(const TTransfer& t) const {
    std::string line = "TRANSFER " + std::to_string(t.Id) + (t.Incoming ? " in " : " out ") +
                       TransferStateName(t.State()) + " " + TermText::Visible(t.Peer) +
                       " files=" + std::to_string(t.Files.size()) +
                       " bytes=" + std::to_string(t.TotalBytes) +
                       " moved=" + std::to_string(t.MovedBytes());
    if (t.ResumedBytes() != 0)
        line += " resumed=" + std::to_string(t.ResumedBytes());
    auto saved = t.Saved();
    if (!saved.empty()) {
        std::string names;
        for (const auto& s : saved)
            names += (names.empty() ? "" : "|") + Shown(s);
        line += " saved=" + names;
    }
    const std::string why = t.Message();
    if (!why.empty() && t.State() != TTransferState::Declined)
        line += " why=" + Shown(why);
    return line;
}

void TTermFiles::TransferChanged(const TTransfer& t) {
    if (t.Incoming && t.State() == TTransferState::Waiting) {
        std::string names;
        for (const auto& f : t.Files)
            names += (names.empty() ? "" : " | ") + Shown(f.Name);
        Front.Print("OFFER " + std::to_string(t.Id) + " " + TermText::Visible(t.Peer) +
                    " files=" + std::to_string(t.Files.size()) +
                    " bytes=" + std::to_string(t.TotalBytes) + ": " + names);
        return;
    }
    Front.Print(Line(t));
}

void TTermFiles::KeyChanged(const std::string&, const std::string& nick, const std::string& pinned,
                            const std::string& presented) {
    Front.Print("KEYCHANGED " + TermText::Visible(nick) + " pinned=" + pinned +
                " now=" + presented);
}
