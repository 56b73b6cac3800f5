#include "comm/messages/TQVMessageFormModel.h"

TQVMessageFormModel::TQVMessageFormModel(TMessageList& list, uint8_t& viewMode)
    : ViewMode(viewMode), List(list) {
    ChatView.SetLineLimit(ChatLineLimit);
    Caption = MessageTexts.NoMessages;
    TimeLabel = MessageTexts.ReceiveTime + ": -";
    ChatButtonCaption = MessageTexts.ButtonChat;
}

void TQVMessageFormModel::Attach(IMessageWindow* window, IMainWindowPort* mainWindow) {
    Window = window;
    Main = mainWindow;
}

void TQVMessageFormModel::SetTexts(const TMessageTexts& texts) {
    MessageTexts = texts;
    // The button names the view a click leads to, not the one on show.
    ChatButtonCaption = ViewMode == ChatViewMode ? texts.ButtonMessages : texts.ButtonChat;
    // The chat view keeps its own caption, but its button takes the new
    // language at once, not at the next change of view.
    if (ViewMode == MessageViewMode)
        RefreshMessageCaptions();
    else
        Changed();
}

void TQVMessageFormModel::ApplyCaption(const TMessageListItem& item) {
    Caption = MessageTexts.MessageFrom + " " + item.Nick + " (" + item.Address + ")";
}

void TQVMessageFormModel::ShowCurrentMessage() {
    const TMessageListItem* item = List.CurrentMessage();
    if (!item) {
        ShowEmptyState();
        return;
    }
    // Counted from one for the reader: index 2 of five messages gives 3\5.
    Counter = std::to_string(List.CurrentIndex() + 1) + "\\" + std::to_string(List.Count());
    NextEnabled = !List.IsLast();
    PrevEnabled = !List.IsFirst();
    // In the chat view the caption stays as it is, while counter, time and text are still brought
    // up to date behind it.
    if (ViewMode == MessageViewMode)
        ApplyCaption(*item);
    TimeLabel = MessageTexts.ReceiveTime + ": " + item->Time + " " + item->Date;
    MessageView.Clear();
    AppendRichText(MessageView, item->Text, Colour::Black);
    // At the oldest message kept, say that older ones are gone.
    if (List.IsFirst() && List.Dropped() > 0)
        MessageView.AppendPlainLine(DroppedMessagesLine(List.Dropped()), Colour::Red);
    Changed();
}

std::string TQVMessageFormModel::DroppedMessagesLine(size_t dropped) {
    return "(" + std::to_string(dropped) +
           " older messages are no longer kept in this window; the messages log keeps what it "
           "logged)";
}

void TQVMessageFormModel::RefreshMessageCaptions() {
    if (ViewMode != MessageViewMode)
        return;
    if (const TMessageListItem* item = List.CurrentMessage()) {
        ApplyCaption(*item);
        TimeLabel = MessageTexts.ReceiveTime + ": " + item->Time + " " + item->Date;
    } else {
        Caption = MessageTexts.NoMessages;
        TimeLabel = MessageTexts.ReceiveTime + ": -";
    }
    Changed();
}

void TQVMessageFormModel::AppendRichText(TRichTextView& view, std::string_view text,
                                         uint32_t colour) {
    view.AppendDocument(RichText.Build(text), colour);
}

void TQVMessageFormModel::AppendPlainLine(TRichTextView& view, std::string_view text,
                                          uint32_t colour) {
    view.AppendPlainLine(text, colour);
}

void TQVMessageFormModel::ScrollChatToEnd() {
    if (Window)
        Window->ScrollChatToEnd();
}

void TQVMessageFormModel::MessageArrived() {
    // Within this class only this method switches the two buttons on; ShowCurrentMessage leaves
    // them alone and ShowEmptyState switches them off.
    DeleteEnabled = true;
    AnswerEnabled = true;
    Changed();
}

void TQVMessageFormModel::PrevMessageClick() {
    List.Previous();
    ShowCurrentMessage();
}

void TQVMessageFormModel::NextMessageClick() {
    List.Next();
    ShowCurrentMessage();
}

