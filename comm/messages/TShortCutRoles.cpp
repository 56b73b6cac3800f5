/*
 * Lets a front end leave out the roles it does not have. Each optional role has a do-nothing
 * implementation here, and the constructor puts it in place of a null pointer, so code using the
 * roles needs no null checks.
 */
#include "comm/messages/TShortCutRoles.h"

namespace {

// Row -1 stands for no selection, and SelectRow does not change that.
class TNoSelection final : public IUserListSelection {
public:
    int CurrentRow() const override { return -1; }
    void SelectRow(int) override {}
    void ClearFocusMark(int) override {}
    void SyncListSelection() override {}
    void SetDropHighlight(int) override {}
    void FocusUserList() override {}
    bool Talking() const override { return false; }
};

// Every query answers false, so callers that ask first see windows as closed and the message
// button as disabled.
class TNoWindows final : public IWindowControls {
public:
    bool AboutBoxOpen() const override { return false; }
    void CloseAboutBox() override {}
    bool OptionsVisible() const override { return false; }
    void HideToTray() override {}
    void Help() override {}
    bool MessageButtonEnabled() const override { return false; }
    void MessageAction() override {}
    bool MultiLineMessages() const override { return false; }
    bool MessageWindowVisible() const override { return false; }
    bool MessageWindowActive() const override { return false; }
    void BringMainWindowToTop() override {}
    void BringMessageWindowToTop() override {}
};

// Setters keep nothing: after SetSoundTrackBar(800), SoundTrackBar() still gives 0, and the call
// button never reads as down.
class TNoSoundControls final : public ISoundControls {
public:
    bool CallButtonEnabled() const override { return false; }
    bool CallButtonDown() const override { return false; }
    void SetCallButtonDown(bool) override {}
    void TalkToggle() override {}
    bool SoundCardPresent() const override { return false; }
    void ToggleSoundMute() override {}
    void ToggleMicMute() override {}
    int SoundTrackBar() const override { return 0; }
    void SetSoundTrackBar(int) override {}
    int MicTrackBar() const override { return 0; }
    void SetMicTrackBar(int) override {}
};

// Stateless: one of each serves every front end.
TNoSelection NoSelection;
TNoWindows NoWindows;
TNoSoundControls NoSoundControls;

} // namespace

// Keys and ticks are references and must be supplied; the other three may each be null
// independently. Both arms of each conditional are lvalues, so it selects an existing object and
// copies none.
TShortCutRoles::TShortCutRoles(IHeldKeys& keys, IUserTicks& ticks, IUserListSelection* selection,
                               IWindowControls* windows, ISoundControls* sound)
    : Keys(keys), Ticks(ticks), Selection(selection ? *selection : NoSelection),
      Windows(windows ? *windows : NoWindows), Sound(sound ? *sound : NoSoundControls) {}
