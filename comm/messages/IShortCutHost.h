#pragma once
// The controls of the main window and the program state that the key
// handling reads and drives, beyond the entries and the message window.

#include <string>
#include <vector>

namespace qv {

class IShortCutHost {
public:
    virtual ~IShortCutHost() = default;

    // Held modifier keys at the moment the handler runs.
    virtual bool AltDown() const = 0;
    virtual bool CtrlDown() const = 0;

    virtual bool AboutBoxOpen() const = 0;
    virtual void CloseAboutBox() = 0;
    virtual bool OptionsVisible() const = 0;
    virtual void HideToTray() = 0;
    virtual void Help() = 0; // AHelp

    // SBCall: pressing it runs the talk toggle.
    virtual bool CallButtonEnabled() const = 0;
    virtual bool CallButtonDown() const = 0;
    virtual void SetCallButtonDown(bool down) = 0;
    virtual void TalkToggle() = 0;
    virtual void FocusUserList() = 0;

    virtual bool SoundCardPresent() const = 0;
    virtual void ToggleSoundMute() = 0; // QVSndMuteUnMuteCB and its click handler
    virtual void ToggleMicMute() = 0;   // QVMicMuteUnMuteCB
    virtual int SoundTrackBar() const = 0;
    virtual void SetSoundTrackBar(int position) = 0;
    virtual int MicTrackBar() const = 0;
    virtual void SetMicTrackBar(int position) = 0;

    virtual bool MessageButtonEnabled() const = 0; // SBSMS
    virtual void MessageAction() = 0;              // AMessage
    virtual bool MultiLineMessages() const = 0;    // MIMultiLineMessage

    // MyListView: rows top to bottom, -1 for no current row.
    virtual int RowCount() const = 0;
    virtual int CurrentRow() const = 0;
    virtual void SelectRow(int row) = 0;
    virtual void ClearFocusMark(int row) = 0;
    virtual void SyncListSelection() = 0;
    virtual void SetDropHighlight(int row) = 0;
    virtual void ToggleRowCheck(int row) = 0;
    // Addresses of the ticked rows.
    virtual std::vector<std::string> CheckedAddresses() const = 0;
    virtual void RefreshUserList() = 0; // MIRefreshUserList

    virtual bool Talking() const = 0; // ManagerState is Talking
    virtual bool MessageWindowVisible() const = 0;
    virtual bool MessageWindowActive() const = 0;
    virtual void BringMainWindowToTop() = 0;
    virtual void BringMessageWindowToTop() = 0;
};

} // namespace qv
