/*
 * Sends keys to the shortcut handler and checks what they did. The fixture's Host holds the
 * modifier keys and window states that the handler sees, and records the actions it asks for in
 * Calls. Effects on text are read from the entries of the main and message windows, and effects on
 * messages from the form's counter. Steps inside a test build on each other: button states,
 * history and recorded calls carry over until a test changes or clears them.
 */
#include "MessageFixture.h"

#include <gtest/gtest.h>

using namespace msgtest;

namespace {

// Sets both modifiers on each press, so a Ctrl or Alt from an earlier press cannot leak into the
// next. The result tells whether the handler took the key.
bool Press(MessagesFixture& f, TKey key, bool ctrl = false, bool alt = false) {
    f.Host.Ctrl = ctrl;
    f.Host.Alt = alt;
    return f.M.ShortCut.QuorvaneEventsShortCut(key);
}

} // namespace

TEST(ShortCut, AboutBoxTakesOnlyEnterAndEsc) {
    MessagesFixture f;
    f.Host.AboutOpen = true;
    for (TKey key : {TKey::F1, TKey::F2, TKey::F9, TKey::Delete})
        EXPECT_FALSE(Press(f, key));
    EXPECT_TRUE(f.Host.Calls.empty());
    EXPECT_FALSE(f.Host.CallDown);
    Press(f, TKey::Escape);
    EXPECT_EQ(f.Host.Calls, std::vector<std::string>{"CloseAbout"}); // and not hidden to the tray
}

TEST(ShortCut, FunctionKeys) {
    MessagesFixture f;
    Press(f, TKey::Escape);
    // With the options shown, Esc must not hide the program: the list below has one "HideToTray"
    // for two presses of Esc.
    f.Host.OptionsShown = true;
    Press(f, TKey::Escape);
    f.Host.OptionsShown = false;
    Press(f, TKey::F1);
    // F2 works the call button as a toggle, so two presses give down and up, with a "TalkToggle"
    // for each.
    Press(f, TKey::F2);
    EXPECT_TRUE(f.Host.CallDown);
    Press(f, TKey::F2);
    EXPECT_FALSE(f.Host.CallDown);
    Press(f, TKey::F3);
    Press(f, TKey::F4);
    Press(f, TKey::F4, false, true); // Alt+F4 belongs to the window manager
    EXPECT_EQ(f.Host.Calls,
              (std::vector<std::string>{"HideToTray", "Help", "TalkToggle", "TalkToggle",
                                        "FocusUserList", "SndMute", "MicMute"}));
    // The first press leaves the bar at 200, less than a full step from the end, so the second has
    // to clip at 0 instead of going negative.
    Press(f, TKey::F7);
    EXPECT_EQ(f.Host.SndBar, 200);
    Press(f, TKey::F7);
    EXPECT_EQ(f.Host.SndBar, 0); // stays within the bar's range
    Press(f, TKey::F8, true);
    EXPECT_EQ(f.Host.MicBar, 65535);

    f.Host.SoundCard = false;
    f.Host.CallEnabled = false;
    // Clearing the record makes the check below speak for these three presses alone: with no sound
    // card and the call button disabled, they do nothing.
    f.Host.Calls.clear();
    Press(f, TKey::F3);
    Press(f, TKey::F7);
    Press(f, TKey::F2);
    EXPECT_TRUE(f.Host.Calls.empty());
    EXPECT_EQ(f.Host.SndBar, 0);
}

TEST(ShortCut, F9TogglesTheEntryAndResetsBrowsing) {
    MessagesFixture f;
    // Going up once leaves the history on "a", so AtEnd below proves that F9 moved it back.
    f.M.EntryHistory.Append("a");
    f.M.EntryHistory.Up("");
    Press(f, TKey::F9);
    EXPECT_TRUE(f.Main.SmsDown);
    EXPECT_TRUE(f.M.EntryHistory.AtEnd());
    EXPECT_EQ(f.Host.Calls, std::vector<std::string>{"AMessage"});
    // With the button disabled F9 must not toggle: SmsDown stays true from the first press, where
    // a toggle would clear it.
    f.Host.SmsEnabled = false;
    Press(f, TKey::F9);
    EXPECT_TRUE(f.Main.SmsDown);
}

