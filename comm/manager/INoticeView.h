// Desktop notifications as the core asks for them; the window front end
// sends them to the desktop's notification service, the terminal prints
// them. Texts are Windows-1251.
#pragma once

#include <string>

enum class TNoticeKind { Call, Message, Chat };
// What the user did with a notification: clicked it, or chose an action.
enum class TNoticeAction { Open, Answer, Decline };

struct TNotice {
    TNoticeKind Kind = TNoticeKind::Message;
    std::string Summary;
    std::string Body;
    // Answer and Decline buttons, where the desktop offers actions.
    bool CallActions = false;
    // Takes the place of the last notice of its kind instead of piling up.
    bool Replaces = false;
    // Stays until it is withdrawn, and asks to be seen at once.
    bool Urgent = false;
};

class INoticeView {
public:
    virtual ~INoticeView() = default;
    virtual void ShowNotice(const TNotice& notice) = 0;
    virtual void WithdrawNotice(TNoticeKind kind) = 0;
    // The main window or the message window is the active window.
    virtual bool UserInWindow() const = 0;
    // The window's urgency hint, so a hidden or minimised window is noticed
    // while a call rings; cleared when the ringing ends.
    virtual void DemandAttention(bool urgent) = 0;
};
