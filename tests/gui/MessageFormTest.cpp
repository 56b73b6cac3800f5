// The message window's widgets as the core drives them: captions, counter,
// buttons, the two views, coloured lines, pictures and link clicks.

#include "MessageFakes.h"
#include "TestBitmaps.h"
#include "comm/messages/TQVMessages.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQVRichTextBrowser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace msgtest;

namespace {

// M is built from Host, Main, Form and ViewMode, so it is declared last: it is constructed after
// them and destroyed before them. Host is passed twice because it fills two of the constructor's
// roles.
struct FormFixture {
    FormFixture() {
        Main.MemoEntry.Shown = false;
        // The form is constructed without a model and needs this one before it can follow
        // arrivals.
        Form.SetModel(&M.Form);
        M.Form.Builder().SetSmiles({{":-)", "smile.bmp"}});
        // The picture is made in memory, so no test depends on a file on disk. Any other name
        // yields nullopt, meaning there is no such picture.
        M.Form.Builder().SetLoader([](const std::string& f) -> std::optional<std::string> {
            if (f == "smile.bmp")
                return MakeBmp(8, 8, 24, 0x40);
            return std::nullopt;
        });
    }
    // Builds the command as it arrives from the network, "Message nick:text", so parsing is tested
    // as well. Both parts are Windows-1251 bytes.
    void Receive(const std::string& nick, const std::string& text) {
        M.Handlers.OnMessage("10.0.0.7", "Message " + nick + ":" + text);
    }

    FakeHost Host;
    FakeMainWindow Main;
    TQVMessageForm Form;
    uint8_t ViewMode = MessageViewMode;
    TQVMessages M{Host, Host, Main, Form, ViewMode};
};

// Gives the text colour of the character at a zero-based offset in a block.
QColor ColourAt(QTextDocument* doc, int block, int offset) {
    QTextCursor c(doc->findBlockByNumber(block));
    // A cursor reports the format of the character before it, hence the extra step: for offset 2
    // it stops at position 3, just after the wanted character.
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, offset + 1);
    return c.charFormat().foreground().color();
}

} // namespace

TEST(MessageFormWidget, CounterCaptionsAndButtonsFollowArrivals) {
    FormFixture f;
    EXPECT_EQ(f.Form.windowTitle(), "No messages");
    EXPECT_EQ(f.Form.MessagesCountInfo->text(), "0\\0");
    f.Receive("alice", "first");
    // The nick is "Борис" in Windows-1251. Braces and the backslash have a meaning in RTF, so the
    // body shows that they come through as plain text.
    f.Receive("\xc1\xee\xf0\xe8\xf1", "a{b}c\\d\nline two");
    EXPECT_TRUE(f.Form.isVisible());
    EXPECT_EQ(f.Form.windowTitle(), QString::fromUtf8("Message from Борис (10.0.0.7)"));
    // The counter reads current\total. A new arrival becomes the current message, so Previous is
    // available and Next is not.
    EXPECT_EQ(f.Form.MessagesCountInfo->text(), "2\\2");
    EXPECT_TRUE(f.Form.PrevMessageSB->isEnabled());
    EXPECT_FALSE(f.Form.NextMessageSB->isEnabled());
    EXPECT_TRUE(f.Form.MessageButtonDelete->isEnabled());
    EXPECT_EQ(f.Form.QVMessageRxRE->toPlainText(), "a{b}c\\d\nline two");

    QTest::mouseClick(f.Form.PrevMessageSB, Qt::LeftButton);
    EXPECT_EQ(f.Form.MessagesCountInfo->text(), "1\\2");
    EXPECT_EQ(f.Form.QVMessageRxRE->toPlainText(), "first");
    EXPECT_EQ(f.Form.windowTitle(), "Message from alice (10.0.0.7)");
    EXPECT_TRUE(f.Form.MessageTime->text().startsWith("Message receive time: 14:03:02 05/01/2004"));

    // The first click removes one of the two messages and the second the other, which brings back
    // the empty state with its buttons disabled.
    QTest::mouseClick(f.Form.MessageButtonDelete, Qt::LeftButton);
    QTest::mouseClick(f.Form.MessageButtonDelete, Qt::LeftButton);
    EXPECT_EQ(f.Form.windowTitle(), "No messages");
    EXPECT_EQ(f.Form.MessageTime->text(), "Message receive time: -");
    EXPECT_FALSE(f.Form.MessageButtonDelete->isEnabled() ||
                 f.Form.MessageButtonAnswer->isEnabled());
}

