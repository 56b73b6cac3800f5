#include "comm/core/TManMessagesHost.h"

#include "comm/manager/TQVMan.h"
#include "comm/messages/TTimeStamp.h"
#include "net/TUDPServer.h"
#include "settings/TMessageLog.h"
#include "settings/TQVSettingsRepository.h"

void TManMessagesHost::SendTo(const std::string& address, std::string_view datagram) {
    if (Man.Control)
        Man.Control->SendTo(address, datagram);
}

void TManMessagesHost::SendToAll(std::string_view datagram) {
    if (Man.Control)
        Man.Control->SendToAll(datagram);
}

void TManMessagesHost::SendDiscovery() {
    Man.AskAboutUnknownSender(Block);
}

std::optional<std::string> TManMessagesHost::NickOf(const std::string& address) const {
    auto it = Man.Users().find(address);
    if (it == Man.Users().end())
        return std::nullopt;
    return it->second.Nick;
}

std::optional<std::string> TManMessagesHost::FindUser(const std::string& user) const {
    if (Man.Users().count(user))
        return user;
    for (const auto& [address, peer] : Man.Users())
        if (peer.Nick == user)
            return address;
    return std::nullopt;
}

std::string TManMessagesHost::OwnNick() const {
    return Man.Net().Nick;
}

void TManMessagesHost::PlaySound(SoundSlot slot) {
    Man.PlayEventSound(slot);
}

bool TManMessagesHost::MessagesLogEnabled() const {
    return Man.Repository && Man.Repository->LogFiles.MessagesEnabled;
}

void TManMessagesHost::LogMessage(const std::tm& time, const std::string& nick,
                                  const std::string& text) {
    if (Log)
        Log->WriteMessage(time, nick, text);
}

void TManMessagesHost::LogReceipt(const std::tm& time, const std::string& name,
                                  const std::string& address) {
    if (Log)
        Log->WriteAcknowledgement(time, name, address);
}

std::tm TManMessagesHost::Now() const {
    return LocalNow();
}

bool TManMessagesHost::IsOwnAddress(const std::string& address) const {
    return Man.Net().IsLocalAddress(address);
}

void TManMessagesHost::NoticeMessage(const std::string& nick, const std::string& text) {
    Man.Notices().MessageArrived(nick, text);
}

void TManMessagesHost::NoticeChatLine(const std::string& sender, const std::string& text) {
    Man.Notices().ChatLine(sender, text);
}

void RegisterMessageHandlers(TQVMan& man, TMessageHandlers& handlers) {
    using W = TCommandWord;
    man.SetCommandHandler(W::Message, [&handlers](CommandBlock& b) {
        handlers.OnMessage(std::string(b.SenderText()), b.PayloadText());
    });
    man.SetCommandHandler(W::ChatMessage, [&handlers](CommandBlock& b) {
        handlers.OnChatMessage(std::string(b.SenderText()), b.PayloadText());
    });
    man.SetCommandHandler(W::ReceiveMessage, [&handlers](CommandBlock& b) {
        handlers.OnReceiveMessage(std::string(b.SenderText()), b.PayloadText());
    });
}

std::vector<TSmileEntry> SmilesOf(const TQVSettingsRepository& repository) {
    std::vector<TSmileEntry> out;
    for (const auto& line : repository.TSmiles)
        out.push_back({line.Mask, line.File});
    return out;
}
