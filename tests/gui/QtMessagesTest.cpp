// Messages and chat in the real window front end: the main window, the
// message window and the key handling on a manager that talks to a socket
// on loopback.

#include "QVGuiFakes.h"
#include "comm/manager/TQVMan.h"
#include "net/ManagerState.h"
#include "net/TUDPServer.h"
#include "settings/TQVSettingsRepository.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQVRichTextBrowser.h"
#include "ui/TQtMessages.h"
#include "ui/TQuorvaneMainForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two loopback sockets stand in for the network. Control is the one the manager sends through, and
// Peer plays the other machine. What the program sends is read from Peer with Received, while
// arrivals are handed straight to the manager's handlers without a datagram. The windows are real
// and get real key and mouse events.
struct GuiMessages : ::testing::Test {
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        Config = fs::path(::testing::TempDir()) / ("qvmsg_glue_" + std::to_string(getpid()));
        fs::create_directories(Config);
        // Set before the manager and the windows are created, so that whatever looks the folder up
        // finds the temporary one.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Config.string()));
        Man = std::make_unique<TQVMan>();
        Man->Net().Nick = "me";
        Man->Settings().AppDir = qEnvironmentVariable("QV_TEST_APPDIR").toStdString();
        // Peer was bound to port 0, which lets the system pick a free one. The port it really got
        // is passed on here, or nothing sent would arrive.
        Control.Service = std::to_string(Peer.LocalPort());
        Control.Targets.push_back("127.0.0.1");
        Man->Control = &Control;
        Main = std::make_unique<TQuorvaneMainForm>(*Man);
        Main->Attach();
        Window = std::make_unique<TQVMessageForm>();
        Glue = std::make_unique<TQtMessages>(*Man, Repo, *Main, *Window);
        Glue->InstallKeyHandling();
        Main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        // Olga gets the address Peer listens on, so that what is sent to her by nick can be read
        // with Received.
        AnnouncePeer(*Man, "127.0.0.1", "Olga", ManagerState::Idle);
    }
    // Takes things down in the reverse order of SetUp, because the glue was given the manager and
    // both windows, and the main window the manager.
    void TearDown() override {
        Glue.reset();
        Window.reset();
        Main.reset();
        Man.reset();
        fs::remove_all(Config);
    }
    // Waits up to ten seconds for one datagram and takes it off the queue. Datagrams nobody reads
    // stay there and would be returned by the next call. A timeout or a failed read gives a marker
    // text, so the comparison in the test fails with something readable.
    std::string Received() {
        pollfd p{Peer.OpenResult(), POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return "<nothing>";
        char buf[2100] = {};
        int n = Peer.Receive(nullptr, buf, sizeof buf);
        return n > 0 ? std::string(buf, size_t(n)) : "<error>";
    }
    // The key goes to the native window and from there to whatever has the focus, as a real key
    // press does. The widget passed in only tells which window is meant, so tests wait for the
    // focus before they call this.
    void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(w->window()->windowHandle(), key, mods);
    }
    QString LastChatLine() const { return Window->QVChatRxRE->document()->lastBlock().text(); }

    fs::path Config;
    TQVSettingsRepository Repo;
    TUDPServer Peer{"127.0.0.1", "0"};
    TUDPServer Control{"127.0.0.1", "0"};
    std::unique_ptr<TQVMan> Man;
    std::unique_ptr<TQuorvaneMainForm> Main;
    std::unique_ptr<TQVMessageForm> Window;
    std::unique_ptr<TQtMessages> Glue;
};

} // namespace

TEST_F(GuiMessages, F9OpensTheEntryAndEnterSendsAChatLine) {
    Main->activateWindow();
    Key(Main.get(), Qt::Key_F9);
    EXPECT_TRUE(Main->QVSMSEditP->isVisible());
    EXPECT_TRUE(Main->AMessage->isChecked());
    EXPECT_FALSE(Main->statusBar()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->QVSMSEdit->hasFocus(); }, 10000));

    // The letters of the Russian word typed on a Latin layout: g, h, b, d, t, n lie on the keys of
    // п, р, и, в, е, т. F11 turns the text into what those keys give in Russian.
    QTest::keyClicks(Main->QVSMSEdit, "ghbdtn");
    Key(Main->QVSMSEdit, Qt::Key_F11);
    EXPECT_EQ(Main->QVSMSEdit->text(), QString::fromUtf8("привет"));
    Key(Main->QVSMSEdit, Qt::Key_Return);
    // On the wire the word is Windows-1251, one byte a letter: п is EF, р is F0. In UTF-8 it would
    // take twelve bytes.
    EXPECT_EQ(Received(), "ChatMessage main \xef\xf0\xe8\xe2\xe5\xf2");
    EXPECT_FALSE(Main->QVSMSEditP->isVisible());
    EXPECT_FALSE(Main->AMessage->isChecked());
    EXPECT_TRUE(Main->statusBar()->isVisible());
    EXPECT_TRUE(LastChatLine().endsWith(QString::fromUtf8("<me> привет")));
}

