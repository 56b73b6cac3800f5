// Text messages and chat for the terminal front end. Typed lines go through
// the same sending and chat commands as the message entry; what the message
// window would show comes out as lines:
//   MESSAGE I\N ADDRESS NICK: TEXT   a text message arrived (I of N)
//   CHAT COLOUR TEXT                 a line of the chat transcript
//                                    (teal, navy, green, red or black)
#pragma once

#include "comm/messages/IMessageWindows.h"
#include "comm/messages/IShortCutHost.h"
#include "comm/messages/TManMessagesHost.h"
#include "comm/messages/TQVMessages.h"
#include "comm/messages/TTextEntry.h"

#include <string>

class TQVMan;
class TTerminalFrontEnd;

class TTermMessages : public qv::IShortCutHost {
public:
    TTermMessages(TQVMan& man, TTerminalFrontEnd& front);
    ~TTermMessages() override;

    // A typed line (Windows-1251): a chat line, or a chat command with "/".
    void TypedText(const std::string& text);
    // ":send TEXT" sends TEXT to the ticked users (as Alt+Enter does);
    // ":check ADDRESS" ticks or unticks a user. False for other commands.
    bool Command(const std::string& name, const std::string& argument);

    qv::TQVMessages& Messages() { return Core; }
    // The chat texts, the receipt text and the captions of a language file.
    void ApplyLanguage(const std::string& path);

    // IShortCutHost: a terminal has no windows, sound controls or list
    // selection; only the user list's ticks and the refresh are real.
    bool AltDown() const override { return Alt; }
    bool CtrlDown() const override { return false; }
    bool AboutBoxOpen() const override { return false; }
    void CloseAboutBox() override {}
    bool OptionsVisible() const override { return false; }
    void HideToTray() override {}
    void Help() override {}
    bool CallButtonEnabled() const override { return false; }
    bool CallButtonDown() const override { return false; }
    void SetCallButtonDown(bool) override {}
    void TalkToggle() override {}
    void FocusUserList() override {}
    bool SoundCardPresent() const override { return false; }
    void ToggleSoundMute() override {}
    void ToggleMicMute() override {}
    int SoundTrackBar() const override { return 0; }
    void SetSoundTrackBar(int) override {}
    int MicTrackBar() const override { return 0; }
    void SetMicTrackBar(int) override {}
    bool MessageButtonEnabled() const override { return false; }
    void MessageAction() override {}
    bool MultiLineMessages() const override { return false; }
    int RowCount() const override;
    int CurrentRow() const override { return -1; }
    void SelectRow(int) override {}
    void ClearFocusMark(int) override {}
    void SyncListSelection() override {}
    void SetDropHighlight(int) override {}
    void ToggleRowCheck(int row) override;
    std::vector<std::string> CheckedAddresses() const override;
    void RefreshUserList() override;
    bool Talking() const override { return false; }
    bool MessageWindowVisible() const override { return false; }
    bool MessageWindowActive() const override { return false; }
    void BringMainWindowToTop() override {}
    void BringMessageWindowToTop() override {}

private:
    class TWindow : public qv::IMessageWindow {
    public:
        explicit TWindow(TTermMessages& owner) : Owner(owner) {}
        qv::IEntry& Edit() override { return EditEntry; }
        qv::IEntry& Memo() override { return MemoEntry; }
        bool IsVisible() const override { return false; }
        bool IsActive() const override { return false; }
        void BringUp() override { Owner.PrintMessage(); }
        void FocusOkButton() override {}
        void StateChanged() override {}
        void ScrollChatToEnd() override {}

    private:
        TTermMessages& Owner;
        qv::TTextEntry EditEntry, MemoEntry;
    };

    class TMain : public qv::IMainWindowPort {
    public:
        explicit TMain(TQVMan& man) : Man(man) { MemoEntry.Shown = false; }
        qv::IEntry& Edit() override { return EditEntry; }
        qv::IEntry& Memo() override { return MemoEntry; }
        bool EntryPanelVisible() const override { return false; }
        void SetEntryPanelVisible(bool) override {}
        bool MessageButtonDown() const override { return false; }
        void SetMessageButtonDown(bool) override {}
        void ChangeStatusBarText(const std::string& temporaryText) override;

    private:
        TQVMan& Man;
        qv::TTextEntry EditEntry, MemoEntry;
    };

    void PrintMessage();
    void PrintChatLines(size_t first);
    void Send(const std::string& text, bool alt);

    TQVMan& Man;
    TTerminalFrontEnd& Front;
    TWindow Window{*this};
    TMain Main;
    qv::TManMessagesHost Host;
    bool Alt = false;
    qv::TQVMessages Core;
};
