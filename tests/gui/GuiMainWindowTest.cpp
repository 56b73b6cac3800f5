#include "QVGuiFakes.h"
#include "net/ManagerState.h"
#include "platform/TMessageBox.h"
#include "settings/QVLanguageKeys.h"
#include "ui/QVText.h"
#include "ui/TLevelMeterWidget.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVConferencePasswordForm.h"
#include "ui/TQuorvaneMainForm.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Icons have no comparison of their own, so two are taken as equal when their 16-pixel renderings
// match byte for byte. The result owns a copy of the pixels.
QByteArray Pixels(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
}

// The form keeps a reference to the manager, so the manager is made first and destroyed last.
struct GuiMainWindow : ::testing::Test {
    fs::path Config;
    std::unique_ptr<TQVMan> Man;
    std::unique_ptr<TQuorvaneMainForm> Form;

    void SetUp() override {
        // The autostart entry goes below XDG_CONFIG_HOME; keep it private.
        Config = fs::path(::testing::TempDir()) /
                 ("gui_main_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Config);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Config.string()));
        Man = std::make_unique<TQVMan>();
        Man->Net().Nick = "DESK-7";
        Man->Net().ComputerName = "DESK-7";
        Form = std::make_unique<TQuorvaneMainForm>(*Man);
        Form->Attach();
        Form->show();
        // Mouse events and row positions need a window that is really on screen, so the set-up
        // stops here if it does not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Announced out of alphabetical order and with three different states, so that sorting and
        // pictures can both be told apart. The rows become 0 Anna, 1 boris, 2 Olga.
        AnnouncePeer(*Man, "10.0.0.2", "Olga", ManagerState::Idle);
        AnnouncePeer(*Man, "10.0.0.3", "boris", ManagerState::Absent, 1);
        AnnouncePeer(*Man, "10.0.0.4", "Anna", ManagerState::Speaker);
    }
    void TearDown() override {
        Form.reset();
        Man.reset();
        fs::remove_all(Config);
    }
    QListWidgetItem* Row(int row) const { return Form->MyListView->item(row); }
    // Clicks 20 pixels right of the row's centre, well away from the check box at its left, so the
    // click selects the row without ticking it.
    void ClickRow(int row) {
        const QRect place = Form->MyListView->visualItemRect(Row(row));
        QTest::mouseClick(Form->MyListView->viewport(), Qt::LeftButton, {},
                          place.center() + QPoint(20, 0));
    }
};
} // namespace

TEST_F(GuiMainWindow, ThreePeersShowSortedWithTheirPictures) {
    ASSERT_EQ(Form->MyListView->count(), 3);
    EXPECT_EQ(Row(0)->text(), "Anna");
    EXPECT_EQ(Row(1)->text(), "boris"); // case does not decide the order
    EXPECT_EQ(Row(2)->text(), "Olga");
    // The picture follows the peer's state: 1 for the speaker, 2 for the absent one, 0 for the
    // idle one.
    EXPECT_EQ(Pixels(Row(0)->icon()), Pixels(TQVArtwork::ListImage(1)));
    EXPECT_EQ(Pixels(Row(1)->icon()), Pixels(TQVArtwork::ListImage(2)));
    EXPECT_EQ(Pixels(Row(2)->icon()), Pixels(TQVArtwork::ListImage(0)));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(Row(row)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Form->windowTitle(), "Quorvane Free");
    EXPECT_GE(Form->minimumWidth(), 284);
}

TEST_F(GuiMainWindow, ControlPanelSizesAsDesigned) {
    for (QToolButton* button : {Form->SBCall, Form->SBConference, Form->SBRadio, Form->SBSMS})
        EXPECT_EQ(button->size(), QSize(22, 22)) << button->objectName().toStdString();
    for (QLabel* picture : {Form->Snd, Form->Mic})
        EXPECT_EQ(picture->size(), QSize(25, 25)) << picture->objectName().toStdString();
    // The four buttons stand in one row at the top of the panel.
    EXPECT_EQ(Form->SBCall->y(), Form->SBSMS->y());
    EXPECT_LT(Form->SBCall->x(), Form->SBConference->x());
}

