/*
 * Runs the text entry of the chat from the key press to its effects: datagrams at the fake host,
 * coloured lines in the chat view, and the history. Enter puts text into the main entry and sends
 * the key through the shortcut handler, which broadcasts it, sends it privately or carries out a
 * slash command. Chat view, history and host log build up within one fixture, so later checks
 * count on earlier steps unless they are cleared in between. The history and the keyboard layout
 * conversion are also tested by themselves.
 */
#include "MessageFixture.h"
#include "comm/messages/LayoutTable.h"

#include <gtest/gtest.h>

using namespace msgtest;

namespace {

// Types `text` into the main window's single-line entry and presses Enter.
bool Enter(MessagesFixture& f, const std::string& text) {
    f.Main.EditEntry.SetText(text);
    // The result tells whether the key was taken, not whether something was sent: it is false for
    // a command such as /help that did its work, and true when nobody was ticked.
    return f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter);
}

std::vector<std::string> RedLines(MessagesFixture& f) {
    std::vector<std::string> out;
    for (const TRichLine& line : f.M.Form.ChatView.Lines()) {
        std::string text;
        // The red runs of a line are joined, and lines without red are skipped, so chat text does
        // not disturb the checks on command output.
        for (const TRichRun& r : line.Runs)
            if (r.Colour == Colour::Red)
                text += r.Text;
        if (!text.empty())
            out.push_back(text);
    }
    return out;
}

} // namespace

TEST(EntryHistory, BrowsingSequences) {
    struct Step {
        char key; // 'U' up, 'D' down
        // typed is what stands in the entry when the key is pressed, shown is what the key must
        // put there.
        std::string typed, shown;
    };
    // In the three-text row, Up shows c, and Up again with c untouched shows b. Then b is changed
    // to bx, and Down stores bx right after b and moves on to c, giving a, b, bx, c. The last row
    // shows the ends: Up at the oldest text stays on it, and Down past the newest empties the
    // entry without storing a second a.
    struct Case {
        std::vector<std::string> sent;
        std::vector<Step> steps;
        std::vector<std::string> after;
    } cases[] = {
        // hello sent; Up shows it; abc typed and Up keeps abc; Up again: hello.
        {{"hello"}, {{'U', "", "hello"}}, {"hello"}},
        {{"hello"}, {{'U', "abc", "abc"}, {'U', "abc", "hello"}}, {"hello", "abc"}},
        // Down stores the typed text and empties the entry; Up shows it.
        {{"hello"}, {{'D', "abc", ""}, {'U', "", "abc"}}, {"hello", "abc"}},
        // Editing a shown text and going on keeps both versions.
        {{"a", "b"}, {{'U', "", "b"}, {'U', "b2", "b"}}, {"a", "b", "b2"}},
        {{"a", "b", "c"},
         {{'U', "", "c"}, {'U', "c", "b"}, {'D', "bx", "c"}},
         {"a", "b", "bx", "c"}},
        {{"a"}, {{'U', "", "a"}, {'U', "a", "a"}, {'D', "a", ""}}, {"a"}},
    };
    for (const Case& c : cases) {
        // A fresh history for each row, since its position is carried from step to step.
        TEntryHistory h;
        for (const auto& s : c.sent)
            h.Append(s);
        for (const Step& s : c.steps)
            EXPECT_EQ(s.key == 'U' ? h.Up(s.typed) : h.Down(s.typed), s.shown);
        EXPECT_EQ(h.All(), c.after);
    }
}

TEST(SendEntryText, ChatLineAndPrivateMessage) {
    MessagesFixture f;
    // Both are set so that the check after the send can see them cleared.
    f.Main.PanelVisible = true;
    f.Main.SmsDown = true;
    EXPECT_TRUE(Enter(f, "hello all"));
    EXPECT_EQ(f.Host.Broadcast, std::vector<std::string>{"ChatMessage main hello all"});
    EXPECT_EQ(f.Chat(), "[14:03:02] <me> hello all");
    EXPECT_EQ(f.M.Form.ChatView.Lines()[0].Runs[0].Colour, Colour::Navy);
    EXPECT_EQ(f.Main.EditEntry.Text(), "");
    EXPECT_FALSE(f.Main.PanelVisible || f.Main.SmsDown);
    EXPECT_EQ(f.M.EntryHistory.All(), std::vector<std::string>{"hello all"});

    f.Host.Rows = {{"10.0.0.1", true}, {"10.0.0.2", false}, {"10.0.0.3", true}};
    f.Host.Alt = true;
    EXPECT_TRUE(Enter(f, "private"));
    EXPECT_EQ(f.Host.Sent,
              (std::vector<std::pair<std::string, std::string>>{
                  {"10.0.0.1", "Message me:private"}, {"10.0.0.3", "Message me:private"}}));
    // Colour is what sets the echo of a private message apart: teal, against navy for a broadcast.
    EXPECT_EQ(f.M.Form.ChatView.Lines()[1].Runs[0].Colour, Colour::Teal);

    // Nobody ticked: nothing is sent and the text stays.
    for (auto& row : f.Host.Rows)
        row.second = false;
    EXPECT_TRUE(Enter(f, "kept"));
    EXPECT_EQ(f.Host.Sent.size(), 2u);
    EXPECT_EQ(f.Main.EditEntry.Text(), "kept");
    // Still "hello all" and "private": a text that was not sent does not enter the history.
    EXPECT_EQ(f.M.EntryHistory.All().size(), 2u);

    // An empty entry sends nothing and leaves the key alone.
    f.Host.Alt = false;
    EXPECT_FALSE(Enter(f, ""));
    EXPECT_EQ(f.Host.Broadcast.size(), 1u);
}

