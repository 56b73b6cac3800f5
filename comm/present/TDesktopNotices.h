// When the program tells a user who is not looking: an incoming call, a
// private message, chat lines, files offered and a transfer that ended.
// Nothing is shown while the user is in one of our windows or has
// notifications switched off; a call's urgency hint is set in every case.
#pragma once

#include "comm/present/INoticeView.h"

#include "net/ManagerState.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>

struct TNoticeTexts {
    std::string IncomingCall = "Incoming call";
    std::string MessageFrom = "Message from";
    std::string Chat = "Chat";
    std::string FilesFrom = "Files from";
    std::string FilesReceived = "Files received from";
    std::string FilesSent = "Files sent to";
    std::string TransferEnded = "Transfer ended with";
};

class TDesktopNotices {
public:
    // Chat lines shown in one notice; older ones are in the chat view.
    static constexpr size_t ChatLinesShown = 3;

    // `enabled` is the user's setting, read at every event.
    explicit TDesktopNotices(const bool& enabled) : Enabled(enabled) {}

    INoticeView* View = nullptr;
    TNoticeTexts Texts;
    // What the notices' actions do: a message notice opens the messages, a
    // chat notice the chat.
    std::function<void()> OnAnswer, OnDecline, OnOpenMessages, OnOpenChat, OnShowWindow;
    // An offer's buttons, by the transfer's number; a click on an offer or
    // on a transfer's end shows the transfers.
    std::function<void(unsigned id)> OnAcceptFiles, OnDeclineFiles;
    std::function<void()> OnShowTransfers;
    // The name a sender goes by now (by default the sender text itself).
    std::function<std::string(const std::string& sender)> NickOf;

    // `callText` is the status line of the ringing call: caller, address and quality.
    void IncomingCall(const std::string& nick, const std::string& callText);
    void MessageArrived(const std::string& nick, const std::string& text);
    // `sender` is the peer's address; its lines show the name it has now.
    void ChatLine(const std::string& sender, const std::string& text);
    // A peer took another name: a chat notice that quotes it shows the new one.
    void SenderRenamed(const std::string& sender);
    // Files offered to us, with Accept and Decline; the notice goes once the
    // offer is answered, whichever way, or withdrawn. `nick` is
    // Windows-1251, `what` (size and names) UTF-8. True when it was shown.
    bool FilesOffered(unsigned id, const std::string& nick, const std::string& what);
    void OfferSettled(unsigned id);
    // A transfer ended: done (received or sent) or not, with `what` (the
    // names, or why it ended) in UTF-8. True when it was shown; else the
    // caller may say it another way (the tray).
    bool TransferEnded(unsigned id, bool incoming, bool done, const std::string& nick,
                       const std::string& what);
    // Every main timer tick: the call's notice goes when the ringing ends,
    // and the chat notice when the user is back in the window.
    void Tick(ManagerState managerState);
    // Whether Tick would withdraw anything now; the main timer sleeps
    // through ticks only while it would not.
    bool TickHasWork(ManagerState managerState) const;
    // `tag`: which offer or transfer, for the kinds that have several.
    void ActionInvoked(TNoticeKind kind, TNoticeAction action, unsigned tag = 0);

    bool CallShown() const { return CallNoticeUp; }
    // Whether an event now would be shown as a notice (so a front end need
    // not say it a second time).
    bool WouldNotify() const { return ShouldNotify(); }

private:
    bool ShouldNotify() const;
    std::string NameOf(const std::string& sender) const;
    void ShowChat();

    const bool& Enabled;
    bool CallNoticeUp = false;
    bool Urgent = false;
    struct TChatLine {
        std::string Sender, Text;
    };
    std::deque<TChatLine> ChatLines;
    int ChatCount = 0;
    // The offers whose notice is up.
    std::set<unsigned> OffersUp;
};