TEST_F(GuiMainWindow, MenusHoldTheirItemsInOrder) {
    // An empty name stands for a separator. Items of features of our own
    // (named otherwise) are not part of the comparison.
    const auto items = [](QMenu* menu) {
        QStringList names;
        for (QAction* action : menu->actions())
            if (action->isSeparator() || action->objectName().startsWith("Memu"))
                names << (action->isSeparator() ? QString() : action->objectName());
        return names;
    };
    const QList<QAction*> bar = Form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(items(bar[0]->menu()),
              QStringList({"MemuCommandsRefreshUserList", "MemuCommandsExit"}));
    EXPECT_EQ(items(bar[1]->menu()),
              QStringList({"MemuServiceMixer", "MemuServiceDisableSoundMessages",
                           "MemuServiceAlwaysOnTop", "MemuServiceRunOnStartUp",
                           "MemuServiceImIsAbsent", "MemuServiceSettings"}));
    EXPECT_EQ(items(bar[2]->menu()), QStringList({"MemuViewMessages", "MemuViewMultiLineMessage"}));
    EXPECT_EQ(items(bar[3]->menu()), QStringList({"MemuHelpHelp", "", "MemuHelpAbout"}));
    EXPECT_EQ(items(Form->SysTrayPopupMenu),
              QStringList({"MemuServiceSettings", "", "MemuServiceImIsAbsent", "", "MemuHelpHelp",
                           "MemuHelpAbout", "", "MemuCommandsExit"}));
}

// A selected row swaps its picture for a highlighted one twelve places further on: boris goes from
// 2 to 14, Olga from 0 to 12. Selecting another row must put the former picture back.
TEST_F(GuiMainWindow, SelectingHighlightsUnlessTalking) {
    ClickRow(1);
    EXPECT_EQ(Man->UserList().Row(1).Icon, 14);
    EXPECT_TRUE(Man->UserList().IsCurrent("10.0.0.3"));
    EXPECT_EQ(Pixels(Row(1)->icon()), Pixels(TQVArtwork::ListImage(14)));

    ClickRow(2);
    EXPECT_EQ(Man->UserList().Row(1).Icon, 2);
    EXPECT_EQ(Man->UserList().Row(2).Icon, 12);
    EXPECT_EQ(Man->UserList().CurrentRow(), 2);

    // During a talk the addressee is frozen: the click on Anna leaves row 2 current and her
    // picture at 1.
    Man->SetState(ManagerState::Talking);
    ClickRow(0);
    EXPECT_EQ(Man->UserList().CurrentRow(), 2);
    EXPECT_EQ(Man->UserList().Row(0).Icon, 1);
    EXPECT_FALSE(Man->UserList().IsCurrent("10.0.0.4"));
}

TEST_F(GuiMainWindow, CtrlClickSelectsSeveralRows) {
    ClickRow(0);
    const QRect place = Form->MyListView->visualItemRect(Row(2));
    QTest::mouseClick(Form->MyListView->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      place.center() + QPoint(20, 0));
    EXPECT_TRUE(Row(0)->isSelected());
    EXPECT_TRUE(Row(2)->isSelected());
    EXPECT_EQ(Form->MyListView->selectedItems().size(), 2);
    // The row clicked last is the addressee.
    EXPECT_EQ(Man->UserList().CurrentRow(), 2);
}

TEST_F(GuiMainWindow, CheckBoxReachesThePeerInTheSameClick) {
    // Changes the item directly, as a tick would, and then asks the manager's list both by address
    // and by row.
    Row(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Man->UserList().IsChecked("10.0.0.2"));
    EXPECT_TRUE(Man->UserList().Row(2).Checked);
}