TEST(SendEntryText, LongMemoSendsTwoThousandAndEchoesAll) {
    MessagesFixture f;
    f.Host.MultiLine = true;
    f.Main.EditEntry.Shown = false;
    f.Main.MemoEntry.Shown = true;
    // 500 characters over what is sent. The datagram is cut to 2000, while the local echo shows
    // the full 2500.
    const std::string text(2500, 'x');
    f.Main.MemoEntry.SetText(text);
    EXPECT_FALSE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter)); // a new line in the memo
    EXPECT_TRUE(f.Host.Broadcast.empty());
    f.Host.Ctrl = true;
    EXPECT_TRUE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter));
    ASSERT_EQ(f.Host.Broadcast.size(), 1u);
    EXPECT_EQ(f.Host.Broadcast[0], "ChatMessage main " + std::string(2000, 'x'));
    EXPECT_EQ(f.Chat(), "[14:03:02] <me> " + text);
    EXPECT_EQ(f.Main.MemoEntry.Text(), "");
}

TEST(SendEntryText, ChatViewSendsFromTheMessageWindow) {
    MessagesFixture f;
    f.Window.Visible = true;
    f.M.Form.ChatMessClick();
    f.Window.EditEntry.SetText("from chat");
    // Focus is taken away first, so finding it there after the send proves that the send gave it
    // back.
    f.Window.EditEntry.Focused = false;
    EXPECT_TRUE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter));
    EXPECT_EQ(f.Host.Broadcast, std::vector<std::string>{"ChatMessage main from chat"});
    EXPECT_EQ(f.Window.EditEntry.Text(), "");
    EXPECT_TRUE(f.Window.EditEntry.Focused);
}

TEST(SendEntryText, TextMovedIntoTheClosedMainEntryIsSentByTheNextEnter) {
    MessagesFixture f;
    f.Window.Visible = true;
    f.M.Form.ChatMessClick();
    f.Window.EditEntry.SetText("pending");
    // The second click switches back to the main window and takes the unsent text along, although
    // the panel there is closed.
    f.M.Form.ChatMessClick();
    EXPECT_FALSE(f.Main.PanelVisible);
    EXPECT_TRUE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter));
    EXPECT_EQ(f.Host.Broadcast, std::vector<std::string>{"ChatMessage main pending"});
}

TEST(ChatCommands, HelpUnknownClearAndHistory) {
    MessagesFixture f;
    EXPECT_FALSE(Enter(f, "/help"));
    const auto help = RedLines(f);
    ASSERT_EQ(help.size(), 9u);
    EXPECT_EQ(help[0], "Available commands:");
    EXPECT_EQ(help[8], "/msg \"user\" message - send text message.");
    for (const char* same : {"/?", "/cmdlist"}) {
        Enter(f, same);
        // The view is not cleared between the commands, so the nine lines pile up: 18 after /? and
        // 27 after /cmdlist.
        EXPECT_EQ(RedLines(f).size(), help.size() * (same[1] == '?' ? 2 : 3));
    }

    f.M.Form.ChatView.Clear();
    // Commands are matched by case, so /HELP is unknown. It still goes into the history and is not
    // broadcast as chat.
    EXPECT_FALSE(Enter(f, "/HELP"));
    EXPECT_EQ(RedLines(f),
              (std::vector<std::string>{"Unknown command: /HELP.",
                                        " /? - this help (list of available commands)"}));
    EXPECT_EQ(f.M.EntryHistory.All().back(), "/HELP");
    EXPECT_TRUE(f.Host.Broadcast.empty());

    // A received message gives /clear something to remove from the list, the view and the counter.
    f.Receive("10.0.0.1", "a", "m");
    Enter(f, "/clear");
    EXPECT_TRUE(f.M.MessageList.Empty());
    EXPECT_EQ(f.Chat(), "");
    EXPECT_EQ(f.M.Form.Counter, "0\\0");
    // /clear empties the history as well, and is itself stored only afterwards, which leaves it as
    // the sole entry.
    EXPECT_EQ(f.M.EntryHistory.All(), std::vector<std::string>{"/clear"});

    Enter(f, "/clear_history");
    EXPECT_EQ(f.M.EntryHistory.All(), std::vector<std::string>{"/clear_history"});
    Enter(f, "/clear_hystory"); // the spelling the help text has always shown
    EXPECT_EQ(f.M.EntryHistory.All(), std::vector<std::string>{"/clear_hystory"});
    Enter(f, "/who");
    Enter(f, "/refresh");
    Enter(f, "/nick x");
    // The three commands together cause two refreshes, and none of them writes to the chat view.
    EXPECT_EQ(f.Host.Calls, (std::vector<std::string>{"Refresh", "Refresh"}));
    EXPECT_EQ(f.Chat(), "");
}

