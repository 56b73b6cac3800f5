#include "QVGuiFakes.h"
#include "settings/QVLanguageKeys.h"
#include "settings/TQVLanguage.h"
#include "ui/QVText.h"
#include "ui/TQVOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Controller is built from Repository, Manager and Host, and Form from Controller and Audio.
// Members are destroyed in reverse order, so this order keeps each of them alive until its user is
// gone.
struct GuiOptionsForm : ::testing::Test {
    fs::path Dir;
    TQVSettingsRepository Repository;
    QVManagerSettings Manager;
    TFakeOptionsHost Host;
    TFakeAutoresponderAudio Audio;
    std::unique_ptr<TOptionsController> Controller;
    std::unique_ptr<TQVOptionsForm> Form;

    void SetUp() override {
        // The process id and the test name keep runs in parallel from sharing a registry file.
        Dir = fs::path(::testing::TempDir()) /
              ("gui_options_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        Manager.AppDir = Dir.string();
        Repository.RegistryFile = (Dir / "registry.conf").string();
        Controller = std::make_unique<TOptionsController>(Repository, Manager, Host);
        Form = std::make_unique<TQVOptionsForm>(*Controller, Audio);
        // FormCreate runs once here, before any test shows the form or passes texts to it.
        Form->FormCreate();
    }
    void TearDown() override {
        // The window is destroyed while its controller, its audio and the directory still exist.
        Form.reset();
        fs::remove_all(Dir);
    }
    void Open() {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
};
} // namespace

TEST_F(GuiOptionsForm, OpensOnTheSoundsPageWithNineEntries) {
    Open();
    ASSERT_EQ(Form->QVOptionsListLV->count(), 9);
    EXPECT_EQ(Form->QVOptionsListLV->item(4)->text().trimmed(), "Identification");
    // The indent belongs to the entry's text, which is why the names are compared after trimming.
    EXPECT_TRUE(Form->QVOptionsListLV->item(4)->text().startsWith("  "));
    EXPECT_EQ(Form->windowTitle(), "Options");
    EXPECT_TRUE(Form->QVOkB->isDefault());
    Form->QVOptionsListLV->setCurrentRow(TQVOptionsForm::Subnet);
    EXPECT_EQ(Form->CurrentPage(), TQVOptionsForm::Subnet);
    // Cancel only hides the form. The same object is shown again below and must return to the
    // Sounds page rather than stay on Subnet.
    QTest::mouseClick(Form->QVCancleB, Qt::LeftButton);
    EXPECT_FALSE(Form->isVisible());
    Open();
    EXPECT_EQ(Form->CurrentPage(), TQVOptionsForm::Sounds);
    EXPECT_TRUE(Form->PagePanel(TQVOptionsForm::Sounds)->isVisible());
    EXPECT_FALSE(Form->PagePanel(TQVOptionsForm::Subnet)->isVisible());
    // Only the messages log is offered.
    EXPECT_TRUE(Form->LogCheckBoxes[TOptionsControls::MultipurposeLog]->isHidden());
    EXPECT_FALSE(Form->LogCheckBoxes[TOptionsControls::MessagesLog]->isHidden());
}

TEST_F(GuiOptionsForm, SubnetListButtonsFollowTheLimits) {
    Open();
    Form->QVOptionsListLV->setCurrentRow(TQVOptionsForm::Subnet);
    Form->QVSubnetIPListCB->click();
    ASSERT_TRUE(Form->QVUserSubnetCB->isChecked());
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        Form->QVEditIPRecordInListE->setText(address);
        Form->QVAddIPToListB->click();
    }
    EXPECT_EQ(Form->QVSubnetIPListLB->count(), 2);
    EXPECT_TRUE(Form->QVEditIPRecordInListE->text().isEmpty());

    Form->QVSubnetIPListLB->setCurrentRow(0);
    Form->QVEditIPRecordInListE->setText("10.9.9.9");
    Form->QVEditIPRecordInListB->click();
    EXPECT_EQ(Form->QVSubnetIPListLB->item(0)->text(), "10.0.0.1");

    Form->QVOkB->click();
    EXPECT_FALSE(Form->isVisible());
    // The fake host's own broadcast address comes first, then the listed addresses in the order
    // they were added.
    EXPECT_EQ(Host.Targets, (std::vector<std::string>{"192.168.1.255", "10.0.0.1", "10.0.0.2"}));
}

TEST_F(GuiOptionsForm, NewNameBroadcastsOneRenameAndTitlesFollow) {
    Open();
    Form->QVOptionsListLV->setCurrentRow(TQVOptionsForm::Identification);
    EXPECT_FALSE(Form->QVNameE->isEnabled());
    Form->QVNameRB->click();
    EXPECT_TRUE(Form->QVNameE->isEnabled());
    Form->QVNameE->setText("Ольга");
    Form->QVApplyB->click();
    // The second Apply finds the same name and must not announce it again, so Sent holds one
    // entry.
    Form->QVApplyB->click();
    ASSERT_EQ(Host.Sent.size(), 1u);
    EXPECT_EQ(Host.Sent[0], "Rename \xCE\xEB\xFC\xE3\xE0"); // Windows-1251 on the wire
    EXPECT_EQ(Form->QVNickValue->text(), "Ольга");
}

TEST_F(GuiOptionsForm, LanguageTextsReachTheirWidgets) {
    EXPECT_TRUE(Form->ApplyText("ButtonOK", ""));
    EXPECT_TRUE(Form->ApplyText("BookmarkNetworkQVSubnet", " Подсеть"));
    EXPECT_TRUE(Form->ApplyText("CaptionPathToLogFile", "Путь:"));
    // The result tells whether the key has a target, so a caller can notice an unknown key.
    EXPECT_FALSE(Form->ApplyText("NoSuchKey", "x"));
    EXPECT_EQ(Form->QVOkB->text(), "");
    EXPECT_EQ(Form->QVOptionsListLV->item(5)->text().trimmed(), "Подсеть");
}