TEST_F(GuiMainWindow, HintNamesTheComputerAndPlatform) {
    Form->MyListView->setFocus();
    const QPoint at = Form->MyListView->visualItemRect(Row(1)).center();
    // The event carries the position twice, in viewport and in screen coordinates. sendEvent
    // returns after handling, so the hint can be read at once without waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, Form->MyListView->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Form->MyListView->viewport(), &help);
    const QString hint = QToolTip::text();
    EXPECT_TRUE(hint.startsWith("Computer Name: PC-boris\n")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("IP: 10.0.0.3\n"));
    EXPECT_TRUE(hint.contains("OS Ver: 6.1 (9x)"));
}

TEST_F(GuiMainWindow, AbsenceOnlyWhileIdle) {
    Man->SetState(ManagerState::Talking);
    // Triggering a checkable action flips its tick first, so a refusal has to take the tick back
    // as well as leave the state alone.
    Form->AImIsAbsent->trigger();
    EXPECT_FALSE(Form->AImIsAbsent->isChecked());
    EXPECT_EQ(Man->State(), ManagerState::Talking);

    Man->SetState(ManagerState::Idle);
    Form->AImIsAbsent->trigger();
    EXPECT_TRUE(Form->AImIsAbsent->isChecked());
    EXPECT_EQ(Man->State(), ManagerState::Absent);
    // The tray follows the state: picture 2 while absent, 8 when idle again.
    EXPECT_EQ(Form->TrayPicture(), 2);
    Form->AImIsAbsent->trigger();
    EXPECT_EQ(Man->State(), ManagerState::Idle);
    EXPECT_EQ(Form->TrayPicture(), 8);
}

TEST_F(GuiMainWindow, AboutBoxOpensInTheMiddleOfTheScreen) {
    Form->move(0, 0);
    QRect about;
    // Queued before ShowAbout, because the box has to be measured and closed while that call is
    // still running. Its frame is copied before close.
    QTimer::singleShot(0, [&] {
        if (TQVAboutBox* box = Form->AboutBoxWindow()) {
            about = box->frameGeometry();
            box->close();
        }
    });
    Form->ShowAbout();
    const QRect area = Form->screen()->availableGeometry();
    EXPECT_EQ(about.size(), QSize(374, 114));
    // Integer halving of odd sizes can move either centre by a pixel, so a small distance is
    // allowed.
    EXPECT_LE((about.center() - area.center()).manhattanLength(), 2)
        << about.center().x() << "," << about.center().y();
}