TEST(ChatCommands, MsgByQuotedOrBareUserByNickOrAddress) {
    MessagesFixture f;
    // Pairs of address and nick. "Bob Smith" and "bob" are both present so that a loose match on
    // the name would reach the wrong user.
    f.Host.Users = {{"192.168.1.20", "carol"}, {"10.0.0.2", "Bob Smith"}, {"10.0.0.3", "bob"}};
    struct Case {
        std::string line;
        // A quoted name ends at its closing quote, so the space after it stays in the message:
        // "Message me: hi". A bare name ends at the first space, which is consumed, and extra
        // spaces before the name are skipped.
        bool handled;
        std::string to, datagram;
    } cases[] = {
        {"/msg \"Bob Smith\" hi", true, "10.0.0.2", "Message me: hi"},
        {"/msg    bob hi", true, "10.0.0.3", "Message me:hi"},
        {"/msg 192.168.1.20 hi", true, "192.168.1.20", "Message me:hi"},
        {"/msg nobody hi", false, "", ""},
    };
    for (const Case& c : cases) {
        f.Host.Sent.clear();
        EXPECT_EQ(Enter(f, c.line), c.handled) << c.line;
        if (c.to.empty())
            EXPECT_TRUE(f.Host.Sent.empty()) << c.line;
        else
            EXPECT_EQ(f.Host.Sent,
                      (std::vector<std::pair<std::string, std::string>>{{c.to, c.datagram}}));
    }
    EXPECT_EQ(f.Chat(), "[14:03:02] <me>  hi\n[14:03:02] <me> hi\n[14:03:02] <me> hi");
    // An unknown user is not a syntax error: nothing is sent and no red line appears.
    EXPECT_TRUE(RedLines(f).empty());

    // In turn: no message, an unclosed quote, no arguments, an empty name, and a quoted name with
    // no message.
    for (const char* bad :
         {"/msg bob", "/msg \"Bob Smith hi", "/msg", "/msg \"\" hi", "/msg \"bob\""}) {
        f.M.Form.ChatView.Clear();
        f.Host.Sent.clear();
        EXPECT_FALSE(Enter(f, bad)) << bad;
        EXPECT_TRUE(f.Host.Sent.empty()) << bad;
        EXPECT_EQ(RedLines(f),
                  (std::vector<std::string>{"Command syntax error:  /MSG.",
                                            "/msg \"user\" message - send text message."}))
            << bad;
    }
}

TEST(Layout, ConvertsBothWaysAndKeepsWhatHasNoCounterpart) {
    // Keys that spell a Russian word when typed in the Latin layout; the result is in the one-byte
    // Windows-1251 encoding.
    std::string text = "ghbdtn";
    ConvertLayout(text);
    EXPECT_EQ(text, "\xef\xf0\xe8\xe2\xe5\xf2"); // the Russian greeting
    ConvertLayout(text);
    EXPECT_EQ(text, "ghbdtn");
    // Signs need not come back: @ becomes a double quote, but a double quote becomes the letter
    // 0xDD. Tabs, line breaks, digits and bytes with no counterpart pass unchanged.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"@", "\""},
        {"\"", "\xdd"},
        {"a\tb\n1", "\xf4\t\xe8\n1"},
        {"\xa8\xb8\xb9", "~`#"},
        {std::string("\x01\x80\xff", 3), std::string("\x01\x80z", 3)},
    };
    for (const Case& c : cases) {
        // The conversion works in place, so a copy keeps the input for the failure message.
        std::string s = c.in;
        ConvertLayout(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    // Every letter is its own inverse.
    for (int c = 0; c < 256; ++c) {
        // Letters are the Latin ones and the bytes from 0xC0 up. For example 0xFF gives z, and z
        // must give 0xFF again, or converting a word twice would not restore it.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0;
        if (letter) {
            EXPECT_EQ(LayoutTable[LayoutTable[c]], c) << c;
        }
    }
}
