#pragma once
// The message handling's view of the session: sending through the control
// endpoint, the peer registry, event sounds, the messages log.

#include "comm/messages/IMessagesHost.h"
#include "comm/messages/TMessageHandlers.h"
#include "comm/messages/TRichTextBuilder.h"
#include "net/CommandBlock.h"

class TQVMan;
class TMessageLog;
class TQVSettingsRepository;

class TManMessagesHost : public IMessagesHost {
public:
    explicit TManMessagesHost(TQVMan& man) : Man(man) {}

    TMessageLog* Log = nullptr;
    std::string ReceiveMessage = "receive message"; // the main window's text

    void SendTo(const std::string& address, std::string_view datagram) override;
    void SendToAll(std::string_view datagram) override;
    void SendDiscovery() override;
    std::optional<std::string> NickOf(const std::string& address) const override;
    std::optional<std::string> FindUser(const std::string& user) const override;
    std::string OwnNick() const override;
    void PlaySound(SoundSlot slot) override;
    bool MessagesLogEnabled() const override;
    void LogMessage(const std::tm& time, const std::string& nick, const std::string& text) override;
    void LogReceipt(const std::tm& time, const std::string& name,
                    const std::string& address) override;
    std::string ReceiveMessageText() const override { return ReceiveMessage; }
    std::tm Now() const override;
    bool IsOwnAddress(const std::string& address) const override;
    void NoticeMessage(const std::string& nick, const std::string& text) override;
    void NoticeChatLine(const std::string& sender, const std::string& text) override;

private:
    TQVMan& Man;
    CommandBlock Block; // our own, so a discovery never writes the receive areas
};

// Routes Message, ChatMessage and ReceiveMessage of the manager's handler
// table to `handlers`, which read the payload and decide what follows.
void RegisterMessageHandlers(TQVMan& man, TMessageHandlers& handlers);

// The emoticon table as the settings repository loaded it.
std::vector<TSmileEntry> SmilesOf(const TQVSettingsRepository& repository);