TEST(ShortCut, F11ConvertsTheEntryInUse) {
    MessagesFixture f;
    f.Main.SmsDown = true;
    // Each of the six letters is replaced by one other byte, while the tab and "!" stay. The
    // length does not change, so the caret can keep its place at 3.
    f.Main.EditEntry.SetText("ghbdtn\t!");
    f.Main.EditEntry.SetSelection(3, 0);
    Press(f, TKey::F11);
    EXPECT_EQ(f.Main.EditEntry.Text(), "\xef\xf0\xe8\xe2\xe5\xf2\t!");
    EXPECT_EQ(f.Main.EditEntry.SelectionStart(), 3u);
    EXPECT_EQ(f.Main.EditEntry.SelectionLength(), 0u);

    f.Main.EditEntry.SetText("ghbdtn");
    // With a selection, just the selected part is converted: the first two letters change, "bdtn"
    // stays, and the selection remains.
    f.Main.EditEntry.SetSelection(0, 2);
    Press(f, TKey::F11);
    // The literal is split because a hex escape takes in all hex digits that follow, so "\xf0bd"
    // would be read as one number.
    EXPECT_EQ(f.Main.EditEntry.Text(), "\xef\xf0"
                                       "bdtn");
    EXPECT_EQ(f.Main.EditEntry.SelectionStart(), 0u);
    EXPECT_EQ(f.Main.EditEntry.SelectionLength(), 2u);

    // With the entry closed in the message view F11 does nothing; in the
    // chat view it works on the message window's entry.
    f.Main.SmsDown = false;
    Press(f, TKey::F11);
    EXPECT_EQ(f.Main.EditEntry.Text(), "\xef\xf0"
                                       "bdtn");
    f.M.Form.ChatMessClick();
    f.Window.EditEntry.SetText("q");
    Press(f, TKey::F11);
    EXPECT_EQ(f.Window.EditEntry.Text(), "\xe9");
}

TEST(ShortCut, ListKeys) {
    MessagesFixture f;
    f.Host.Rows = {{"a", false}, {"b", false}, {"c", false}};
    EXPECT_TRUE(Press(f, TKey::Down, true));
    EXPECT_EQ(f.Host.Row, 0);
    EXPECT_TRUE(Press(f, TKey::Up, true)); // the first row stays
    EXPECT_EQ(f.Host.Row, 0);
    // From row 0 three presses would lead to row 3, but the list ends at 2, so the last one
    // changes nothing.
    Press(f, TKey::Down, true);
    Press(f, TKey::Down, true);
    Press(f, TKey::Down, true); // the last row stays
    EXPECT_EQ(f.Host.Row, 2);
    EXPECT_EQ(f.Host.Highlight, 2);
    // During a talk the key is not taken and the row stays where it is.
    f.Host.IsTalking = true;
    EXPECT_FALSE(Press(f, TKey::Up, true));
    EXPECT_EQ(f.Host.Row, 2);

    EXPECT_TRUE(Press(f, TKey::Space, true));
    EXPECT_TRUE(f.Host.Rows[2].second);
    // With Alt held as well the key is refused; a second toggle would have cleared the flag just
    // set on row 2.
    EXPECT_FALSE(Press(f, TKey::Space, true, true));
    EXPECT_TRUE(f.Host.Rows[2].second);
}