// Qt hides a window whose flags are changed, so the form must show itself again and keep its tray
// picture and tip across both switches.
TEST_F(GuiMainWindow, AlwaysOnTopKeepsTheTrayPictureAndTip) {
    Form->SetTrayIcon(TrayAction::Add, 8, std::string("Quorvane Free [DESK-7]"));
    Form->MIAlwaysOnTop->trigger();
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
    Form->MIAlwaysOnTop->trigger();
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Form->TrayPicture(), 8);
    EXPECT_EQ(Form->TrayTip(), "Quorvane Free [DESK-7]");
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(GuiMainWindow, RunOnStartupWritesAndRemovesTheAutostartEntry) {
    Form->ARunOnStartUp->trigger();
    ASSERT_TRUE(Form->ARunOnStartUp->isChecked());
    const fs::path entry = Config / "autostart" / "Quorvane.desktop";
    // If the entry was not written, the stream fails and the text stays empty, so the search below
    // reports it.
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    // The line end in the pattern shows that the switch is the last thing on its line.
    EXPECT_NE(text.str().find(" /minimize\n"), std::string::npos);
    Form->ARunOnStartUp->trigger();
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(GuiMainWindow, MultiLineEntryGrowsTheWindowAndKeepsTheText) {
    // Starts below 200 pixels, so that the later check proves the window grew by itself.
    Form->resize(Form->width(), 180);
    QApplication::processEvents();
    Form->MIMultiLineMessage->trigger();
    EXPECT_GE(Form->height(), 200);
    // Asks for visibility relative to the panel, which gives the memo's own state even when
    // something further out is hidden.
    EXPECT_TRUE(Form->QVSMSMemo->isVisibleTo(Form->QVSMSEditP));
    Form->QVSMSMemo->setPlainText("first line");
    // Switching back carries the memo's text into the single-line entry and does not shrink the
    // window.
    Form->MIMultiLineMessage->trigger();
    EXPECT_GE(Form->height(), 200);
    EXPECT_EQ(Form->QVSMSEdit->text(), "first line");
    EXPECT_FALSE(Form->QVSMSMemo->isVisibleTo(Form->QVSMSEditP));
}

TEST_F(GuiMainWindow, StatusMetersTextsAndClosing) {
    Man->StatusBar().ChangeStatusBarText(false, "Talk with Olga");
    EXPECT_EQ(Form->MyStatusBar->text(), "Talk with Olga");

    const TMeterPicture meter = LevelMeter::DrawWithThreshold(255, 3);
    Form->DrawLevelMeters(meter, LevelMeter::Draw(127));
    EXPECT_EQ(Form->QVInVoiceI->Picture().Lines.size(), meter.Lines.size());
    // The height of the click inside the frame sets the voice threshold: 35 pixels down gives 11.
    QTest::mouseClick(Form->QVInVoiceI, Qt::LeftButton, {},
                      QPoint(3, TLevelMeterWidget::Frame + 35));
    EXPECT_EQ(Man->VoiceBaffle(), 11);

    EXPECT_TRUE(Form->ApplyText("MemuCommands", "&Команды"));
    EXPECT_EQ(Form->menuBar()->actions().first()->text(), "&Команды");
    EXPECT_TRUE(Form->ApplyText("StatusBarMessage_Busy", "Занят"));
    // The kept text comes back in Windows-1251, here five bytes for five letters. A key that was
    // not applied still gives its English default.
    EXPECT_EQ(Form->KeptText("StatusBarMessage_Busy"), "\xC7\xE0\xED\xFF\xF2");
    EXPECT_EQ(Form->KeptText("StatusBarMessage_ReceiveMessage"), "receive message");

    // Closing only puts the window away; without a tray it is minimised.
    Form->close();
    EXPECT_TRUE(Form->HasTray() ? Form->isHidden() : Form->isMinimized());
}

// Pushes a whole state in at once. The default state that follows must undo the earlier one, so
// nothing may be left over from a previous call.
TEST_F(GuiMainWindow, VoiceControlsMirrorTheCore) {
    TVoiceActionState state;
    state.TalkChecked = true;
    state.RadioEnabled = false;
    state.OptionsEnabled = false;
    // The glyph is an index into the list pictures, as the comparison below shows.
    state.RadioGlyph = 11;
    Form->ShowVoiceControls(state);
    EXPECT_TRUE(Form->SBCall->isChecked());
    EXPECT_FALSE(Form->SBRadio->isEnabled());
    EXPECT_FALSE(Form->AOptions->isEnabled());
    EXPECT_EQ(Pixels(Form->SBRadio->icon()), Pixels(TQVArtwork::ListImage(11)));
    Form->ShowVoiceControls(TVoiceActionState{});
    EXPECT_FALSE(Form->SBCall->isChecked());
    EXPECT_TRUE(Form->SBRadio->isEnabled());
}

TEST_F(GuiMainWindow, ConferenceRightButtonAsksForAPasswordFirst) {
    std::vector<std::string> toggles;
    Form->OnConferenceRightButton = [&](const std::string& p) { toggles.push_back(p); };
    // Replaces the password dialog, which would otherwise wait for input.
    Form->AskConferencePassword = [] { return std::string("s3cret"); };
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(2, 2),
                            Form->SBConference->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Form->SBConference, &right);
    EXPECT_TRUE(Form->SBConference->isChecked());
    // The second right click switches the conference off. The stub would still answer "s3cret", so
    // the empty string shows that no password is passed on the way out.
    QApplication::sendEvent(Form->SBConference, &right);
    EXPECT_FALSE(Form->SBConference->isChecked());
    EXPECT_EQ(toggles, (std::vector<std::string>{"s3cret", ""}));
}

