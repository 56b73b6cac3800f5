/*
 * Takes one key press through a fixed order of tests. An open about box blocks the other
 * shortcuts; then come window, sound and message button keys, which let the key go on, then the
 * Ctrl combinations, history browsing, Enter and the keys that page through messages. A result of
 * true means the key is used up. Typed text belongs to the main window in the message view and to
 * the message window in the chat view; what is sent also lands in the history that the arrows
 * browse.
 */
#include "comm/messages/TQuorvaneShortCut.h"

#include "comm/messages/LayoutTable.h"

#include <algorithm>

TQuorvaneShortCut::TQuorvaneShortCut(TShortCutRoles roles, IMainWindowPort& mainWindow,
                                     IMessageWindow& window, TQVMessageFormModel& form,
                                     TMessageList& list, TEntryHistory& history,
                                     TChatCommands& commands)
    : Roles(roles), Main(mainWindow), Window(window), Form(form), List(list), History(history),
      Commands(commands) {}

IEntry& TQuorvaneShortCut::EntryInUse() {
    const bool memo = Roles.Windows.MultiLineMessages();
    if (Form.ViewMode == MessageViewMode)
        return memo ? Main.Memo() : Main.Edit();
    return memo ? Window.Memo() : Window.Edit();
}

bool TQuorvaneShortCut::QuorvaneEventsShortCut(TKey key) {
    if (Roles.Windows.AboutBoxOpen()) {
        if (key == TKey::Enter || key == TKey::Escape)
            Roles.Windows.CloseAboutBox();
        return false;
    }
    // The first key that gets past the about box puts browsing behind the newest text, so Up
    // starts from there.
    if (FirstKey) {
        FirstKey = false;
        History.ToEnd();
    }
    const bool alt = Roles.Keys.AltDown();
    const bool ctrl = Roles.Keys.CtrlDown();
    bool handled = false;

    if (key == TKey::Escape && !Roles.Windows.OptionsVisible())
        Roles.Windows.HideToTray();
    if (key == TKey::F1)
        Roles.Windows.Help();
    if (key == TKey::F2 && Roles.Sound.CallButtonEnabled()) {
        Roles.Sound.SetCallButtonDown(!Roles.Sound.CallButtonDown());
        Roles.Sound.TalkToggle();
        // The button is asked again after TalkToggle, and if it is up the user list gets the
        // focus.
        if (!Roles.Sound.CallButtonDown())
            Roles.Selection.FocusUserList();
    }
    if (Roles.Sound.SoundCardPresent())
        SoundKeys(key, alt, ctrl);
    if (key == TKey::F9 && Roles.Windows.MessageButtonEnabled()) {
        if (Form.ViewMode == MessageViewMode)
            Main.SetMessageButtonDown(!Main.MessageButtonDown());
        History.ToEnd();
        Roles.Windows.MessageAction();
    }
    if (key == TKey::F11 && (Main.MessageButtonDown() || Form.ViewMode == ChatViewMode))
        ConvertEntryLayout();
    if (ctrl && !alt && (key == TKey::Up || key == TKey::Down) && !Roles.Selection.Talking())
        return MoveListSelection(key);
    if (ctrl && !alt && key == TKey::Space) {
        // With no current row nothing is ticked, yet the key is still consumed.
        if (Roles.Selection.CurrentRow() >= 0)
            Roles.Ticks.ToggleRowCheck(Roles.Selection.CurrentRow());
        handled = true;
    }
    if (ctrl && !alt && key == TKey::Tab && Roles.Windows.MessageWindowVisible() &&
        !Roles.Windows.OptionsVisible()) {
        if (Roles.Windows.MessageWindowActive())
            Roles.Windows.BringMainWindowToTop();
        else
            Roles.Windows.BringMessageWindowToTop();
        handled = true;
    }
    // Without a focused entry Ctrl+A is not consumed and falls through to the tests below.
    if (ctrl && !alt && key == TKey::A && SelectAllInFocusedEntry())
        return true;
    // An empty history leaves the arrows alone, so a first typed text is not stored by browsing.
    if ((key == TKey::Up || key == TKey::Down) && AnyEntryFocused() && !History.Empty())
        BrowseHistory(key, alt, ctrl);
    if (key == TKey::Enter && SendEntryText(alt, ctrl, handled))
        return handled;
    MessageKeys(key);
    return handled;
}

void TQuorvaneShortCut::SoundKeys(TKey key, bool alt, bool ctrl) {
    // Ctrl adds a step and its absence takes one off; clamp keeps the bars within 0 and
    // TrackBarMax, so at 0 a plain F7 changes nothing.
    const int step = ctrl ? TrackBarStep : -TrackBarStep;
    switch (key) {
    case TKey::F3:
        Roles.Sound.ToggleSoundMute();
        break;
    case TKey::F4:
        // Alt+F4 is the Windows key for closing a window and must not mute the microphone as well.
        if (!alt)
            Roles.Sound.ToggleMicMute();
        break;
    case TKey::F7:
        Roles.Sound.SetSoundTrackBar(
            std::clamp(Roles.Sound.SoundTrackBar() + step, 0, TrackBarMax));
        break;
    case TKey::F8:
        Roles.Sound.SetMicTrackBar(std::clamp(Roles.Sound.MicTrackBar() + step, 0, TrackBarMax));
        break;
    default:
        break;
    }
}

