#pragma once
// The program-wide key handling: every key press that no menu took first
// comes here, in the order the steps below test them.

#include "comm/messages/IMessageWindows.h"
#include "comm/messages/TChatCommands.h"
#include "comm/messages/TEntryHistory.h"
#include "comm/messages/TMessageList.h"
#include "comm/messages/TQVMessageFormModel.h"
#include "comm/messages/TShortCutRoles.h"

enum class TKey {
    Enter,
    Escape,
    F1,
    F2,
    F3,
    F4,
    F7,
    F8,
    F9,
    F11,
    Up,
    Down,
    Space,
    Tab,
    A,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Other
};

class TQuorvaneShortCut {
public:
    TQuorvaneShortCut(TShortCutRoles roles, IMainWindowPort& mainWindow, IMessageWindow& window,
                      TQVMessageFormModel& form, TMessageList& list, TEntryHistory& history,
                      TChatCommands& commands);

    // Gives the handler's Handled result: true consumes the key.
    bool QuorvaneEventsShortCut(TKey key);

    // The entry that typed text is taken from and history browsing works on.
    IEntry& EntryInUse();

    static constexpr int TrackBarStep = 800;
    static constexpr int TrackBarMax = 65535;

private:
    void SoundKeys(TKey key, bool alt, bool ctrl);
    void ConvertEntryLayout();
    bool MoveListSelection(TKey key);
    bool SelectAllInFocusedEntry();
    bool AnyEntryFocused();
    void BrowseHistory(TKey key, bool alt, bool ctrl);
    // Gives true when the handler must end here.
    bool SendEntryText(bool alt, bool ctrl, bool& handled);
    void MessageKeys(TKey key);

    TShortCutRoles Roles;
    IMainWindowPort& Main;
    IMessageWindow& Window;
    TQVMessageFormModel& Form;
    TMessageList& List;
    TEntryHistory& History;
    TChatCommands& Commands;
    bool FirstKey = true;
};