TEST(GuiConferencePassword, EnterKeepsAndEscClearsTheText) {
    TQVConferencePasswordForm box;
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.QVConferencePasswordME->echoMode(), QLineEdit::Password);
    box.show();
    box.QVConferencePasswordME->setText("abc");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.Password(), "abc");
    // Shown again with "abc" still in it, so that Esc has something to clear.
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.Password(), "");
    EXPECT_FALSE(box.isVisible());

    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    box.CentreOn(window);
    // Dividing by ten compares the centres roughly. The window spans x from 100 to 399, so its
    // centre is 249 and the box's centre must lie between 240 and 249.
    EXPECT_EQ(box.geometry().center().x() / 10, window.frameGeometry().center().x() / 10);
}

TEST(GuiConferencePassword, TheBoxSaysThePasswordDoesNotProtectTheTalk) {
    TQVConferencePasswordForm box;
    // Taken before the note is set, as the measure for how much the box grows.
    const int bare = box.height();
    // Stays empty if the key is not in the table; the search then finds nothing and the assertion
    // ends the test.
    std::string note;
    for (const QVLanguageKey& key : LanguageKeys(QVLanguageSection::QuorvaneMainForm))
        if (std::string(key.Key) == "ConferencePasswordNote")
            note = key.Default;
    ASSERT_NE(note.find("does not protect the talk"), std::string::npos);
    box.SetNote(QString::fromStdString(note));
    box.show();
    EXPECT_TRUE(box.QVConferencePasswordNoteL->isVisible());
    EXPECT_GT(box.height(), bare);
    // The whole note fits in the box.
    EXPECT_GE(
        box.QVConferencePasswordNoteL->height(),
        box.QVConferencePasswordNoteL->heightForWidth(box.QVConferencePasswordNoteL->width()));
}

// Guards the key table against the form: a key added to the table without a place in ApplyText
// fails here and is named in the output.
TEST_F(GuiMainWindow, EveryMainWindowTextKeyHasATarget) {
    for (const QVLanguageKey& key : LanguageKeys(QVLanguageSection::QuorvaneMainForm))
        EXPECT_TRUE(Form->ApplyText(key.Key, "x")) << key.Key;
}

TEST_F(GuiMainWindow, MessageMenuItemStartsAPrivateMessage) {
    ClickRow(0);
    Form->QVSMSEditP->show();
    Form->QVSendMessageMI->trigger();
    EXPECT_TRUE(Form->SBSMS->isChecked());
    // The name is quoted and followed by a blank, and the cursor stands at the end, so the user
    // can type the message straight away.
    EXPECT_EQ(Form->QVSMSEdit->text(), "/msg \"Anna\" ");
    EXPECT_EQ(Form->QVSMSEdit->cursorPosition(), Form->QVSMSEdit->text().size());

    std::string chatEntry;
    Form->FillChatEntry = [&](const std::string& text) { chatEntry = text; };
    // In this view mode the prepared text goes to the chat view's entry through the callback.
    Man->ViewMode() = 2;
    Form->QVSendMessageMI->trigger();
    EXPECT_EQ(chatEntry, "/msg \"Anna\" ");
}

TEST_F(GuiMainWindow, MixerWithoutAMixerProgramSaysSo) {
    // Collects the texts instead of opening a box that somebody would have to close.
    struct Recorder : TMessageBox {
        std::vector<std::string> Texts;
        void Show(const std::string&, const std::string& text, Icon) override {
            Texts.push_back(text);
        }
    } boxes;
    TMessageBox::Install(&boxes);
    // Kept so that the search path can be put back right after the action; other tests in this
    // process share it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(Config.string())); // holds no program
    Form->MIMixer->trigger();
    qputenv("PATH", path);
    // The recorder lives on this function's stack, so it must be taken out before the test
    // returns.
    TMessageBox::Install(nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("pavucontrol"), std::string::npos) << boxes.Texts[0];
}
