// The shipped language files applied through the real options host to the
// real windows, as at start-up and on Apply.
#include "comm/manager/TQVMan.h"
#include "comm/present/TMainFormModel.h"
#include "comm/present/TOptionsController.h"
#include "sound/TSound.h"
#include "ui/QVText.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVConferencePasswordForm.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TQtMessages.h"
#include "ui/TQtOptionsHost.h"
#include "ui/TQuorvaneMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct GuiLanguage : ::testing::Test {
    fs::path Dir;
    TQVSettingsRepository Repository;
    TQVMan Man;
    TSound Sound;
    std::unique_ptr<TQuorvaneMainForm> MainForm;
    std::unique_ptr<TQtOptionsHost> Host;
    std::unique_ptr<TOptionsController> Controller;
    std::unique_ptr<TQVOptionsForm> Options;

    void SetUp() override {
        Dir = fs::path(::testing::TempDir()) /
              ("gui_language_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        fs::copy(fs::path(std::getenv("QV_TEST_APPDIR")) / "Languages", Dir / "Languages");
        Man.Settings().AppDir = Dir.string();
        Man.Repository = &Repository;
        Repository.RegistryFile = (Dir / "registry.conf").string();
        Repository.LoadSettings(Man.Settings());
        Sound.SetRateTexts({{1, "8.000"}, {2, "11.025"}});
    }
    void TearDown() override {
        Options.reset();
        Controller.reset();
        Host.reset();
        MainForm.reset();
        fs::remove_all(Dir);
    }
    void Start(const std::string& language) {
        Repository.Language = language;
        Repository.SaveSettings(Man.Settings());
        MainForm = std::make_unique<TQuorvaneMainForm>(Man);
        MainForm->Attach();
        Host = std::make_unique<TQtOptionsHost>(Man, Sound, *MainForm);
        Controller = std::make_unique<TOptionsController>(Repository, Man.Settings(), *Host);
        Options = std::make_unique<TQVOptionsForm>(*Controller, *Host, MainForm.get());
        Host->SetOptionsForm(Options.get());
        Options->FormCreate();
    }
};

// The width of the empty entry's hint, and the room the entry gives it
// (the line edit leaves 2 pixels each side of its contents).
std::pair<int, int> HintAndRoom(QLineEdit* entry) {
    QStyleOptionFrame frame;
    frame.initFrom(entry);
    frame.lineWidth = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, entry);
    frame.state |= QStyle::State_Sunken;
    const QRect contents =
        entry->style()->subElementRect(QStyle::SE_LineEditContents, &frame, entry);
    return {entry->fontMetrics().horizontalAdvance(entry->placeholderText()),
            contents.marginsRemoved(entry->textMargins()).width() - 4};
}
} // namespace

struct GuiLanguageEntry : GuiLanguage, ::testing::WithParamInterface<const char*> {};

TEST_P(GuiLanguageEntry, HintsFitTheWindowsAtTheirDesignedSizes) {
    Start(GetParam());
    TQVMessageForm window;
    TQtMessages glue(Man, Repository, *MainForm, window);
    glue.ApplyLanguage(GetParam());
    MainForm->resize(284, 180);
    MainForm->show();
    MainForm->QVSMSEditP->show();
    window.resize(350, 220);
    window.show();
    window.QVChatMessB->click(); // the chat view, with its entry
    QApplication::processEvents();
    ASSERT_TRUE(window.QVSMSEdit->isVisible());
    for (QLineEdit* entry : {MainForm->QVSMSEdit, window.QVSMSEdit}) {
        const auto [hint, room] = HintAndRoom(entry);
        EXPECT_LE(hint, room) << entry->window()->objectName().toStdString() << ": "
                              << entry->placeholderText().toStdString();
        // The tip says it in full.
        EXPECT_GT(entry->toolTip().size(), entry->placeholderText().size());
    }
}
TEST_P(GuiLanguageEntry, MainWindowFollowsTheFont) {
    Start(GetParam());
    MainForm->resize(284, 180);
    MainForm->show();
    QApplication::processEvents();
    EXPECT_EQ(MainForm->width(), 284); // as designed at the default font
    // A font half as large again: the whole menu bar still shows, Help included.
    QFont big = MainForm->font();
    big.setPixelSize(3 * QFontInfo(big).pixelSize() / 2);
    MainForm->setFont(big);
    QApplication::processEvents();
    auto* overflow = MainForm->menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
    EXPECT_TRUE(!overflow || !overflow->isVisible());
    QAction* help = MainForm->menuBar()->actions().last();
    EXPECT_TRUE(MainForm->menuBar()->rect().contains(MainForm->menuBar()->actionGeometry(help)));
    // A status text longer than the window ends in an ellipsis and is whole in the tip.
    const std::string longText = MainForm->KeptText("StatusBarMessage_PortBusy");
    MainForm->ShowStatusText(longText);
    TElidedLabel* status = MainForm->MyStatusBar;
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->ShownText()),
              status->contentsRect().width());
    EXPECT_TRUE(status->ShownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(status->toolTip(), QtText(longText));
}

