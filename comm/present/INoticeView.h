// Desktop notifications as the core asks for them; the window front end
// sends them to the desktop's notification service, the terminal prints
// them. Texts are Windows-1251, unless the notice says they are UTF-8.
#pragma once

#include <string>

enum class TNoticeKind { Call, Message, Chat, Offer, Transfer };
// What the user did with a notification: clicked it, or chose an action.
enum class TNoticeAction { Open, Answer, Decline, Accept };

struct TNotice {
    TNoticeKind Kind = TNoticeKind::Message;
    std::string Summary;
    std::string Body;
    // Answer and Decline buttons, where the desktop offers actions.
    bool CallActions = false;
    // Accept and Decline buttons, for files offered to us.
    bool OfferActions = false;
    // Which one of its kind, where several may be up at once (offers and
    // transfers: the transfer's number); 0 for the kinds shown one at a time.
    unsigned Tag = 0;
    // Summary and Body are UTF-8: they name files, whose names may hold
    // any character.
    bool Utf8 = false;
    // Takes the place of the last notice of its kind instead of piling up.
    bool Replaces = false;
    // Stays until it is withdrawn, and asks to be seen at once.
    bool Urgent = false;
};

class INoticeView {
public:
    virtual ~INoticeView() = default;
    virtual void ShowNotice(const TNotice& notice) = 0;
    virtual void WithdrawNotice(TNoticeKind kind, unsigned tag = 0) = 0;
    // The main window or the message window is the active window.
    virtual bool UserInWindow() const = 0;
    // The window's urgency hint, so a hidden or minimised window is noticed
    // while a call rings; cleared when the ringing ends.
    virtual void DemandAttention(bool urgent) = 0;
};
