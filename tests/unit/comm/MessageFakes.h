#pragma once
// Stand-ins for the manager, the controls and the two windows, recording
// what the message logic asks of them.

#include "comm/messages/IMessageWindows.h"
#include "comm/messages/IMessagesHost.h"
#include "comm/messages/IShortCutRoles.h"
#include "comm/messages/TTextEntry.h"
#include "settings/TMessageLog.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace msgtest {

struct FakeHost : IMessagesHost,
                  IHeldKeys,
                  IUserTicks,
                  IUserListSelection,
                  IWindowControls,
                  ISoundControls {
    // IMessagesHost
    void SendTo(const std::string& a, std::string_view d) override { Sent.emplace_back(a, d); }
    void SendToAll(std::string_view d) override { Broadcast.emplace_back(d); }
    void SendDiscovery() override { ++Discoveries; }
    std::optional<std::string> NickOf(const std::string& a) const override {
        for (auto& [addr, nick] : Users)
            if (addr == a)
                return nick;
        return std::nullopt;
    }
    std::optional<std::string> FindUser(const std::string& user) const override {
        for (auto& [addr, nick] : Users)
            if (addr == user)
                return addr;
        for (auto& [addr, nick] : Users)
            if (nick == user)
                return addr;
        return std::nullopt;
    }
    std::string OwnNick() const override { return Nick; }
    void PlaySound(SoundSlot slot) override {
        Sounds.push_back(slot == SoundSlot::Message      ? "SndMessage"
                         : slot == SoundSlot::ReceiveMsg ? "SndReceiveMsg"
                                                         : "other");
    }
    bool MessagesLogEnabled() const override { return LogEnabled; }
    void LogMessage(const std::tm& t, const std::string& nick, const std::string& text) override {
        Log.push_back(TMessageLog::MessageLine(t, nick, text));
    }
    void LogReceipt(const std::tm& t, const std::string& name,
                    const std::string& address) override {
        Log.push_back(TMessageLog::AcknowledgementLine(t, name, address));
    }
    std::string ReceiveMessageText() const override { return ReceiveText; }
    std::tm Now() const override { return Clock; }
    bool IsOwnAddress(const std::string& a) const override { return a == OwnAddress; }
    void NoticeMessage(const std::string& nick, const std::string& text) override {
        Notices.push_back("message " + nick + ": " + text);
    }
    void NoticeChatLine(const std::string& sender, const std::string& text) override {
        Notices.push_back("chat " + sender + ": " + text);
    }

    // The roles of the key handling
    bool AltDown() const override { return Alt; }
    bool CtrlDown() const override { return Ctrl; }
    bool AboutBoxOpen() const override { return AboutOpen; }
    // Clearing the flag as well as recording the call lets a second key press in the same test
    // find the box closed.
    void CloseAboutBox() override { AboutOpen = false, Calls.push_back("CloseAbout"); }
    bool OptionsVisible() const override { return OptionsShown; }
    void HideToTray() override { Calls.push_back("HideToTray"); }
    void Help() override { Calls.push_back("Help"); }
    bool CallButtonEnabled() const override { return CallEnabled; }
    bool CallButtonDown() const override { return CallDown; }
    void SetCallButtonDown(bool d) override { CallDown = d; }
    void TalkToggle() override { Calls.push_back("TalkToggle"); }
    void FocusUserList() override { Calls.push_back("FocusUserList"); }
    bool SoundCardPresent() const override { return SoundCard; }
    void ToggleSoundMute() override { Calls.push_back("SndMute"); }
    void ToggleMicMute() override { Calls.push_back("MicMute"); }
    int SoundTrackBar() const override { return SndBar; }
    void SetSoundTrackBar(int p) override { SndBar = p; }
    int MicTrackBar() const override { return MicBar; }
    void SetMicTrackBar(int p) override { MicBar = p; }
    bool MessageButtonEnabled() const override { return SmsEnabled; }
    void MessageAction() override { Calls.push_back("AMessage"); }
    bool MultiLineMessages() const override { return MultiLine; }
    int RowCount() const override { return int(Rows.size()); }
    int CurrentRow() const override { return Row; }
    void SelectRow(int r) override { Row = r; }
    void ClearFocusMark(int) override {}
    void SyncListSelection() override { Calls.push_back("Sync"); }
    void SetDropHighlight(int r) override { Highlight = r; }
    // The row indexes Rows directly, so it must lie between 0 and RowCount() - 1; the starting Row
    // of -1 does not qualify.
    void ToggleRowCheck(int r) override { Rows[size_t(r)].second = !Rows[size_t(r)].second; }
    // Addresses come out in row order, and the result is empty when no row is ticked.
    std::vector<std::string> CheckedAddresses() const override {
        std::vector<std::string> out;
        for (auto& [addr, ticked] : Rows)
            if (ticked)
                out.push_back(addr);
        return out;
    }
    void RefreshUserList() override { Calls.push_back("Refresh"); }
    bool Talking() const override { return IsTalking; }
    bool MessageWindowVisible() const override { return MsgWindowVisible; }
    bool MessageWindowActive() const override { return MsgWindowActive; }
    void BringMainWindowToTop() override { Calls.push_back("MainToTop"); }
    void BringMessageWindowToTop() override { Calls.push_back("MessageToTop"); }

    std::vector<std::pair<std::string, std::string>> Sent;
    std::vector<std::string> Broadcast;
    int Discoveries = 0;
    std::vector<std::pair<std::string, std::string>> Users; // address, nick in map order
    std::string Nick = "me";
    std::string ReceiveText = "receive message";
    std::vector<std::string> Sounds, Log, Calls, Notices;
    std::string OwnAddress = "10.0.0.1";
    bool LogEnabled = true;
    // A fixed time keeps expected strings constant. tm_mon counts from 0 and tm_year from 1900, so
    // 0 and 104 give January 2004, and the whole value is 14:03:02 on 5 January 2004.
    std::tm Clock = [] {
        std::tm t{};
        t.tm_hour = 14, t.tm_min = 3, t.tm_sec = 2, t.tm_mday = 5, t.tm_mon = 0, t.tm_year = 104;
        return t;
    }();

    bool Alt = false, Ctrl = false, AboutOpen = false, OptionsShown = false;
    bool CallEnabled = true, CallDown = false, SoundCard = true, SmsEnabled = true;
    // MsgWindowVisible and MsgWindowActive are separate from the flags in FakeMessageWindow; a
    // test that needs both views of the window to agree has to set both.
    bool MultiLine = false, IsTalking = false, MsgWindowVisible = true, MsgWindowActive = false;
    // Row and Highlight start at -1, which is no index into Rows.
    int SndBar = 1000, MicBar = 65000, Row = -1, Highlight = -1;
    std::vector<std::pair<std::string, bool>> Rows; // address, ticked
};