TEST_P(GuiLanguageEntry, MessageWindowFollowsTheFont) {
    Start(GetParam());
    TQVMessageForm window;
    TQtMessages glue(Man, Repository, *MainForm, window);
    glue.ApplyLanguage(GetParam());
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.minimumSize(), QSize(350, 220)); // as designed at the default font
    // Twice the font: the window is never smaller than its buttons and views need.
    QFont big = window.font();
    big.setPixelSize(2 * QFontInfo(big).pixelSize());
    window.setFont(big);
    QApplication::processEvents();
    const QSize needed = window.layout()->minimumSize();
    EXPECT_GE(window.width(), needed.width());
    EXPECT_GE(window.height(), needed.height());
}

namespace {
// The application's font for one test, as a desktop's font setting gives it
// to every window made after it.
struct TApplicationFont {
    QFont Old = QApplication::font();
    explicit TApplicationFont(int scale) {
        QFont font = Old;
        font.setPixelSize(scale * QFontInfo(Old).pixelSize());
        QApplication::setFont(font);
    }
    ~TApplicationFont() { QApplication::setFont(Old); }
};

// The shown children of a window or panel that reach out of it or cover one
// another: each is a control the user cannot see whole.
std::string Hidden(const QWidget* container) {
    QList<const QWidget*> shown;
    for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow())
            shown << child;
    QStringList hidden;
    for (const QWidget* child : shown) {
        if (!container->rect().contains(child->geometry()))
            hidden << child->objectName() + " out";
        for (const QWidget* other : shown)
            if (other != child && child->geometry().intersects(other->geometry()) &&
                child->objectName() < other->objectName())
                hidden << child->objectName() + " on " + other->objectName();
    }
    return hidden.join(", ").toStdString();
}
} // namespace

struct GuiLanguageFont : GuiLanguage,
                         ::testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(GuiLanguageFont, WindowsHoldTheirWholeContents) {
    const auto [language, scale] = GetParam();
    TApplicationFont font(scale);
    Start(language);
    MainForm->resize(284, 180);
    MainForm->show();
    QApplication::processEvents();
    QApplication::processEvents();
    if (scale == 1)
        EXPECT_EQ(MainForm->size(), QSize(284, 180)); // as designed
    const QWidget* panel = MainForm->findChild<QWidget*>("QVControlP");
    const QWidget* central = MainForm->centralWidget();
    // Smallest as the user can make it, with the status bar and with the
    // entry panel in its place, one line and several.
    for (const bool entry : {false, true})
        for (const bool multiLine : {false, true}) {
            if (MainForm->MIMultiLineMessage->isChecked() != multiLine)
                MainForm->MIMultiLineMessage->trigger();
            MainForm->QVSMSEditP->setVisible(entry);
            MainForm->statusBar()->setVisible(!entry);
            QApplication::processEvents();
            MainForm->resize(MainForm->minimumSize());
            QApplication::processEvents();
            const std::string state = std::string(entry ? "entry" : "status bar") +
                                      (multiLine ? ", several lines" : ", one line");
            EXPECT_EQ(Hidden(panel), "") << state;
            EXPECT_EQ(Hidden(central), "") << state;
            EXPECT_GE(panel->height(), panel->minimumSizeHint().height()) << state;
        }

    TQVConferencePasswordForm box(MainForm.get());
    if (scale == 1)
        EXPECT_EQ(box.size(), QSize(180, 44)); // as designed, without the note
    box.SetNote(QtText(MainForm->KeptText("ConferencePasswordNote")));
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(Hidden(&box), "");
    const QWidget* field = box.QVConferencePasswordME;
    EXPECT_GE(field->height(), field->minimumSizeHint().height());
    const QLabel* note = box.QVConferencePasswordNoteL;
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));

    TQVAboutBox about(MainForm->windowTitle(), "1.0.0 ");
    about.setProperty("QVNoOpen", true);
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(Hidden(&about), "");

    TQVMessageForm window;
    TQtMessages glue(Man, Repository, *MainForm, window);
    glue.ApplyLanguage(language);
    window.show();
    QApplication::processEvents();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    EXPECT_GE(window.height(), window.layout()->minimumSize().height());
    EXPECT_GE(window.width(), window.layout()->minimumSize().width());
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesTwoFonts, GuiLanguageFont,
                         ::testing::Combine(::testing::Values("QV_en.lng", "QV_ru.lng"),
                                            ::testing::Values(1, 2)));

