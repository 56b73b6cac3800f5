#include "comm/messages/TMessageHandlers.h"

#include "comm/messages/TTimeStamp.h"
#include "net/TextCommands.h"

TMessageParts ParseMessagePayload(std::string_view payload) {
    if (auto fields = TextCommands::ParseMessage(payload))
        return {std::string(fields->Name), std::string(fields->Text)};
    // Nobody sends a message without a colon; show its whole argument as
    // the name rather than drop it.
    return {std::string(TextCommands::Argument(payload)), {}};
}

TMessageHandlers::TMessageHandlers(IMessagesHost& host, TMessageList& list,
                                   TQVMessageFormModel& form, IMessageWindow* window,
                                   IMainWindowPort* mainWindow)
    : Host(host), List(list), Form(form), Window(window), Main(mainWindow) {}

void TMessageHandlers::OnMessage(const std::string& address, std::string_view payload) {
    const TMessageParts parts = ParseMessagePayload(payload);
    // The notice is decided before the message window comes up: a user
    // who was away is told even though the window now has the focus.
    Host.NoticeMessage(parts.Nick, parts.Text);
    Host.PlaySound(SoundSlot::Message);
    Host.SendTo(address, TextCommands::BuildReceiveMessage(Host.OwnNick()));
    Form.MessageArrived();

    const std::tm now = Host.Now();
    const TTimeStamp stamp = MakeTimeStamp(now);
    List.Append({stamp.Time, stamp.Date, parts.Nick, address, parts.Text});
    if (Host.MessagesLogEnabled())
        Host.LogMessage(now, parts.Nick, parts.Text);
    Form.ShowCurrentMessage();

    const bool mainEntryHadFocus = Main && (Main->Edit().HasFocus() || Main->Memo().HasFocus());
    Form.AppendRichText(Form.ChatView, "[" + stamp.Time + "] <" + parts.Nick + "> " + parts.Text,
                        Colour::Teal);
    Form.ScrollChatToEnd();
    if (Window)
        Window->BringUp();
    ReturnFocus(mainEntryHadFocus);
}

// Someone typing in the main window gets the focus back there; otherwise it goes to the OK button
// in the message view or to the entry in the chat view.
void TMessageHandlers::ReturnFocus(bool mainEntryHadFocus) {
    if (mainEntryHadFocus && Main) {
        Main->ShownEntry().SetFocus();
        return;
    }
    if (!Window)
        return;
    if (Form.ViewMode == MessageViewMode)
        Window->FocusOkButton();
    else
        Window->ShownEntry().SetFocus();
}

std::string TMessageHandlers::NameOf(const std::string& address) {
    if (auto nick = Host.NickOf(address))
        return *nick;
    // Until the sender answers, its address stands in for its name.
    Host.SendDiscovery();
    return address;
}

void TMessageHandlers::OnChatMessage(const std::string& address, std::string_view payload) {
    const std::string text(TextCommands::ParseChatMessage(payload));
    // Our own lines come back to us by broadcast; they are no news.
    if (!Host.IsOwnAddress(address))
        Host.NoticeChatLine(address, text);
    const std::string name = NameOf(address);
    const TTimeStamp stamp = MakeTimeStamp(Host.Now());
    Form.AppendRichText(Form.ChatView, "[" + stamp.Time + "] <" + name + "> " + text, Colour::Navy);
    Form.ScrollChatToEnd();
}

void TMessageHandlers::OnReceiveMessage(const std::string& address, std::string_view payload) {
    const std::string name = NameOf(address);
    if (Host.MessagesLogEnabled())
        Host.LogReceipt(Host.Now(), name, address);
    Host.PlaySound(SoundSlot::ReceiveMsg);
    const size_t space = payload.find(' ');
    // The cut starts at the space, so the name keeps it in front; a payload without a space gives
    // an empty name. The log above uses NameOf's result instead.
    const std::string who =
        space == std::string_view::npos ? std::string() : std::string(payload.substr(space));
    const std::string receipt = Host.ReceiveMessageText();
    Form.AppendPlainLine(Form.ChatView, who + " " + receipt, Colour::Green);
    Form.ScrollChatToEnd();
    if (Main)
        Main->ChangeStatusBarText(who + " (" + address + ") " + receipt);
}
