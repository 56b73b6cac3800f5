#include "comm/messages/TManMessagesHost.h"

#include "comm/manager/TQVMan.h"
#include "comm/manager/TTimeStamp.h"
#include "net/TUDPServer.h"
#include "net/TextCommands.h"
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
    // An address match has been tried first; a nick needs a walk through the map. If two peers
    // share a nick, the first in the map's order is taken.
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
    // Only the pointer is checked here; whether logging is switched on is the caller's question,
    // through MessagesLogEnabled.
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

void RegisterMessageHandlers(TQVMan& man, TMessageHandlers& handlers) {
    using W = TCommandWord;
    // The notices are decided before the handler brings the message window up.
    man.SetCommandHandler(W::Message, [&man, &handlers](CommandBlock& b) {
        const TMessageParts parts = ParseMessagePayload(b.PayloadText());
        man.Notices().MessageArrived(parts.Nick, parts.Text);
        handlers.OnMessage(std::string(b.SenderText()), b.PayloadText());
    });
    man.SetCommandHandler(W::ChatMessage, [&man, &handlers](CommandBlock& b) {
        const std::string sender(b.SenderText());
        // Our own lines come back to us by broadcast; they are no news.
        if (!man.Net().IsLocalAddress(sender))
            man.Notices().ChatLine(sender,
                                   std::string(TextCommands::ParseChatMessage(b.PayloadText())));
        handlers.OnChatMessage(sender, b.PayloadText());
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
