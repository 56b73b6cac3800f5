#pragma once
// What the key handling reads and drives beyond the entries and the message
// window, split by role: every front end has held keys and a user list to
// tick; only one with windows has the window, list-selection and sound
// controls. A front end passes the roles it has; TShortCutRoles answers for
// the others.

#include <string>
#include <vector>

// Held modifier keys at the moment the handler runs.
class IHeldKeys {
public:
    virtual ~IHeldKeys() = default;
    virtual bool AltDown() const = 0;
    virtual bool CtrlDown() const = 0;
};

// The ticks of the user list, which choose who a message goes to.
class IUserTicks {
public:
    virtual ~IUserTicks() = default;
    virtual int RowCount() const = 0;
    virtual void ToggleRowCheck(int row) = 0;
    // Addresses of the ticked rows.
    virtual std::vector<std::string> CheckedAddresses() const = 0;
    virtual void RefreshUserList() = 0; // MIRefreshUserList
};

// The selection of the user list (MyListView) as keys move it.
class IUserListSelection {
public:
    virtual ~IUserListSelection() = default;
    // -1 for no current row.
    virtual int CurrentRow() const = 0;
    virtual void SelectRow(int row) = 0;
    virtual void ClearFocusMark(int row) = 0;
    virtual void SyncListSelection() = 0;
    virtual void SetDropHighlight(int row) = 0;
    virtual void FocusUserList() = 0;
    virtual bool Talking() const = 0; // ManagerState is Talking
};

// The windows and their commands.
class IWindowControls {
public:
    virtual ~IWindowControls() = default;
    virtual bool AboutBoxOpen() const = 0;
    virtual void CloseAboutBox() = 0;
    virtual bool OptionsVisible() const = 0;
    virtual void HideToTray() = 0;
    virtual void Help() = 0;                       // AHelp
    virtual bool MessageButtonEnabled() const = 0; // SBSMS
    virtual void MessageAction() = 0;              // AMessage
    virtual bool MultiLineMessages() const = 0;    // MIMultiLineMessage
    virtual bool MessageWindowVisible() const = 0;
    virtual bool MessageWindowActive() const = 0;
    virtual void BringMainWindowToTop() = 0;
    virtual void BringMessageWindowToTop() = 0;
};

// The call button and the sound controls of the main window.
class ISoundControls {
public:
    virtual ~ISoundControls() = default;
    // SBCall: pressing it runs the talk toggle.
    virtual bool CallButtonEnabled() const = 0;
    virtual bool CallButtonDown() const = 0;
    virtual void SetCallButtonDown(bool down) = 0;
    virtual void TalkToggle() = 0;

    virtual bool SoundCardPresent() const = 0;
    virtual void ToggleSoundMute() = 0; // QVSndMuteUnMuteCB and its click handler
    virtual void ToggleMicMute() = 0;   // QVMicMuteUnMuteCB
    virtual int SoundTrackBar() const = 0;
    virtual void SetSoundTrackBar(int position) = 0;
    virtual int MicTrackBar() const = 0;
    virtual void SetMicTrackBar(int position) = 0;
};
