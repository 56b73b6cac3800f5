// Text messages and chat for the terminal front end. Typed lines go through
// the same sending and chat commands as the message entry; what the message
// window would show comes out as lines:
//   MESSAGE I\N ADDRESS NICK: TEXT   a text message arrived (I of N)
//   CHAT COLOUR TEXT                 a line of the chat transcript
//                                    (teal, navy, green, red or black)
#pragma once

#include "comm/core/TManMessagesHost.h"
#include "comm/messages/IMessageWindows.h"
#include "comm/messages/IShortCutRoles.h"
#include "comm/messages/TQVMessages.h"
#include "comm/messages/TTextEntry.h"

#include <string>

class TQVMan;
class TTerminalFrontEnd;

class TTermMessages : public IHeldKeys, public IUserTicks {
public:
    TTermMessages(TQVMan& man, TTerminalFrontEnd& front);
    ~TTermMessages() override;

    // A typed line (Windows-1251): a chat line, or a chat command with "/".
    void TypedText(const std::string& text);
    // ":send TEXT" sends TEXT to the ticked users (as Alt+Enter does);
    // ":check ADDRESS" ticks or unticks a user. False for other commands.
    bool Command(const std::string& name, const std::string& argument);

    TQVMessages& Messages() { return Core; }
    // The chat texts, the receipt text and the captions of a language file.
    void ApplyLanguage(const std::string& path);

    // The key handling's roles a terminal has: the held Alt of ":send" and
    // the user list's ticks; it has no windows, selection or sound controls.
    bool AltDown() const override { return Alt; }
    bool CtrlDown() const override { return false; }
    int RowCount() const override;
    void ToggleRowCheck(int row) override;
    std::vector<std::string> CheckedAddresses() const override;
    void RefreshUserList() override;

private:
    class TWindow : public IMessageWindow {
    public:
        explicit TWindow(TTermMessages& owner) : Owner(owner) {}
        IEntry& Edit() override { return EditEntry; }
        IEntry& Memo() override { return MemoEntry; }
        bool IsVisible() const override { return false; }
        bool IsActive() const override { return false; }
        void BringUp() override { Owner.PrintMessage(); }
        void FocusOkButton() override {}
        void StateChanged() override {}
        void ScrollChatToEnd() override {}

    private:
        TTermMessages& Owner;
        TTextEntry EditEntry, MemoEntry;
    };

    class TMain : public IMainWindowPort {
    public:
        explicit TMain(TQVMan& man) : Man(man) { MemoEntry.Shown = false; }
        IEntry& Edit() override { return EditEntry; }
        IEntry& Memo() override { return MemoEntry; }
        bool EntryPanelVisible() const override { return false; }
        void SetEntryPanelVisible(bool) override {}
        bool MessageButtonDown() const override { return false; }
        void SetMessageButtonDown(bool) override {}
        void ChangeStatusBarText(const std::string& temporaryText) override;

    private:
        TQVMan& Man;
        TTextEntry EditEntry, MemoEntry;
    };

    void PrintMessage();
    void PrintChatLines(size_t first);
    void Send(const std::string& text, bool alt);

    TQVMan& Man;
    TTerminalFrontEnd& Front;
    TWindow Window{*this};
    TMain Main;
    TManMessagesHost Host;
    bool Alt = false;
    TQVMessages Core;
};
