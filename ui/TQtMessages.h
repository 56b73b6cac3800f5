#pragma once
// Text messages and chat in the window front end: the core's message
// handling wired to the main window, the message window and the manager,
// and the program-wide key handling.

#include "comm/core/TManMessagesHost.h"
#include "comm/messages/IShortCutRoles.h"
#include "comm/messages/TQVMessages.h"
#include "ui/TQVShortCutFilter.h"
#include "ui/TQtEntry.h"

#include <string>

class TQVMan;
class TQVMessageForm;
class TQVSettingsRepository;
class TQuorvaneMainForm;

// The window front end has every role of the key handling.
class TQtMessages : public IHeldKeys,
                    public IUserTicks,
                    public IUserListSelection,
                    public IWindowControls,
                    public ISoundControls {
public:
    TQtMessages(TQVMan& man, TQVSettingsRepository& repository, TQuorvaneMainForm& mainForm,
                TQVMessageForm& messageForm);
    ~TQtMessages() override;

    // The chat texts, the receipt text and the message window's captions of
    // a language file of the Languages folder (empty: the built-in texts).
    void ApplyLanguage(const std::string& languageFile);
    // Installs the key handling on the application.
    void InstallKeyHandling() { Filter.Install(); }

    TQVMessages& Messages() { return Core; }

    // The roles of the key handling
    bool AltDown() const override { return Modifiers & Qt::AltModifier; }
    bool CtrlDown() const override { return Modifiers & Qt::ControlModifier; }
    bool AboutBoxOpen() const override;
    void CloseAboutBox() override;
    bool OptionsVisible() const override;
    void HideToTray() override;
    void Help() override;
    bool CallButtonEnabled() const override;
    bool CallButtonDown() const override;
    void SetCallButtonDown(bool down) override;
    void TalkToggle() override;
    void FocusUserList() override;
    bool SoundCardPresent() const override;
    void ToggleSoundMute() override;
    void ToggleMicMute() override;
    int SoundTrackBar() const override;
    void SetSoundTrackBar(int position) override;
    int MicTrackBar() const override;
    void SetMicTrackBar(int position) override;
    bool MessageButtonEnabled() const override;
    void MessageAction() override;
    bool MultiLineMessages() const override;
    int RowCount() const override;
    int CurrentRow() const override;
    void SelectRow(int row) override;
    void ClearFocusMark(int) override {}
    void SyncListSelection() override;
    void SetDropHighlight(int row) override;
    void ToggleRowCheck(int row) override;
    std::vector<std::string> CheckedAddresses() const override;
    void RefreshUserList() override;
    bool Talking() const override;
    bool MessageWindowVisible() const override;
    bool MessageWindowActive() const override;
    void BringMainWindowToTop() override;
    void BringMessageWindowToTop() override;

private:
    // The main window's entry hints, also on the chat view's entry.
    void CopyEntryHints();
    class TMainPort : public IMainWindowPort {
    public:
        TMainPort(TQVMan& man, TQuorvaneMainForm& form);
        IEntry& Edit() override { return EditEntry; }
        IEntry& Memo() override { return MemoEntry; }
        bool EntryPanelVisible() const override;
        void SetEntryPanelVisible(bool visible) override;
        bool MessageButtonDown() const override;
        void SetMessageButtonDown(bool down) override;
        void ChangeStatusBarText(const std::string& temporaryText) override;
        void BringUp() override;

    private:
        TQVMan& Man;
        TQuorvaneMainForm& Form;
        TQtLineEntry EditEntry;
        TQtMemoEntry MemoEntry;
    };

    TQVMan& Man;
    TQuorvaneMainForm& MainForm;
    TQVMessageForm& MessageForm;
    TManMessagesHost Host;
    TMainPort Main;
    TQVMessages Core;
    TQVShortCutFilter Filter;
    Qt::KeyboardModifiers Modifiers;
};