TEST(MessageFormWidget, ChatViewShowsColouredLinesAndPictures) {
    FormFixture f;
    f.Receive("alice", "hi :-) there :-)");
    f.M.Handlers.OnChatMessage("10.0.0.8", "ChatMessage main {\\b not bold}");
    f.M.Handlers.OnReceiveMessage("10.0.0.8", "ReceiveMessage bob");
    // All three lines arrived while the message view was showing; the chat view must already hold
    // them when it opens.
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    EXPECT_EQ(f.Form.windowTitle(), "QVChat");
    EXPECT_EQ(f.Form.QVChatMessB->text(), "Messages");
    EXPECT_TRUE(f.Form.QVChatP->isVisible());
    EXPECT_FALSE(f.Form.QVMessageP->isVisible());
    EXPECT_TRUE(f.Form.QVSMSEdit->isVisible());
    EXPECT_FALSE(f.Form.MessageButtonDelete->isVisible());
    // Pending layout events are handled before the splitter is measured.
    QApplication::processEvents();
    EXPECT_EQ(f.Form.Splitter1->handleWidth(), 0); // single-line entry: no handle

    QTextDocument* doc = f.Form.QVChatRxRE->document();
    ASSERT_EQ(doc->blockCount(), 3);
    // The picture stands in for the first ":-)" only.
    EXPECT_EQ(doc->findBlockByNumber(0).text(), QString("[14:03:02] <alice> hi ") +
                                                    QChar(QChar::ObjectReplacementCharacter) +
                                                    " there :-)");
    EXPECT_EQ(doc->findBlockByNumber(1).text(), "[14:03:02] <10.0.0.8> {\\b not bold}");
    // Offset 2 lies inside the time stamp. The three colours tell apart a private message, a chat
    // line and a receipt.
    EXPECT_EQ(ColourAt(doc, 0, 2), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(ColourAt(doc, 1, 2), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(ColourAt(doc, 2, 2), QColor(0x00, 0x80, 0x00));

    // The same button leads back, and its caption names the view it will open, not the one on
    // screen.
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    EXPECT_EQ(f.Form.windowTitle(), "Message from alice (10.0.0.7)");
    EXPECT_EQ(f.Form.QVChatMessB->text(), "Chat");
    EXPECT_TRUE(f.Form.QVMessageP->isVisible());
}

TEST(MessageFormWidget, LinkClicksOpenOnlyWebAndMail) {
    FormFixture f;
    std::vector<QString> opened;
    // The opener is replaced, so a click is recorded and no browser starts.
    f.Form.SetLinkOpener([&](const QString& url) { opened.push_back(url); });
    f.Form.resize(600, 300);
    f.Receive("alice", "see www.example.org now");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Form));

    TQVRichTextBrowser* view = f.Form.QVMessageRxRE;
    QTextCursor at(view->document());
    at.setPosition(6);
    const QPoint point = view->cursorRect(at).center();
    // cursorRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://www.example.org");

    for (const char* bad : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:x", "smb://h/x"}) {
        // Each address is tried by both routes, the view's signal and the form's handler. That
        // makes eight attempts, and the count must stay at the one good click.
        emit view->anchorClicked(QUrl(bad));
        f.Form.QVRxREURLClick(bad);
    }
    EXPECT_EQ(opened.size(), 1u);
}

TEST(MessageFormWidget, TypedTextMovesIntoTheChatEntry) {
    FormFixture f;
    f.Form.show();
    f.Main.PanelVisible = true;
    // The draft sits in the main window's entry. Opening the chat view moves it over and hides the
    // main panel; leaving the view carries the text back and empties the chat entry.
    f.Main.EditEntry.SetText("draft");
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    EXPECT_EQ(f.Form.QVSMSEdit->text(), "draft");
    EXPECT_FALSE(f.Main.PanelVisible);
    f.Form.QVSMSEdit->setText(QString::fromUtf8("ещё"));
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    // The core keeps text as Windows-1251: "ещё" is E5 F9 B8 there, while the widget holds
    // Unicode.
    EXPECT_EQ(f.Main.EditEntry.Text(), "\xe5\xf9\xb8");
    EXPECT_EQ(f.Form.QVSMSEdit->text(), "");
}