TEST_F(GuiMessages, ArrivalShowsTheWindowAndAnswerGoesBackByNick) {
    CommandBlock block;
    block.SetReceived("127.0.0.1", "Message Olga:see www.example.org :)");
    Man->RunHandler(TCommandWord::Message, block);
    // The arrival is confirmed to the sender. It has to be read here, or the Received call after
    // the answer would return this datagram.
    EXPECT_EQ(Received(), "ReceiveMessage me");
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Window->windowTitle(), "Message from Olga (127.0.0.1)");
    EXPECT_EQ(Window->MessagesCountInfo->text(), "1\\1");
    // The shipped emoticon table turns ":)" into a picture.
    EXPECT_EQ(Window->QVMessageRxRE->toPlainText(),
              QString("see www.example.org ") + QChar(QChar::ObjectReplacementCharacter));

    // Answer from the message window in front: the main window comes
    // forward with its entry focused, so what is typed next goes there.
    Window->activateWindow();
    // The window system activates windows in its own time, so the test waits before it clicks, and
    // again for the main window below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QTest::mouseClick(Window->MessageButtonAnswer, Qt::LeftButton);
    EXPECT_TRUE(Main->QVSMSEditP->isVisible());
    EXPECT_EQ(Main->QVSMSEdit->text(), "/msg \"Olga\" ");
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->QVSMSEdit->hasFocus(); }, 10000));
    // Typed into whatever has the focus, not into the entry by name, so the test fails if Answer
    // left the focus elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), "thanks");
    Key(QApplication::focusWidget(), Qt::Key_Return);
    // The entry holds /msg "Olga" thanks, and all that follows the closing quote is sent, its
    // space included. That is why a space follows the colon here and two follow the nick in the
    // chat line below.
    EXPECT_EQ(Received(), "Message me: thanks");
    EXPECT_TRUE(LastChatLine().endsWith("<me>  thanks"));
}

TEST_F(GuiMessages, ChatCommandsFromTheMessageWindow) {
    Window->BringUp();
    QTest::mouseClick(Window->QVChatMessB, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->QVSMSEdit->hasFocus(); }, 10000));
    QTest::keyClicks(Window->QVSMSEdit, "/help");
    Key(Window->QVSMSEdit, Qt::Key_Return);
    // Counts the whole chat document, not just the answer to the command, so any line written
    // there earlier would change the number.
    EXPECT_EQ(Window->QVChatRxRE->document()->blockCount(), 9);
    EXPECT_EQ(LastChatLine(), "/msg \"user\" message - send text message.");
    EXPECT_EQ(Window->QVSMSEdit->text(), "");
}

TEST_F(GuiMessages, EnterInTheMessageViewClosesTheWindow) {
    CommandBlock block;
    block.SetReceived("127.0.0.1", "Message Olga:hi");
    Man->RunHandler(TCommandWord::Message, block);
    ASSERT_TRUE(Window->isVisible());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->MessageButtonOK->hasFocus(); }, 10000));
    Key(Window->MessageButtonOK, Qt::Key_Return);
    EXPECT_FALSE(Window->isVisible());
    // Takes the confirmation off the queue first, so that the check below sees only what came
    // after it.
    EXPECT_EQ(Received(), "ReceiveMessage me"); // and nothing was sent for the Enter
    pollfd p{Peer.OpenResult(), POLLIN, 0};
    // With a timeout of 0 poll does not wait, and the result 0 means that no datagram is queued.
    EXPECT_EQ(poll(&p, 1, 0), 0);
}

TEST_F(GuiMessages, CtrlDownMovesTheSelectionBarWithTheAddressee) {
    AnnouncePeer(*Man, "127.0.0.2", "Pavel", ManagerState::Idle);
    QListWidget* list = Main->MyListView;
    ASSERT_EQ(list->count(), 2);
    const QRect first = list->visualItemRect(list->item(0));
    // visualItemRect gives viewport coordinates, so the click must go to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center() + QPoint(20, 0));
    // The starting point for the moves below: from row 0, Ctrl+Down must give row 1.
    ASSERT_EQ(Man->UserList().CurrentRow(), 0);
    // Typing in the entry, the user moves to the next row without the mouse.
    Main->activateWindow();
    Key(Main.get(), Qt::Key_F9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->QVSMSEdit->hasFocus(); }, 10000));
    Key(Main->QVSMSEdit, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Man->UserList().CurrentRow(), 1);
    EXPECT_EQ(Man->UserList().Row(1).Icon, 12);
    // The manager's list and the widget each keep a selection, and the key has to move both.
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
    // The bar stays visible while the focus is in the entry.
    EXPECT_TRUE(Man->UserList().Row(1).DropTarget);
    // The mark must leave the old row as well, or two bars would show.
    EXPECT_FALSE(Man->UserList().Row(0).DropTarget);
    Key(Main->QVSMSEdit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
    EXPECT_TRUE(Man->UserList().Row(0).DropTarget);
    EXPECT_FALSE(Man->UserList().Row(1).DropTarget);
    // Checked after both moves, since the user has to be able to go on typing.
    EXPECT_TRUE(Main->QVSMSEdit->hasFocus());
}
