#pragma once
// The whole message handling wired to stand-ins, in its start-up state:
// single-line entries, message view, empty lists.

#include "MessageFakes.h"
#include "comm/messages/TQVMessages.h"

namespace msgtest {

struct MessagesFixture {
    MessagesFixture() {
        Main.MemoEntry.Shown = false;
        Window.MemoEntry.Shown = false;
    }

    // A received Message from `address`.
    void Receive(const std::string& address, const std::string& nick, const std::string& text) {
        M.Handlers.OnMessage(address, "Message " + nick + ":" + text);
    }
    std::string Chat() const { return M.Form.ChatView.PlainText(); }

    FakeHost Host;
    FakeMainWindow Main;
    FakeMessageWindow Window;
    uint8_t ViewMode = MessageViewMode;
    TQVMessages M{Host, Host, Main, Window, ViewMode};
};

} // namespace msgtest
