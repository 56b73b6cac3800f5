#include "MessageFixture.h"
#include "comm/messages/TTimeStamp.h"
#include "net/TextCommands.h"

#include <gtest/gtest.h>

using namespace msgtest;

TEST(TimeStamp, PadsFieldsAndWritesTheFullYear) {
    // Each time field has one digit, so the zeros in the result come from padding. The date is
    // written day first: tm_mday 5 and tm_mon 0 give 05/01, and tm_year 104 gives 2004.
    std::tm t{};
    t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7, t.tm_mday = 5, t.tm_mon = 0, t.tm_year = 104;
    const TTimeStamp s = MakeTimeStamp(t);
    EXPECT_EQ(s.Time, "09:05:07");
    EXPECT_EQ(s.Date, "05/01/2004");
}

TEST(MessageHandler, StoresLogsAcknowledgesAndShows) {
    MessagesFixture f;
    // The fixture turns this into "Message alice:hi: there". The second colon must survive in the
    // text, so the split has to happen at the first one.
    f.Receive("10.0.0.7", "alice", "hi: there");
    EXPECT_EQ(f.Host.Sounds, std::vector<std::string>{"SndMessage"});
    // The receipt goes back to the sender's address and carries the receiver's own nick, "me" from
    // the host, not the sender's.
    ASSERT_EQ(f.Host.Sent.size(), 1u);
    EXPECT_EQ(f.Host.Sent[0],
              std::make_pair(std::string("10.0.0.7"), std::string("ReceiveMessage me")));
    ASSERT_EQ(f.M.MessageList.Count(), 1u);
    const TMessageListItem& item = f.M.MessageList.All()[0];
    EXPECT_EQ(item.Time, "14:03:02");
    EXPECT_EQ(item.Date, "05/01/2004");
    EXPECT_EQ(item.Nick, "alice");
    EXPECT_EQ(item.Address, "10.0.0.7");
    EXPECT_EQ(item.Text, "hi: there");
    EXPECT_EQ(f.Host.Log, std::vector<std::string>{"[14:03:02] <alice> hi: there\r\n"});

    const auto& form = f.M.Form;
    EXPECT_EQ(form.Caption, "Message from alice (10.0.0.7)");
    EXPECT_EQ(form.TimeLabel, "Message receive time: 14:03:02 05/01/2004");
    // The counter is position, backslash, total; the doubled backslash is only C++ escaping. With
    // one message there is nothing before or after it, so both navigation buttons are off.
    EXPECT_EQ(form.Counter, "1\\1");
    EXPECT_FALSE(form.PrevEnabled);
    EXPECT_FALSE(form.NextEnabled);
    EXPECT_TRUE(form.DeleteEnabled && form.AnswerEnabled);
    EXPECT_EQ(form.MessageView.PlainText(), "hi: there");
    // The message also enters the chat transcript although the form is in message view, so
    // switching views later loses nothing.
    EXPECT_EQ(f.Chat(), "[14:03:02] <alice> hi: there");
    EXPECT_EQ(form.ChatView.Lines()[0].Runs[0].Colour, Colour::Teal);
    EXPECT_EQ(f.Window.BroughtUp, 1);
    // No entry had the focus, so the OK button receives it. The next test covers the case where
    // the user was typing.
    EXPECT_EQ(f.Window.OkFocused, 1);
    EXPECT_EQ(f.Host.Discoveries, 0); // the name comes with the message
}

TEST(MessageHandler, FocusGoesBackWhereTheUserWasTyping) {
    MessagesFixture f;
    f.Main.EditEntry.Focused = true;
    f.Receive("10.0.0.7", "alice", "one");
    EXPECT_EQ(f.Window.OkFocused, 0);
    EXPECT_TRUE(f.Main.EditEntry.Focused);

    f.Main.EditEntry.Focused = false;
    f.M.Form.ChatMessClick();
    // Cleared by hand after the switch to chat view, so that the later check can pass only if the
    // second arrival sets the focus again.
    f.Window.EditEntry.Focused = false;
    f.Receive("10.0.0.7", "alice", "two");
    EXPECT_EQ(f.Window.OkFocused, 0);
    EXPECT_TRUE(f.Window.EditEntry.Focused);
    EXPECT_EQ(f.M.Form.Caption, "QVChat");
    // The counter advances even while the chat view keeps its own caption.
    EXPECT_EQ(f.M.Form.Counter, "2\\2");
}

