#include "comm/messages/TQuorvaneShortCut.h"

#include "comm/messages/LayoutTable.h"

#include <algorithm>

namespace qv {

TQuorvaneShortCut::TQuorvaneShortCut(IShortCutHost& host, IMainWindowPort& mainWindow,
                                     IMessageWindow& window, TQVMessageFormModel& form,
                                     TMessageList& list, TEntryHistory& history,
                                     TChatCommands& commands)
    : Host(host), Main(mainWindow), Window(window), Form(form), List(list), History(history),
      Commands(commands) {}

IEntry& TQuorvaneShortCut::EntryInUse() {
    const bool memo = Host.MultiLineMessages();
    if (Form.ViewMode == MessageViewMode)
        return memo ? Main.Memo() : Main.Edit();
    return memo ? Window.Memo() : Window.Edit();
}

bool TQuorvaneShortCut::QuorvaneEventsShortCut(TKey key) {
    if (Host.AboutBoxOpen()) {
        if (key == TKey::Enter || key == TKey::Escape)
            Host.CloseAboutBox();
        return false;
    }
    if (FirstKey) {
        FirstKey = false;
        History.ToEnd();
    }
    const bool alt = Host.AltDown();
    const bool ctrl = Host.CtrlDown();
    bool handled = false;

    if (key == TKey::Escape && !Host.OptionsVisible())
        Host.HideToTray();
    if (key == TKey::F1)
        Host.Help();
    if (key == TKey::F2 && Host.CallButtonEnabled()) {
        Host.SetCallButtonDown(!Host.CallButtonDown());
        Host.TalkToggle();
        if (!Host.CallButtonDown())
            Host.FocusUserList();
    }
    if (Host.SoundCardPresent())
        SoundKeys(key, alt, ctrl);
    if (key == TKey::F9 && Host.MessageButtonEnabled()) {
        if (Form.ViewMode == MessageViewMode)
            Main.SetMessageButtonDown(!Main.MessageButtonDown());
        History.ToEnd();
        Host.MessageAction();
    }
    if (key == TKey::F11 && (Main.MessageButtonDown() || Form.ViewMode == ChatViewMode))
        ConvertEntryLayout();
    if (ctrl && !alt && (key == TKey::Up || key == TKey::Down) && !Host.Talking())
        return MoveListSelection(key);
    if (ctrl && !alt && key == TKey::Space) {
        if (Host.CurrentRow() >= 0)
            Host.ToggleRowCheck(Host.CurrentRow());
        handled = true;
    }
    if (ctrl && !alt && key == TKey::Tab && Host.MessageWindowVisible() && !Host.OptionsVisible()) {
        if (Host.MessageWindowActive())
            Host.BringMainWindowToTop();
        else
            Host.BringMessageWindowToTop();
        handled = true;
    }
    if (ctrl && !alt && key == TKey::A && SelectAllInFocusedEntry())
        return true;
    if ((key == TKey::Up || key == TKey::Down) && AnyEntryFocused() && !History.Empty())
        BrowseHistory(key, alt, ctrl);
    if (key == TKey::Enter && SendEntryText(alt, ctrl, handled))
        return handled;
    MessageKeys(key);
    return handled;
}

void TQuorvaneShortCut::SoundKeys(TKey key, bool alt, bool ctrl) {
    const int step = ctrl ? TrackBarStep : -TrackBarStep;
    switch (key) {
    case TKey::F3:
        Host.ToggleSoundMute();
        break;
    case TKey::F4:
        if (!alt)
            Host.ToggleMicMute();
        break;
    case TKey::F7:
        Host.SetSoundTrackBar(std::clamp(Host.SoundTrackBar() + step, 0, TrackBarMax));
        break;
    case TKey::F8:
        Host.SetMicTrackBar(std::clamp(Host.MicTrackBar() + step, 0, TrackBarMax));
        break;
    default:
        break;
    }
}

void TQuorvaneShortCut::ConvertEntryLayout() {
    IEntry& entry = Form.ViewMode == MessageViewMode ? Main.ShownEntry() : Window.ShownEntry();
    std::string text = entry.Text();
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
    const int rows = Host.RowCount();
    int row = Host.CurrentRow();
    if (row < 0) {
        if (rows > 0)
            Host.SelectRow(0);
    } else if (key == TKey::Up && row > 0) {
        Host.ClearFocusMark(row);
        Host.SelectRow(row - 1);
    } else if (key == TKey::Down && row + 1 < rows) {
        Host.ClearFocusMark(row);
        Host.SelectRow(row + 1);
    }
    Host.SyncListSelection();
    if (Host.CurrentRow() >= 0)
        Host.SetDropHighlight(Host.CurrentRow());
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
    const bool acts = (alt && !ctrl) || (!alt && !ctrl && !Host.MultiLineMessages());
    if (!acts)
        return;
    const std::string shown =
        key == TKey::Up ? History.Up(entry.Text()) : History.Down(entry.Text());
    entry.SetText(shown);
    entry.SetSelection(shown.size(), 0);
}

bool TQuorvaneShortCut::SendEntryText(bool alt, bool ctrl, bool& handled) {
    const bool messageView = Form.ViewMode == MessageViewMode;
    IEntry& edit = messageView ? Main.Edit() : Window.Edit();
    IEntry& memo = messageView ? Main.Memo() : Window.Memo();
    IEntry* source = edit.Visible() ? &edit : (ctrl ? &memo : nullptr);
    if (!source)
        return true; // the memo takes the Enter key as a new line
    const std::string text = source->Text();
    const auto result = Commands.Send(text, alt, handled);
    if (result == TChatCommands::TResult::NotTaken)
        return false;
    if (result == TChatCommands::TResult::Kept)
        return true;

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
    if (List.Empty() || !Host.MessageWindowActive() || Form.ViewMode != MessageViewMode)
        return;
    switch (key) {
    case TKey::Delete:
        Form.DeleteClick();
        break;
    case TKey::Home:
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

} // namespace qv