TEST(MessageFormWidget, LanguageChangeInTheChatViewRenamesTheChatButton) {
    FormFixture f;
    f.Form.show();
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    ASSERT_EQ(f.Form.QVChatMessB->text(), "Messages");
    TMessageTexts ru;
    ru.ButtonMessages = "\xd1\xee\xee\xe1\xf9\xe5\xed\xe8\xff";
    ru.ButtonChat = "\xd7\xe0\xf2";
    f.M.Form.SetTexts(ru);
    // In the chat view the button must take the new ButtonMessages text. Using ButtonChat here
    // would name the view that is already open.
    EXPECT_EQ(f.Form.QVChatMessB->text(), QString::fromUtf8("Сообщения"));
    EXPECT_EQ(f.Form.windowTitle(), "QVChat");
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    EXPECT_EQ(f.Form.QVChatMessB->text(), QString::fromUtf8("Чат"));
}

TEST(MessageFormWidget, SnapsToTheWorkAreaEdges) {
    FormFixture f;
    f.Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Form));
    const QRect area = f.Form.screen()->availableGeometry();
    // Seven pixels from the left edge is near enough to snap to it, while forty from the top is
    // not, so only the horizontal position changes.
    f.Form.move(area.left() + 7, area.top() + 40);
    EXPECT_EQ(f.Form.frameGeometry().left(), area.left());
    EXPECT_EQ(f.Form.frameGeometry().top(), area.top() + 40);
}

TEST(MessageFormWidget, MultiLineModeKeepsTheTypedText) {
    FormFixture f;
    f.Form.show();
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    f.Form.QVSMSEdit->setText("typed");
    f.Form.SetMultiLine(true);
    EXPECT_FALSE(f.Form.QVSMSEdit->isVisible());
    EXPECT_TRUE(f.Form.QVSMSMemo->isVisible());
    // The text typed so far goes along to the other widget, and the splitter gets a handle because
    // a multi-line entry can be resized.
    EXPECT_EQ(f.Form.QVSMSMemo->toPlainText(), "typed");
    EXPECT_GT(f.Form.Splitter1->handleWidth(), 0);
    f.Form.QVSMSMemo->setPlainText("two\nlines");
    f.Form.SetMultiLine(false);
    EXPECT_TRUE(f.Form.QVSMSEdit->isVisible());
    // The line break survives the return to the single-line entry, so switching modes loses
    // nothing.
    EXPECT_EQ(f.Form.QVSMSEdit->text(), "two\nlines");
    EXPECT_EQ(f.Form.Splitter1->handleWidth(), 0);
}

TEST(MessageFormWidget, TranscriptMenuAndScrolling) {
    FormFixture f;
    f.Form.resize(400, 240);
    f.Form.show();
    QTest::mouseClick(f.Form.QVChatMessB, Qt::LeftButton);
    for (int i = 0; i < 60; ++i)
        f.M.Handlers.OnChatMessage("10.0.0.8", "ChatMessage main line " + std::to_string(i));
    QScrollBar* bar = f.Form.QVChatRxRE->verticalScrollBar();
    // Without a scroll range the next check would pass as 0 == 0, so the sixty lines must really
    // overflow the window.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Actions are found by object name, which does not depend on the caption shown.
    auto action = [&](const char* name) { return f.Form.QVChatPM->findChild<QAction*>(name); };
    QStringList names;
    for (QAction* a : f.Form.QVChatPM->actions())
        names << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(names, QStringList({"Select All", "-", "Cut", "Copy", "Delete", "-", "Clear"}));

    QTextCursor first(f.Form.QVChatRxRE->document()->firstBlock());
    // The selection stops before the paragraph break. Copy therefore yields no newline, and Delete
    // leaves an empty first block instead of joining it to the next line.
    first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // A QTextCursor made from the document is separate from the view's own, so the selection must
    // be handed to the view before the menu actions can use it.
    f.Form.QVChatRxRE->setTextCursor(first);
    action("MIPMCopy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "[14:03:02] <10.0.0.8> line 0");
    action("MIPMDelete")->trigger();
    EXPECT_EQ(f.Form.QVChatRxRE->document()->firstBlock().text(), "");
    action("MIPMSelectAll")->trigger();
    EXPECT_TRUE(f.Form.QVChatRxRE->textCursor().hasSelection());
    action("MIPMClear")->trigger();
    // Clear must empty the model's lines as well as the widget.
    EXPECT_TRUE(f.M.Form.ChatView.Lines().empty());
    EXPECT_EQ(f.Form.QVChatRxRE->toPlainText(), "");
    // New lines still arrive after a clear.
    f.M.Handlers.OnChatMessage("10.0.0.8", "ChatMessage main again");
    EXPECT_EQ(f.Form.QVChatRxRE->toPlainText(), "[14:03:02] <10.0.0.8> again");
}