TEST(ShortCut, CtrlTabAndCtrlA) {
    MessagesFixture f;
    EXPECT_TRUE(Press(f, TKey::Tab, true));
    // Ctrl+Tab goes to the other window: from the main one to the messages, and back when those
    // are active. With the message window hidden the key is left alone.
    f.Host.MsgWindowActive = true;
    EXPECT_TRUE(Press(f, TKey::Tab, true));
    f.Host.MsgWindowVisible = false;
    EXPECT_FALSE(Press(f, TKey::Tab, true));
    EXPECT_EQ(f.Host.Calls, (std::vector<std::string>{"MessageToTop", "MainToTop"}));

    EXPECT_FALSE(Press(f, TKey::A, true)); // no entry has the focus
    f.Window.MemoEntry.SetText("select me");
    f.Window.MemoEntry.Focused = true;
    EXPECT_TRUE(Press(f, TKey::A, true));
    EXPECT_EQ(f.Window.MemoEntry.SelectionLength(), 9u);
}

TEST(ShortCut, HistoryKeysInSingleLineAndMemo) {
    MessagesFixture f;
    f.Main.EditEntry.Focused = true;
    f.Main.EditEntry.SetText("hello");
    Press(f, TKey::Enter);
    // The first Up stores the unfinished "abc" as the newest history entry and shows it again; the
    // second reaches "hello". The stored entry is also why the memo gets "abc" further down.
    f.Main.EditEntry.SetText("abc");
    EXPECT_FALSE(Press(f, TKey::Up));
    EXPECT_EQ(f.Main.EditEntry.Text(), "abc");
    Press(f, TKey::Up);
    EXPECT_EQ(f.Main.EditEntry.Text(), "hello");
    Press(f, TKey::Up, true); // Ctrl+Up is the user list's
    EXPECT_EQ(f.Main.EditEntry.Text(), "hello");

    // In a memo the plain arrows move the caret; Alt with them browses.
    f.Host.MultiLine = true;
    f.Main.EditEntry.Shown = false;
    f.Main.MemoEntry.Shown = true;
    f.Main.EditEntry.Focused = false;
    f.Main.MemoEntry.Focused = true;
    // Browsing had stopped at "hello", so it must return to the end for the next step up to give
    // the newest entry.
    f.M.EntryHistory.ToEnd();
    Press(f, TKey::Up);
    EXPECT_EQ(f.Main.MemoEntry.Text(), "");
    Press(f, TKey::Up, false, true);
    EXPECT_EQ(f.Main.MemoEntry.Text(), "abc");

    // Without the focus in an entry the arrows are left alone.
    f.Main.MemoEntry.Focused = false;
    Press(f, TKey::Up, false, true);
    EXPECT_EQ(f.Main.MemoEntry.Text(), "abc");
}

TEST(ShortCut, MessageKeysInTheActiveMessageView) {
    MessagesFixture f;
    for (const char* text : {"one", "two", "three"})
        f.Receive("10.0.0.1", "a", text);
    Press(f, TKey::Home); // the message window is not active yet
    EXPECT_EQ(f.M.Form.Counter, "3\\3");
    f.Host.MsgWindowActive = true;
    // The counter reads position, backslash, total. Delete at 2 of 3 removes "two" and shows the
    // message that followed, so the position stays 2 while the total drops to 2. PageDown at the
    // last message stays there.
    struct Step {
        TKey key;
        std::string counter;
    } steps[] = {{TKey::Home, "1\\3"},   {TKey::PageDown, "2\\3"}, {TKey::End, "3\\3"},
                 {TKey::PageUp, "2\\3"}, {TKey::Delete, "2\\2"},   {TKey::PageDown, "2\\2"}};
    for (const Step& s : steps) {
        Press(f, s.key);
        EXPECT_EQ(f.M.Form.Counter, s.counter);
    }
    EXPECT_EQ(f.M.Form.MessageView.PlainText(), "three");
    // In the chat view Home no longer moves through the messages, so the counter keeps its value.
    f.M.Form.ChatMessClick();
    Press(f, TKey::Home);
    EXPECT_EQ(f.M.Form.Counter, "2\\2");
}