TEST(MessageHandler, LogOffChangesNothingElse) {
    MessagesFixture f;
    f.Host.LogEnabled = false;
    f.Receive("10.0.0.7", "alice", "x");
    f.M.Handlers.OnReceiveMessage("10.0.0.7", "ReceiveMessage alice");
    EXPECT_TRUE(f.Host.Log.empty());
    EXPECT_EQ(f.Host.Sounds, (std::vector<std::string>{"SndMessage", "SndReceiveMsg"}));
    // One reply for two arrivals: the message is acknowledged, the receipt is not. If receipts
    // were answered too, two programs would acknowledge each other without end.
    EXPECT_EQ(f.Host.Sent.size(), 1u);
    EXPECT_EQ(f.M.MessageList.Count(), 1u);
}

TEST(ChatHandler, UnknownSenderShowsItsAddressUntilKnown) {
    MessagesFixture f;
    f.M.Handlers.OnChatMessage("10.0.0.9", "ChatMessage main hello all");
    // A sender missing from Users triggers a discovery, and the line falls back to the address
    // meanwhile.
    EXPECT_EQ(f.Host.Discoveries, 1);
    f.Host.Users.push_back({"10.0.0.9", "bob"});
    f.M.Handlers.OnChatMessage("10.0.0.9", "ChatMessage main again");
    EXPECT_EQ(f.Host.Discoveries, 1);
    // The nick is looked up when a line arrives. The first line keeps the address after bob
    // becomes known; only the second shows his nick.
    EXPECT_EQ(f.Chat(), "[14:03:02] <10.0.0.9> hello all\n[14:03:02] <bob> again");
    EXPECT_EQ(f.M.Form.ChatView.Lines()[1].Runs[0].Colour, Colour::Navy);
    // Chat lines are quieter than messages: no sound, log entry or receipt, and the window is not
    // raised. Each line still scrolls the transcript, hence two scrolls.
    EXPECT_TRUE(f.Host.Sounds.empty());
    EXPECT_TRUE(f.Host.Log.empty());
    EXPECT_TRUE(f.Host.Sent.empty());
    EXPECT_EQ(f.Window.BroughtUp, 0);
    EXPECT_EQ(f.Window.Scrolls, 2);
}

TEST(MessageHandlers, NoticesTakeThePartsReadOnceAndSkipOurOwnChatLines) {
    MessagesFixture f;
    f.Receive("10.0.0.7", "ann", "at 5: here");
    f.M.Handlers.OnChatMessage("10.0.0.7", "ChatMessage main hi all");
    f.M.Handlers.OnChatMessage(f.Host.OwnAddress, "ChatMessage main my own line");
    EXPECT_EQ(f.Host.Notices,
              (std::vector<std::string>{"message ann: at 5: here", "chat 10.0.0.7: hi all"}));
    EXPECT_EQ(f.M.MessageList.All()[0].Text, "at 5: here");
}

TEST(ChatHandler, NetworkTextIsShownLiterally) {
    MessagesFixture f;
    // The code tf1 also occurs inside \rtf1 in the text below, so a smile replacement there would
    // meet the formatting words too.
    f.M.Form.Builder().SetSmiles({{"tf1", "x.bmp"}});
    const std::string evil = "}{\\rtf1 \\par \\pict\\dibitmap 00}\\'41\\";
    f.M.Handlers.OnChatMessage("10.0.0.9", "ChatMessage main " + evil);
    // The first text ends in a backslash and has unbalanced braces. A following line shows that
    // neither swallows what comes after it.
    f.M.Handlers.OnChatMessage("10.0.0.9", "ChatMessage main next");
    EXPECT_EQ(f.Chat(), "[14:03:02] <10.0.0.9> " + evil + "\n[14:03:02] <10.0.0.9> next");
}