// Entries only one of which can hold the focus, as on a desktop.
struct FakeEntries {
    // Not owned: the entry must outlive this pointer, because the next Focus call writes through
    // it.
    TTextEntry* Focused = nullptr;
    // The old entry is cleared before the new one is set. In the opposite order, focusing the same
    // entry twice would leave it without focus.
    void Focus(TTextEntry& e) {
        if (Focused)
            Focused->Focused = false;
        e.Focused = true;
        Focused = &e;
    }
};

struct FakeMessageWindow : IMessageWindow {
    IEntry& Edit() override { return EditEntry; }
    IEntry& Memo() override { return MemoEntry; }
    bool IsVisible() const override { return Visible; }
    bool IsActive() const override { return Active; }
    // Raising the window makes it visible but not active; a test sets Active itself.
    void BringUp() override { Visible = true, ++BroughtUp; }
    void FocusOkButton() override { ++OkFocused; }
    void StateChanged() override { ++Changes; }
    void ScrollChatToEnd() override { ++Scrolls; }

    TTextEntry EditEntry, MemoEntry;
    bool Visible = false, Active = false;
    int BroughtUp = 0, OkFocused = 0, Changes = 0, Scrolls = 0;
};

// The panel and the button are independent flags here. Changing one does not move the other, so
// the logic must keep them in step itself.
struct FakeMainWindow : IMainWindowPort {
    IEntry& Edit() override { return EditEntry; }
    IEntry& Memo() override { return MemoEntry; }
    bool EntryPanelVisible() const override { return PanelVisible; }
    void SetEntryPanelVisible(bool v) override { PanelVisible = v; }
    bool MessageButtonDown() const override { return SmsDown; }
    void SetMessageButtonDown(bool d) override { SmsDown = d; }
    void ChangeStatusBarText(const std::string& t) override { StatusTexts.push_back(t); }
    void BringUp() override { ++BroughtUp; }

    TTextEntry EditEntry, MemoEntry;
    bool PanelVisible = false, SmsDown = false;
    int BroughtUp = 0;
    std::vector<std::string> StatusTexts;
};

} // namespace msgtest
