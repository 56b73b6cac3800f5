// When the program tells a user who is not looking: an incoming call, a
// private message, chat lines. Nothing is shown while the user is in one of
// our windows or has notifications switched off; a call's urgency hint is
// set in every case.
#pragma once

#include "comm/manager/INoticeView.h"

#include "net/ManagerState.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

struct TNoticeTexts {
    std::string IncomingCall = "Incoming call";
    std::string MessageFrom = "Message from";
    std::string Chat = "Chat";
};

class TDesktopNotices {
public:
    // Chat lines shown in one notice; older ones are in the chat view.
    static constexpr size_t ChatLinesShown = 3;

    // `enabled` is the user's setting, read at every event.
    explicit TDesktopNotices(const bool& enabled) : Enabled(enabled) {}

    INoticeView* View = nullptr;
    TNoticeTexts Texts;
    // What the notices' actions do.
    std::function<void()> OnAnswer, OnDecline, OnOpenMessages, OnShowWindow;

    // `callText` is the status line of the ringing call: caller, address and quality.
    void IncomingCall(const std::string& nick, const std::string& callText);
    void MessageArrived(const std::string& nick, const std::string& text);
    void ChatLine(const std::string& nick, const std::string& text);
    // Every main timer tick: the call's notice goes when the ringing ends,
    // and the chat notice when the user is back in the window.
    void Tick(ManagerState managerState);
    // Whether Tick would withdraw anything now; the main timer sleeps
    // through ticks only while it would not.
    bool TickHasWork(ManagerState managerState) const;
    void ActionInvoked(TNoticeKind kind, TNoticeAction action);

    bool CallShown() const { return CallNoticeUp; }

private:
    bool ShouldNotify() const;

    const bool& Enabled;
    bool CallNoticeUp = false;
    bool Urgent = false;
    std::deque<std::string> ChatLines;
    int ChatCount = 0;
};