TEST(ReceiptHandler, NamesFromRegistryForLogAndFromPayloadForDisplay) {
    MessagesFixture f;
    // The registry and the payload give different nicks on purpose, so each output reveals which
    // source it used.
    f.Host.Users.push_back({"10.0.0.5", "oldname"});
    f.M.Handlers.OnReceiveMessage("10.0.0.5", "ReceiveMessage newname");
    EXPECT_EQ(f.Host.Log,
              std::vector<std::string>{"[14:03:02] Receive message oldname (10.0.0.5)\r\n"});
    // The leading space belongs to the text, and unlike a chat line this one has no time stamp.
    EXPECT_EQ(f.Chat(), " newname receive message");
    EXPECT_EQ(f.M.Form.ChatView.Lines()[0].Runs[0].Colour, Colour::Green);
    EXPECT_EQ(f.Main.StatusTexts, std::vector<std::string>{" newname (10.0.0.5) receive message"});
    EXPECT_EQ(f.Host.Discoveries, 0);

    // This address is not in Users, so the log uses it as the name as well and one discovery goes
    // out. The first receipt, from a known address, sent none.
    f.M.Handlers.OnReceiveMessage("10.0.0.6", "ReceiveMessage who");
    EXPECT_EQ(f.Host.Discoveries, 1);
    EXPECT_EQ(f.Host.Log.back(), "[14:03:02] Receive message 10.0.0.6 (10.0.0.6)\r\n");
}

TEST(PayloadParsing, MessageAndChatParts) {
    struct Case {
        std::string payload, nick, text;
    } cases[] = {
        {"Message bob:hi", "bob", "hi"},
        {"Message bob:a:b", "bob", "a:b"},
        {"Message Bob Smith:", "Bob Smith", ""},
        {"Message nocolon", "nocolon", ""},
        {"Message", "", ""},
    };
    // Without a colon the whole remainder is the nick and the text is empty; a bare "Message"
    // gives two empty parts. Nicks may contain spaces. The payload is printed on failure to
    // identify the row.
    for (const Case& c : cases) {
        const TMessageParts p = ParseMessagePayload(c.payload);
        EXPECT_EQ(p.Nick, c.nick) << c.payload;
        EXPECT_EQ(p.Text, c.text) << c.payload;
    }
    // Just one space after "main" is a separator. The second one belongs to the text and is kept.
    EXPECT_EQ(TextCommands::ParseChatMessage("ChatMessage main  two spaces"), " two spaces");
    EXPECT_EQ(TextCommands::ParseChatMessage("ChatMessage main"), "");
}

TEST(MessageForm, CounterNavigationAndDelete) {
    MessagesFixture f;
    auto& form = f.M.Form;
    for (const char* text : {"one", "two", "three"})
        f.Receive("10.0.0.1", "a", text);
    EXPECT_EQ(form.Counter, "3\\3");
    EXPECT_TRUE(form.PrevEnabled);
    EXPECT_FALSE(form.NextEnabled);
    EXPECT_EQ(f.M.MessageList.CurrentMessage()->Text, "three");

    // From "three" this steps back to "two". Deleting it leaves "one" and "three" with "three"
    // shown at 2\2, and deleting that leaves "one" at 1\1.
    form.PrevMessageClick();
    EXPECT_EQ(form.Counter, "2\\3");
    EXPECT_TRUE(form.PrevEnabled && form.NextEnabled);
    form.DeleteClick(); // the middle one: the message after it is shown
    EXPECT_EQ(form.MessageView.PlainText(), "three");
    EXPECT_EQ(form.Counter, "2\\2");
    form.DeleteClick(); // the newest: the new newest is shown
    EXPECT_EQ(form.MessageView.PlainText(), "one");
    EXPECT_EQ(form.Counter, "1\\1");
    EXPECT_FALSE(form.PrevEnabled || form.NextEnabled);

    f.Window.Visible = true;
    form.DeleteClick(); // the only one: the empty state
    EXPECT_EQ(form.Caption, "No messages");
    EXPECT_EQ(form.TimeLabel, "Message receive time: -");
    EXPECT_EQ(form.Counter, "0\\0");
    EXPECT_EQ(form.MessageView.PlainText(), "");
    EXPECT_FALSE(form.PrevEnabled || form.DeleteEnabled || form.AnswerEnabled);
    EXPECT_EQ(f.Window.OkFocused, 4); // three arrivals, then the empty state
    form.DeleteClick();               // nothing left to delete
    EXPECT_EQ(form.Counter, "0\\0");
}