void TQuorvaneShortCut::ConvertEntryLayout() {
    IEntry& entry = Form.ViewMode == MessageViewMode ? Main.ShownEntry() : Window.ShownEntry();
    std::string text = entry.Text();
    // Read before SetText, since replacing the text can lose the selection. Without a selection
    // the whole text is converted and the caret goes back to its place.
    const size_t start = entry.SelectionStart();
    const size_t length = entry.SelectionLength();
    if (length > 0) {
        ConvertLayout(text, start, length);
        entry.SetText(text);
        entry.SetSelection(start, length);
    } else {
        const size_t caret = entry.CaretPosition();
        ConvertLayout(text);
        entry.SetText(text);
        entry.SetSelection(caret, 0);
    }
}

bool TQuorvaneShortCut::MoveListSelection(TKey key) {
    const int rows = Roles.Ticks.RowCount();
    int row = Roles.Selection.CurrentRow();
    // With no row selected either arrow picks the first one. The ends do not wrap: with three rows
    // and row 2 current, Down changes nothing.
    if (row < 0) {
        if (rows > 0)
            Roles.Selection.SelectRow(0);
    } else if (key == TKey::Up && row > 0) {
        Roles.Selection.ClearFocusMark(row);
        Roles.Selection.SelectRow(row - 1);
    } else if (key == TKey::Down && row + 1 < rows) {
        Roles.Selection.ClearFocusMark(row);
        Roles.Selection.SelectRow(row + 1);
    }
    Roles.Selection.SyncListSelection();
    if (Roles.Selection.CurrentRow() >= 0)
        Roles.Selection.SetDropHighlight(Roles.Selection.CurrentRow());
    return true;
}

bool TQuorvaneShortCut::SelectAllInFocusedEntry() {
    for (IEntry* entry : {&Main.Edit(), &Window.Edit(), &Main.Memo(), &Window.Memo()})
        if (entry->HasFocus()) {
            entry->SetSelection(0, entry->Text().size());
            return true;
        }
    return false;
}

bool TQuorvaneShortCut::AnyEntryFocused() {
    return Main.Edit().HasFocus() || Window.Edit().HasFocus() || Main.Memo().HasFocus() ||
           Window.Memo().HasFocus();
}

void TQuorvaneShortCut::BrowseHistory(TKey key, bool alt, bool ctrl) {
    IEntry& entry = EntryInUse();
    // In a memo the plain arrows move the caret; only Alt with them browses.
    const bool acts = (alt && !ctrl) || (!alt && !ctrl && !Roles.Windows.MultiLineMessages());
    if (!acts)
        return;
    const std::string shown =
        key == TKey::Up ? History.Up(entry.Text()) : History.Down(entry.Text());
    entry.SetText(shown);
    entry.SetSelection(shown.size(), 0);
}

// The result says whether key handling stops here, not whether the key was used; that is what
// handled tells.
bool TQuorvaneShortCut::SendEntryText(bool alt, bool ctrl, bool& handled) {
    const bool messageView = Form.ViewMode == MessageViewMode;
    IEntry& edit = messageView ? Main.Edit() : Window.Edit();
    IEntry& memo = messageView ? Main.Memo() : Window.Memo();
    // A visible single-line entry sends on Enter; otherwise the memo sends, and only with Ctrl.
    IEntry* source = edit.Visible() ? &edit : (ctrl ? &memo : nullptr);
    if (!source)
        return true; // the memo takes the Enter key as a new line
    const std::string text = source->Text();
    const auto result = Commands.Send(text, alt, handled);
    if (result == TChatCommands::TResult::NotTaken)
        return false;
    if (result == TChatCommands::TResult::Kept)
        return true;

    // Reached when something was sent or a command ran, so commands can be browsed back to as
    // well.
    History.Append(text);
    Main.SetMessageButtonDown(false);
    Main.SetEntryPanelVisible(false);
    if (messageView) {
        Main.ShownEntry().SetText({});
    } else {
        IEntry& entry = Window.ShownEntry();
        entry.SetText({});
        entry.SetFocus();
    }
    return false;
}

void TQuorvaneShortCut::MessageKeys(TKey key) {
    // These keys act just while the message window is active in the message view, so Delete and
    // Home keep their editing meaning elsewhere.
    if (List.Empty() || !Roles.Windows.MessageWindowActive() || Form.ViewMode != MessageViewMode)
        return;
    switch (key) {
    case TKey::Delete:
        Form.DeleteClick();
        break;
    case TKey::Home:
        // First moves only the index; ShowCurrentMessage has to follow to bring the text, counter
        // and buttons into line.
        List.First();
        Form.ShowCurrentMessage();
        break;
    case TKey::End:
        List.Last();
        Form.ShowCurrentMessage();
        break;
    case TKey::PageUp:
        Form.PrevMessageClick();
        break;
    case TKey::PageDown:
        Form.NextMessageClick();
        break;
    default:
        break;
    }
}
