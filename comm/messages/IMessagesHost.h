#pragma once
// The session's services that the message handling uses: sending, the peer
// registry, the own nick, event sounds, the messages log and the clock.

#include "comm/peers/IEventSoundPlayer.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class IMessagesHost {
public:
    virtual ~IMessagesHost() = default;

    virtual void SendTo(const std::string& address, std::string_view datagram) = 0;
    virtual void SendToAll(std::string_view datagram) = 0;
    // WhoIsThere to every target for an unknown sender, at most one a
    // second (its answers name every peer).
    virtual void SendDiscovery() = 0;

    // Nick of the peer registered under `address`.
    virtual std::optional<std::string> NickOf(const std::string& address) const = 0;
    // Address of a peer named by "/msg": first as a registry key, then by
    // nick in registry order.
    virtual std::optional<std::string> FindUser(const std::string& user) const = 0;
    virtual std::string OwnNick() const = 0;

    virtual void PlaySound(SoundSlot slot) = 0;
    // The messages log, written only while "EnableMessages" is on.
    virtual bool MessagesLogEnabled() const = 0;
    virtual void LogMessage(const std::tm& time, const std::string& nick,
                            const std::string& text) = 0;
    virtual void LogReceipt(const std::tm& time, const std::string& name,
                            const std::string& address) = 0;
    // The main window's text "receive message" in the current language.
    virtual std::string ReceiveMessageText() const = 0;
    virtual std::tm Now() const = 0;

    // Whether `address` is one of our own: our chat lines come back to us.
    virtual bool IsOwnAddress(const std::string& address) const = 0;
    // The desktop notices for a user who is not looking (they decide whether
    // one shows at all).
    virtual void NoticeMessage(const std::string& nick, const std::string& text) = 0;
    virtual void NoticeChatLine(const std::string& sender, const std::string& text) = 0;
};