TEST(MessageForm, ViewsMoveTypedTextBetweenWindows) {
    MessagesFixture f;
    auto& form = f.M.Form;
    f.Receive("10.0.0.1", "alice", "hello");
    f.Main.PanelVisible = true;
    f.Main.SmsDown = true;
    f.Main.EditEntry.SetText("draft");
    f.Window.Visible = true;

    form.ChatMessClick();
    EXPECT_EQ(form.ViewMode, ChatViewMode);
    EXPECT_FALSE(f.Main.PanelVisible);
    EXPECT_FALSE(f.Main.SmsDown);
    // The draft is moved, not copied: the source entry must be empty, or the same text would wait
    // in both windows.
    EXPECT_EQ(f.Main.EditEntry.Text(), "");
    EXPECT_EQ(f.Window.EditEntry.Text(), "draft");
    EXPECT_TRUE(f.Window.EditEntry.Focused);
    EXPECT_EQ(form.Caption, "QVChat");
    EXPECT_EQ(form.ChatButtonCaption, "Messages");
    EXPECT_TRUE(form.ChatPanelVisible && form.EntryPanelVisible);
    EXPECT_FALSE(form.DeleteAnswerVisible || form.OkIsDefault);

    f.Receive("10.0.0.2", "bob", "second"); // the caption stays in the chat view
    EXPECT_EQ(form.Caption, "QVChat");
    EXPECT_EQ(form.Counter, "2\\2");

    f.Window.EditEntry.SetText("more");
    form.ChatMessClick();
    EXPECT_EQ(form.ViewMode, MessageViewMode);
    EXPECT_EQ(f.Main.EditEntry.Text(), "more");
    EXPECT_FALSE(f.Main.PanelVisible); // the text moves, the panel stays closed
    EXPECT_EQ(f.Window.EditEntry.Text(), "");
    // bob's message arrived while the chat view held the caption, so the switch back has to
    // rebuild it from the current message.
    EXPECT_EQ(form.Caption, "Message from bob (10.0.0.2)");
    EXPECT_EQ(form.ChatButtonCaption, "Chat");
    EXPECT_TRUE(form.DeleteAnswerVisible && form.OkIsDefault);
    EXPECT_FALSE(form.ChatPanelVisible || form.EntryPanelVisible);
}

TEST(MessageForm, AnswerPreparesMsgToTheSender) {
    MessagesFixture f;
    f.Receive("10.0.0.1", "Bob Smith", "hi");
    f.M.Form.AnswerClick();
    EXPECT_TRUE(f.Main.SmsDown && f.Main.PanelVisible);
    EXPECT_EQ(f.Main.BroughtUp, 1); // the answer is typed there
    // The quotes keep the two-word nick together, and the trailing space separates it from the
    // answer. The caret belongs at the end, after 17 characters, so typing continues the command.
    EXPECT_EQ(f.Main.EditEntry.Text(), "/msg \"Bob Smith\" ");
    EXPECT_TRUE(f.Main.EditEntry.Focused);
    EXPECT_EQ(f.Main.EditEntry.CaretPosition(), f.Main.EditEntry.Text().size());

    // With multi-line entry the memo is the entry in use.
    f.Main.EditEntry.Shown = false;
    // Both Shown flags have to flip, because the fixture starts with the edit shown and the memo
    // hidden.
    f.Main.MemoEntry.Shown = true;
    f.M.Form.AnswerClick();
    EXPECT_EQ(f.Main.MemoEntry.Text(), "/msg \"Bob Smith\" ");
}

TEST(MessageForm, LanguageTextsApplyToCaptions) {
    MessagesFixture f;
    TMessageTexts ru;
    ru.NoMessages = "\xcd\xe5\xf2";
    ru.ReceiveTime = "T";
    ru.ButtonChat = "C";
    // No message arrives after this call, so the checks below hold only if SetTexts itself
    // refreshes the empty state.
    f.M.Form.SetTexts(ru);
    EXPECT_EQ(f.M.Form.Caption, "\xcd\xe5\xf2");
    EXPECT_EQ(f.M.Form.TimeLabel, "T: -");
    EXPECT_EQ(f.M.Form.ChatButtonCaption, "C");
}

