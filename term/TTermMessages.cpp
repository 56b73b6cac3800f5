/*
 * Typed text is put into an entry without a window and sent by feeding Enter to the shared key
 * handling, which asks this object for the Alt state and the ticked rows. Output comes back by two
 * ways: the window's BringUp prints the current message, and the transcript's observer prints new
 * chat lines. The constructor hooks this object into the manager and the destructor unhooks it, so
 * the manager must outlive it.
 */
#include "term/TTermMessages.h"

#include "comm/manager/TQVMan.h"
#include "comm/messages/TMessagesLanguage.h"
#include "platform/AppPaths.h"
#include "settings/TQVLanguage.h"
#include "settings/TQVSettingsRepository.h"
#include "term/TTermText.h"
#include "term/TTerminalFrontEnd.h"

namespace {

const char* ColourName(uint32_t colour) {
    switch (colour) {
    case Colour::Teal:
        return "teal";
    case Colour::Navy:
        return "navy";
    case Colour::Green:
        return "green";
    case Colour::Red:
        return "red";
    default:
        return "black";
    }
}

} // namespace

// Core is declared last in the class, so the Host, Main and Window handed to it are built before
// it and destroyed after it.
TTermMessages::TTermMessages(TQVMan& man, TTerminalFrontEnd& front)
    : Man(man), Front(front), Main(man), Host(man),
      Core(Host, {*this, *this}, Main, Window, man.ViewMode()) {
    Host.Log = &man.MessagesLog();
    // No emoticon table: a terminal shows the typed characters themselves.
    Core.Form.ChatView.SetObserver([this](size_t first) { PrintChatLines(first); });
    RegisterMessageHandlers(man, Core.Handlers);
    if (const std::string language = man.LanguageFile(); !language.empty())
        ApplyLanguage(TQVLanguage::LanguageFilePath(man.AppDir(), AppPaths::DataDir(), language));
}

void TTermMessages::ApplyLanguage(const std::string& path) {
    const auto main = TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm);
    Core.Commands.SetTexts(ChatTextsFrom(main));
    Host.ReceiveMessage = ReceiveMessageTextFrom(main);
    Core.Form.SetTexts(
        MessageTextsFrom(TQVLanguage::LoadSection(path, QVLanguageSection::MessageForm)));
}

// The observer captures this object, and the manager would otherwise keep handlers for an object
// that is gone.
TTermMessages::~TTermMessages() {
    Core.Form.ChatView.SetObserver({});
    for (TCommandWord w :
         {TCommandWord::Message, TCommandWord::ChatMessage, TCommandWord::ReceiveMessage})
        Man.SetCommandHandler(w, {});
}

void TTermMessages::PrintMessage() {
    const TMessageListItem* item = Core.MessageList.CurrentMessage();
    if (!item)
        return;
    Front.Print("MESSAGE " + Core.Form.Counter + " " + TermText::Visible(item->Address) + " " +
                TermText::Visible(item->Nick) + ": " + TermText::Visible(item->Text));
}

// Prints from index first to the end of the transcript. A line has one colour word, that of its
// last run: a navy run followed by a green one prints as green, with both texts joined. A line
// without runs is black.
void TTermMessages::PrintChatLines(size_t first) {
    const auto& lines = Core.Form.ChatView.Lines();
    for (size_t i = first; i < lines.size(); ++i) {
        std::string text;
        uint32_t colour = Colour::Black;
        for (const TRichRun& run : lines[i].Runs) {
            text += run.Text;
            colour = run.Colour;
        }
        Front.Print(std::string("CHAT ") + ColourName(colour) + " " + TermText::Visible(text));
    }
}

void TTermMessages::TMain::ChangeStatusBarText(const std::string& text) {
    Man.StatusBar().ChangeStatusBarText(true, text);
}

// Alt is raised only around the key call, because AltDown() is asked during it. Text still in the
// entry afterwards is taken as not sent, so it is reported and cleared.
void TTermMessages::Send(const std::string& text, bool alt) {
    Main.Edit().SetText(text);
    Alt = alt;
    Core.ShortCut.QuorvaneEventsShortCut(TKey::Enter);
    Alt = false;
    if (!Main.Edit().Text().empty()) {
        Front.Info("nothing sent: tick a user first (:check ADDRESS)");
        Main.Edit().SetText({});
    }
}

void TTermMessages::TypedText(const std::string& text) {
    Send(text, false);
}

// Wrong usage or an unknown address still returns true: the command was ours, and the caller need
// not look further.
bool TTermMessages::Command(const std::string& name, const std::string& argument) {
    if (name == "send") {
        if (argument.empty())
            Front.Info("usage: :send TEXT");
        else
            Send(argument, true);
        return true;
    }
    if (name == "check") {
        const int row = Man.UserList().FindByAddress(argument);
        if (row < 0)
            Front.Info("no user with the address " + TermText::Visible(argument));
        else
            ToggleRowCheck(row);
        return true;
    }
    return false;
}

int TTermMessages::RowCount() const {
    return Man.UserList().Count();
}

// The row must exist; Command calls this only after the address was found.
void TTermMessages::ToggleRowCheck(int row) {
    Man.UserList().SetChecked(row, !Man.UserList().Row(row).Checked);
}

std::vector<std::string> TTermMessages::CheckedAddresses() const {
    return Man.UserList().CheckedAddresses();
}

void TTermMessages::RefreshUserList() {
    Man.RefreshUserList();
}