void TQVMessageFormModel::DeleteClick() {
    List.DeleteCurrent();
    if (!List.Empty()) {
        ShowCurrentMessage();
        return;
    }
    ShowEmptyState();
    // Delete and Answer are disabled by now, so the focus moves to OK, but only in a visible
    // window.
    if (Window && Window->IsVisible())
        Window->FocusOkButton();
}

void TQVMessageFormModel::ShowEmptyState() {
    if (ViewMode == MessageViewMode)
        Caption = MessageTexts.NoMessages;
    TimeLabel = MessageTexts.ReceiveTime + ": -";
    Counter = "0\\0";
    MessageView.Clear();
    PrevEnabled = false;
    // With nothing to page to, Next must not stay enabled from the last
    // message either.
    NextEnabled = false;
    DeleteEnabled = false;
    AnswerEnabled = false;
    Changed();
}

void TQVMessageFormModel::ChatMessClick() {
    ChatPanelVisible = !ChatPanelVisible;
    if (ViewMode == MessageViewMode) {
        // Text half typed in the main window moves along to the chat view, and the main window's
        // entry panel closes.
        if (Main && Main->EntryPanelVisible()) {
            Main->SetEntryPanelVisible(false);
            Main->SetMessageButtonDown(false);
            IEntry& from = Main->ShownEntry();
            if (Window) {
                IEntry& to = Window->ShownEntry();
                to.SetText(from.Text());
            }
            from.SetText({});
        }
        ViewMode = ChatViewMode;
        DeleteAnswerVisible = false;
        Caption = ChatCaption;
        ChatButtonCaption = MessageTexts.ButtonMessages;
        OkIsDefault = false;
        EntryPanelVisible = true;
        // The entry panel has just been made visible; the window must hear of it before its entry
        // can take the focus.
        Changed();
        if (Window && Window->IsVisible())
            Window->ShownEntry().SetFocus();
        return;
    }
    if (Window && Main) {
        IEntry& from = Window->ShownEntry();
        // An empty entry is not carried over, so text already in the main window's entry survives.
        if (!from.Text().empty()) {
            IEntry& to = Main->ShownEntry();
            to.SetText(from.Text());
            from.SetText({});
        }
    }
    // Must come before RefreshMessageCaptions, which returns at once in the chat view and would
    // leave ChatCaption standing.
    ViewMode = MessageViewMode;
    DeleteAnswerVisible = true;
    OkIsDefault = true;
    ChatButtonCaption = MessageTexts.ButtonChat;
    EntryPanelVisible = false;
    RefreshMessageCaptions();
    Changed();
}

void TQVMessageFormModel::AnswerClick() {
    const TMessageListItem* item = List.CurrentMessage();
    if (!Main || !item)
        return;
    Main->SetMessageButtonDown(true);
    Main->SetEntryPanelVisible(true);
    // The answer is typed in the main window: it comes forward, or the keys
    // would still go to this window.
    Main->BringUp();
    // With multi-line entry on, the single-line entry is hidden: the answer
    // goes into the memo, which is the entry in use then.
    IEntry& entry = Main->ShownEntry();
    // Quotes keep a nick with spaces together as one argument. For the nick Bob the text is 11
    // characters long, so the caret is put at 11, ready for the message.
    const std::string text = "/msg \"" + item->Nick + "\" ";
    entry.SetText(text);
    entry.SetFocus();
    entry.SetSelection(text.size(), 0);
}

void TQVMessageFormModel::MessageButtonClick() {
    if (!Main)
        return;
    if (ViewMode != MessageViewMode) {
        // The main window's entry panel is not used in the chat view, so the button is released
        // again and the typing goes to this window.
        Main->SetMessageButtonDown(false);
        if (Window) {
            Window->BringUp();
            Window->ShownEntry().SetFocus();
        }
        return;
    }
    const bool open = Main->MessageButtonDown();
    Main->SetEntryPanelVisible(open);
    // Both entries are emptied on opening and on closing, so the one now hidden holds no old text
    // either.
    Main->Edit().SetText({});
    Main->Memo().SetText({});
    if (open)
        Main->ShownEntry().SetFocus();
}

void TQVMessageFormModel::Changed() {
    if (Window)
        Window->StateChanged();
}
