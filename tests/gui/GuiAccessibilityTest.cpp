// A screen reader finds every control of the main window by the texts of
// the language in use, hears the menus' keys, and the entry says where
// Enter sends.
#include "comm/manager/TQVMan.h"
#include "settings/TQVSettingsRepository.h"
#include "ui/TLevelMeterWidget.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQtMessages.h"
#include "ui/TQuorvaneMainForm.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Asks Qt for the interface that assistive tools use. A widget without one gives an empty string,
// so the comparison in the caller fails instead of dereferencing null.
QString Spoken(QWidget* widget, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(what) : QString();
}

TEST(GuiAccessibility, ControlsAreNamedAndDescribedInTheWindowsLanguage) {
    const auto config =
        std::filesystem::path(::testing::TempDir()) / ("gui_access_" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    TQVMan man;
    TQuorvaneMainForm form(man);
    const std::pair<QWidget*, const char*> controls[] = {
        {form.SBCall, "Talk"},
        {form.SBSMS, "Send message"},
        {form.QVSndTrackBar, "Sound volume control"},
        {form.QVMicTrackBar, "Microphone sensitivity control"},
        {form.QVInVoiceI, "Output level"},
        {form.QVOutVoiceI, "Microphone level"},
        {form.QVMicMuteUnMuteCB, "Microphone On/Off"},
        {form.MyListView, "Users"},
        {form.QVSMSEdit, "Message"},
        {form.Snd, "Sound"},
        {form.Mic, "Microphone"},
        {form.MyStatusBar, "Status"},
    };
    for (const auto& [widget, name] : controls) {
        EXPECT_EQ(Spoken(widget, QAccessible::Name), name) << widget->objectName().toStdString();
        if (widget != form.Snd && widget != form.Mic && widget != form.MyStatusBar)
            EXPECT_FALSE(Spoken(widget, QAccessible::Description).isEmpty())
                << widget->objectName().toStdString();
    }
    // The meters keep their shared hint as the description.
    EXPECT_EQ(Spoken(form.QVOutVoiceI, QAccessible::Description), "Volume indicator");
    // The status line says its text.
    form.ShowStatusText("Talk with Olga");
    EXPECT_EQ(Spoken(form.MyStatusBar, QAccessible::Description), "Talk with Olga");
    // A menu's description lists its items' keys.
    QMenu* commands = form.findChild<QMenu*>("MemuCommands");
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(Spoken(commands, QAccessible::Description), "Refresh user list: F5; Exit: Alt+F4");
    EXPECT_TRUE(form.ApplyText("MemuCommandsRefreshUserList", "&Обновить список"));
    EXPECT_EQ(Spoken(commands, QAccessible::Description), "Обновить список: F5; Exit: Alt+F4");
    // A language file renames them, and the hints with them.
    EXPECT_TRUE(form.ApplyText("RegulatorSoundVolume", "Громкость"));
    EXPECT_TRUE(form.ApplyText("UserListName", "Пользователи"));
    EXPECT_TRUE(form.ApplyText("ButtonTalkHint", "Разговор"));
    EXPECT_EQ(Spoken(form.QVSndTrackBar, QAccessible::Name), "Громкость");
    EXPECT_EQ(form.QVSndTrackBar->toolTip(), "Громкость");
    EXPECT_EQ(Spoken(form.MyListView, QAccessible::Name), "Пользователи");
    EXPECT_EQ(Spoken(form.SBCall, QAccessible::Name), "Разговор");
    EXPECT_TRUE(form.ApplyText("BarIndicatorSoundHint", "Индикатор уровня"));
    EXPECT_EQ(Spoken(form.QVInVoiceI, QAccessible::Name), "Output level");
    EXPECT_EQ(Spoken(form.QVInVoiceI, QAccessible::Description), "Индикатор уровня");

    // The empty entries say where Enter and Alt+Enter send.
    EXPECT_TRUE(form.QVSMSEdit->placeholderText().contains("Alt+Enter"));
    EXPECT_TRUE(form.QVSMSMemo->placeholderText().contains("Ctrl+Alt+Enter"));
    EXPECT_TRUE(form.ApplyText("EntryHint", "Enter: в чат всем"));
    EXPECT_EQ(form.QVSMSEdit->placeholderText(), "Enter: в чат всем");
}

TEST(GuiAccessibility, TheChatViewsEntrySaysTheSameAsTheMainOne) {
    TQVMan man;
    // Must be set before ApplyLanguage below, which is given just a file name and no directory.
    man.Settings().AppDir = qEnvironmentVariable("QV_TEST_APPDIR").toStdString();
    TQVSettingsRepository repository;
    TQuorvaneMainForm main(man);
    TQVMessageForm window;
    TQtMessages glue(man, repository, main, window);
    // Nothing has been applied yet, so building the glue object alone must already have made the
    // two windows agree.
    EXPECT_EQ(window.QVSMSEdit->placeholderText(), main.QVSMSEdit->placeholderText());
    EXPECT_EQ(window.QVSMSMemo->placeholderText(), main.QVSMSMemo->placeholderText());
    // The main window's texts come first, then the message window's.
    main.ApplyText("EntryHint", "Enter: в чат всем");
    // The hint was changed on the main form alone; this call has to carry it over to the message
    // window, whose entry still keeps its own spoken name.
    glue.ApplyLanguage("QV_ru.lng");
    EXPECT_EQ(window.QVSMSEdit->placeholderText(), "Enter: в чат всем");
    EXPECT_EQ(Spoken(window.QVSMSEdit, QAccessible::Name), "Message");
}

} // namespace
