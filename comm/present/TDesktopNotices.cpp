#include "comm/present/TDesktopNotices.h"

#include "net/ManagerState.h"
#include "platform/TextCodec.h"

bool TDesktopNotices::ShouldNotify() const {
    return View && Enabled && !View->UserInWindow();
}

void TDesktopNotices::IncomingCall(const std::string& nick, const std::string& callText) {
    if (View) {
        View->DemandAttention(true);
        Urgent = true;
    }
    if (!ShouldNotify())
        return;
    TNotice notice;
    notice.Kind = TNoticeKind::Call;
    notice.Summary = Texts.IncomingCall + ": " + nick;
    notice.Body = callText;
    notice.CallActions = true;
    notice.Replaces = true;
    notice.Urgent = true;
    View->ShowNotice(notice);
    CallNoticeUp = true;
}

void TDesktopNotices::MessageArrived(const std::string& nick, const std::string& text) {
    if (!ShouldNotify())
        return;
    TNotice notice;
    notice.Kind = TNoticeKind::Message;
    notice.Summary = Texts.MessageFrom + " " + nick;
    notice.Body = text;
    View->ShowNotice(notice);
}

std::string TDesktopNotices::NameOf(const std::string& sender) const {
    return NickOf ? NickOf(sender) : sender;
}

void TDesktopNotices::ChatLine(const std::string& sender, const std::string& text) {
    if (!ShouldNotify())
        return;
    ChatLines.push_back({sender, text});
    if (ChatLines.size() > ChatLinesShown)
        ChatLines.pop_front();
    ++ChatCount;
    ShowChat();
}

void TDesktopNotices::SenderRenamed(const std::string& sender) {
    if (!View || ChatCount == 0)
        return;
    for (const TChatLine& line : ChatLines)
        if (line.Sender == sender) {
            ShowChat();
            return;
        }
}

void TDesktopNotices::ShowChat() {
    TNotice notice;
    notice.Kind = TNoticeKind::Chat;
    notice.Summary = Texts.Chat;
    if (ChatCount > 1)
        notice.Summary += " (" + std::to_string(ChatCount) + ")";
    // "nick: text" rather than the chat view's "<nick>", which services that
    // read markup would swallow as a tag. Unlike the transcript, a notice
    // names each sender as it is called now.
    for (const TChatLine& line : ChatLines)
        notice.Body += (notice.Body.empty() ? "" : "\n") + NameOf(line.Sender) + ": " + line.Text;
    notice.Replaces = true;
    View->ShowNotice(notice);
}

bool TDesktopNotices::FilesOffered(unsigned id, const std::string& nick, const std::string& what) {
    if (!ShouldNotify())
        return false;
    TNotice notice;
    notice.Kind = TNoticeKind::Offer;
    notice.Tag = id;
    notice.Utf8 = true;
    notice.Summary = Cp1251ToUtf8(Texts.FilesFrom + " " + nick);
    notice.Body = what;
    notice.OfferActions = true;
    // Stays until answered: an offer nobody saw would wait for nothing.
    notice.Urgent = true;
    View->ShowNotice(notice);
    OffersUp.insert(id);
    return true;
}

void TDesktopNotices::OfferSettled(unsigned id) {
    if (View && OffersUp.erase(id))
        View->WithdrawNotice(TNoticeKind::Offer, id);
}

bool TDesktopNotices::TransferEnded(unsigned id, bool incoming, bool done, const std::string& nick,
                                    const std::string& what) {
    OfferSettled(id);
    if (!ShouldNotify())
        return false;
    TNotice notice;
    notice.Kind = TNoticeKind::Transfer;
    notice.Tag = id;
    notice.Utf8 = true;
    const std::string& lead = !done      ? Texts.TransferEnded
                              : incoming ? Texts.FilesReceived
                                         : Texts.FilesSent;
    notice.Summary = Cp1251ToUtf8(lead + " " + nick);
    notice.Body = what;
    View->ShowNotice(notice);
    return true;
}

void TDesktopNotices::Tick(ManagerState managerState) {
    if (!View)
        return;
    if (Urgent && managerState != ManagerState::Ringing) {
        Urgent = false;
        View->DemandAttention(false);
    }
    if (CallNoticeUp && managerState != ManagerState::Ringing) {
        CallNoticeUp = false;
        View->WithdrawNotice(TNoticeKind::Call);
    }
    if (ChatCount > 0 && View->UserInWindow()) {
        ChatLines.clear();
        ChatCount = 0;
        View->WithdrawNotice(TNoticeKind::Chat);
    }
}

bool TDesktopNotices::TickHasWork(ManagerState managerState) const {
    if (!View)
        return false;
    return ((Urgent || CallNoticeUp) && managerState != ManagerState::Ringing) ||
           (ChatCount > 0 && View->UserInWindow());
}

void TDesktopNotices::ActionInvoked(TNoticeKind kind, TNoticeAction action, unsigned tag) {
    if (kind == TNoticeKind::Offer || kind == TNoticeKind::Transfer) {
        const std::function<void(unsigned)>* answer =
            kind != TNoticeKind::Offer         ? nullptr
            : action == TNoticeAction::Accept  ? &OnAcceptFiles
            : action == TNoticeAction::Decline ? &OnDeclineFiles
                                               : nullptr;
        if (answer && *answer)
            (*answer)(tag);
        else if (action == TNoticeAction::Open && OnShowTransfers)
            OnShowTransfers();
        return;
    }
    const std::function<void()>* run = nullptr;
    if (kind == TNoticeKind::Call)
        run = action == TNoticeAction::Answer    ? &OnAnswer
              : action == TNoticeAction::Decline ? &OnDecline
                                                 : &OnShowWindow;
    else if (action == TNoticeAction::Open)
        run = kind == TNoticeKind::Chat ? &OnOpenChat : &OnOpenMessages;
    if (run && *run)
        (*run)();
}