INSTANTIATE_TEST_SUITE_P(BothLanguages, GuiLanguageEntry,
                         ::testing::Values("QV_en.lng", "QV_ru.lng"));

TEST_F(GuiLanguage, RussianAtStartAndEnglishAfterApply) {
    Start("QV_ru.lng");
    EXPECT_EQ(Man.LanguageName(), "Russian");
    EXPECT_EQ(TMainFormModel::HelpPageFor(Man.LanguageName()), ".\\Help\\help_ru.html");
    EXPECT_EQ(MainForm->menuBar()->actions().first()->text(), "&Команды");
    // Kept texts are in Windows-1251, one byte a letter, unlike the UTF-8 of the widget texts.
    EXPECT_EQ(MainForm->KeptText("StatusBarMessage_kHz"), "\xEA\xC3\xF6"); // "кГц"

    Options->show();
    EXPECT_EQ(Options->QVCancleB->text(), "Отмена");
    ASSERT_EQ(Options->QVLanguageCB->count(), 2);
    // Looks for a part of the entry, which may hold more than the file name. A failed search gives
    // -1, which the assertion stops before it becomes the current index.
    const int english = Options->QVLanguageCB->findText("QV_en.lng", Qt::MatchContains);
    ASSERT_GE(english, 0);
    Options->QVLanguageCB->setCurrentIndex(english);
    // One click has to reach the stored setting, the manager's language name, the main menu and
    // the open options form itself.
    Options->QVApplyB->click();
    EXPECT_EQ(Repository.Language, "QV_en.lng");
    EXPECT_EQ(Man.LanguageName(), "English");
    EXPECT_EQ(MainForm->menuBar()->actions().first()->text(), "&Commands");
    EXPECT_EQ(Options->QVCancleB->text(), "Cancel");
    EXPECT_EQ(Options->Controls().Frequencies.front(), "8.000 kHz");
}

TEST_F(GuiLanguage, FileTransferTextsFollowTheLanguage) {
    Start("QV_ru.lng");
    EXPECT_EQ(MainForm->QVSendFilesMI->text(), "Отправить файлы...");
    EXPECT_EQ(MainForm->MITransfers->text(), "Передача файлов");
    // The windows of the wing hear of each change of language.
    TQVLanguage::Texts heard;
    Host->TransferTextsApplied = [&heard](const TQVLanguage::Texts& t) { heard = t; };
    Options->show();
    QLabel* folder = Options->findChild<QLabel*>("QVLabelReceiveFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), "Полученные файлы сохраняются в:");
    Options->QVLanguageCB->setCurrentIndex(
        Options->QVLanguageCB->findText("QV_en.lng", Qt::MatchContains));
    Options->QVApplyB->click();
    EXPECT_EQ(heard.at("CaptionTransfersForm"), "File transfers");
    EXPECT_EQ(MainForm->QVSendFolderMI->text(), "Send a folder...");
    EXPECT_EQ(folder->text(), "Received files go to:");
}

TEST_F(GuiLanguage, MissingFileKeepsTheEnglishTexts) {
    // A file name that the copied folder is not expected to hold: start-up must go on and leave
    // the built-in texts in place.
    Start("QV_xx.lng");
    EXPECT_EQ(Man.LanguageName(), "English");
    EXPECT_EQ(MainForm->menuBar()->actions().first()->text(), "&Commands");
    EXPECT_EQ(TMainFormModel::HelpPageFor(Man.LanguageName()), ".\\Help\\help_en.html");
}