TEST(MessageForm, MessageButtonOpensTheEntryOrTheChatWindow) {
    MessagesFixture f;
    f.Main.EditEntry.SetText("old");
    // The button state is set before the click handler runs, since the handler acts on it: down
    // opens and clears the entry, up closes the panel.
    f.Main.SmsDown = true;
    f.M.Form.MessageButtonClick();
    EXPECT_TRUE(f.Main.PanelVisible);
    EXPECT_EQ(f.Main.EditEntry.Text(), "");
    EXPECT_TRUE(f.Main.EditEntry.Focused);
    f.Main.SmsDown = false;
    f.M.Form.MessageButtonClick();
    EXPECT_FALSE(f.Main.PanelVisible);

    f.M.Form.ChatMessClick();
    f.Main.SmsDown = true;
    f.M.Form.MessageButtonClick();
    // In chat view the button is released again and the message window comes up instead. The count
    // of 1 also shows that none of the earlier clicks raised that window.
    EXPECT_FALSE(f.Main.SmsDown);
    EXPECT_FALSE(f.Main.PanelVisible);
    EXPECT_EQ(f.Window.BroughtUp, 1);
    EXPECT_TRUE(f.Window.EditEntry.Focused);
}

// A flood of messages keeps the newest ones in memory and every one in the
// log; the oldest kept message says that older ones are gone.
TEST(MessageHandler, ListKeepsTheNewestAndSaysOlderOnesWent) {
    MessagesFixture f;
    // With 25 messages above capacity, n0 to n24 fall out and n25 becomes the oldest kept.
    const size_t total = TMessageList::DefaultCapacity + 25;
    for (size_t i = 0; i < total; ++i)
        f.Receive("10.0.0.7", "alice", "n" + std::to_string(i));
    ASSERT_EQ(f.M.MessageList.Count(), TMessageList::DefaultCapacity);
    EXPECT_EQ(f.M.MessageList.Dropped(), 25u);
    EXPECT_EQ(f.M.MessageList.All().front().Text, "n25");
    EXPECT_EQ(f.M.MessageList.CurrentMessage()->Text, "n" + std::to_string(total - 1));
    // Logging and receipts happen once per arrival, so both counts reach the full total whatever
    // the list has dropped.
    EXPECT_EQ(f.Host.Log.size(), total);
    EXPECT_EQ(f.Host.Sent.size(), total);
    const std::string gone = TQVMessageFormModel::DroppedMessagesLine(25);
    EXPECT_EQ(f.M.Form.MessageView.PlainText().find(gone), std::string::npos);
    // The move changes the position in the list; ShowCurrentMessage then brings the form to that
    // message. Only the oldest kept message carries the notice, so it was absent while the newest
    // was shown.
    f.M.MessageList.First();
    f.M.Form.ShowCurrentMessage();
    EXPECT_EQ(f.M.Form.MessageView.PlainText(), "n25\n" + gone);
    // The chat transcript is bounded too, its first line saying so.
    const auto& lines = f.M.Form.ChatView.Lines();
    EXPECT_LE(lines.size(), TQVMessageFormModel::ChatLineLimit);
    EXPECT_EQ(lines.front().Runs.at(0).Text, TRichTextView::TrimmedLine);
    EXPECT_NE(lines.back().Runs.at(0).Text.find("n" + std::to_string(total - 1)),
              std::string::npos);
    f.M.MessageList.Clear();
    EXPECT_EQ(f.M.MessageList.Dropped(), 0u);
}

TEST(RichTextView, TrimsInStepsAndKeepsOneNotice) {
    TRichTextView view;
    // Twenty lines against a limit of 8 force more than one trim, which is what could leave a
    // second notice behind.
    view.SetLineLimit(8);
    std::vector<size_t> firsts;
    view.SetObserver([&](size_t first) { firsts.push_back(first); });
    for (int i = 0; i < 20; ++i)
        view.AppendPlainLine("l" + std::to_string(i), Colour::Black);
    EXPECT_LE(view.Lines().size(), 8u);
    EXPECT_EQ(view.Lines().front().Runs.at(0).Text, TRichTextView::TrimmedLine);
    EXPECT_EQ(view.Lines().back().Runs.at(0).Text, "l19");
    size_t notices = 0;
    // Each comparison adds 0 or 1, so the sum counts the notice lines; an earlier notice must not
    // pile up beneath a newer one.
    for (const auto& line : view.Lines())
        notices += line.Runs.at(0).Text == TRichTextView::TrimmedLine;
    EXPECT_EQ(notices, 1u);
    // Each notification names the new line where it now stands.
    EXPECT_EQ(firsts.back(), view.Lines().size() - 1);
}