TEST_F(GuiOptionsForm, FileDialogsGetDesktopFilters) {
    QStringList filters;
    // This hook takes the place of the file dialog, so the test never blocks on one and can record
    // the filter it would have shown.
    Form->ChooseFile = [&](const QString&, const QString& filter, const QString&) {
        filters << filter;
        return QString();
    };
    Open();
    Form->findChild<QPushButton*>("QVPathB")->click();
    // The language text as the language file gives it to the window.
    Form->ApplyText("SoundPathOpenDialogFilter", QString::fromUtf8("Звуки WAV|*.wav"));
    Form->findChild<QPushButton*>("QVPathB")->click();
    // The first click uses the built-in filter. The second shows the language file's
    // "name|pattern" form turned into Qt's "name (pattern)" form.
    EXPECT_EQ(filters.join('\n').toStdString(), "WAV Sound files (*.wav)\nЗвуки WAV (*.wav)");
}

TEST_F(GuiOptionsForm, TranslucencyReportsEveryChange) {
    std::vector<std::tuple<bool, int, int>> seen;
    Form->OnTranslucency = [&](bool on, int main, int message) {
        seen.emplace_back(on, main, message);
    };
    Open();
    Form->QVEnableTranslucentCB->click();
    Form->QVMainTranslucentTB->setValue(20);
    // The click and the slider move each report at least once; the exact number of reports is left
    // open.
    ASSERT_GE(seen.size(), 2u);
    // A report carries all three values, so the message window's level of 50 comes along although
    // only the main one moved.
    EXPECT_EQ(seen.back(), std::make_tuple(true, 20, 50));
    Form->QVCancleB->click();
    // Cancel leaves translucency as moved.
    EXPECT_TRUE(Form->TranslucencyEnabled());
    EXPECT_EQ(Form->MainTranslucency(), 20);
}

// Keeps the key table and ApplyText in step: a key added to the table without a widget to receive
// it fails here and is printed by name.
TEST_F(GuiOptionsForm, EveryOptionsTextKeyHasATarget) {
    for (const QVLanguageKey& key : LanguageKeys(QVLanguageSection::OptionsForm))
        EXPECT_TRUE(Form->ApplyText(key.Key, "x")) << key.Key;
}

TEST_F(GuiOptionsForm, QualityPageSwitchesAndTheProcessingRateNote) {
    Open();
    Form->QVOptionsListLV->setCurrentRow(TQVOptionsForm::Quality);
    for (QCheckBox* box : {Form->QVEchoCancellationCB, Form->QVNoiseSuppressionCB,
                           Form->QVAutomaticGainCB, Form->QVSmoothPlaybackCB}) {
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_FALSE(Form->QVVoiceProcessingRateL->isVisible()); // 8 kHz
    // The note is tied to the chosen rate and not to the switches, so it comes and goes while all
    // four boxes stay checked.
    Form->QVTalkFrequencyCB->setCurrentIndex(1);             // 11 kHz: the module does not take it
    EXPECT_TRUE(Form->QVVoiceProcessingRateL->isVisible());
    Form->QVTalkFrequencyCB->setCurrentIndex(2); // rate index 3, 16 kHz
    EXPECT_FALSE(Form->QVVoiceProcessingRateL->isVisible());
    Form->QVNoiseSuppressionCB->click();
    Form->QVSmoothPlaybackCB->click();
    // OK copies the boxes to Manager: the two that were clicked become false and the two left
    // alone stay true.
    Form->QVOkB->click();
    EXPECT_TRUE(Manager.EchoCancellation);
    EXPECT_FALSE(Manager.NoiseSuppression);
    EXPECT_TRUE(Manager.AutomaticGain);
    EXPECT_FALSE(Manager.SmoothPlayback);
}

TEST_F(GuiOptionsForm, SizesFromItsPagesAndTheScreen) {
    Open();
    EXPECT_EQ(Form->size(), QSize(640, 420)); // as designed at the default font
    Form->hide();

    // Russian texts and a font twice as large, as on a screen scaled by two.
    const std::string russian = std::string(std::getenv("QV_TEST_APPDIR")) + "/Languages/QV_ru.lng";
    for (const auto& [key, text] :
         TQVLanguage::LoadSection(russian, QVLanguageSection::OptionsForm))
        Form->ApplyText(QString::fromStdString(key), QtText(text));
    QFont big = Form->font();
    big.setPixelSize(2 * QFontInfo(big).pixelSize());
    Form->setFont(big);
    Open();

    const QRect area = Form->screen()->availableGeometry();
    EXPECT_LE(Form->frameGeometry().height(), area.height());
    EXPECT_LE(Form->frameGeometry().width(), area.width());
    // OK, Apply and Cancel stay in the dialog; the pages scroll instead of
    // being squeezed below what they need.
    for (QPushButton* button : {Form->QVOkB, Form->QVApplyB, Form->QVCancleB})
        EXPECT_TRUE(Form->rect().contains(button->geometry()))
            << button->objectName().toStdString();
    QWidget* pages = Form->PagesScroll->widget();
    EXPECT_GE(pages->height(), pages->minimumSizeHint().height());
    EXPECT_GE(pages->width(), pages->minimumSizeHint().width());
    // Every page's name reads in full in the list, without a scroll bar.
    QListWidget* list = Form->QVOptionsListLV;
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LE(list->fontMetrics().horizontalAdvance(list->item(i)->text()),
                  list->viewport()->width() - 6)
            << list->item(i)->text().toStdString();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}
