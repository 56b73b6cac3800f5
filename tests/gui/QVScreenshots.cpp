// Draws the program's windows with sample peers and saves them as PNG files:
//   qv_gui_screenshots OUTDIR [LANGUAGE_FILE]
// The language file (e.g. QV_ru.lng) is taken from the Languages folder
// beside the program, as a running copy would.
#include "QVDarkPalette.h"
#include "QVGuiFakes.h"
#include "comm/present/TOptionsController.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "sound/TSound.h"
#include "ui/QVText.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVConferencePasswordForm.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TQtOptionsHost.h"
#include "ui/TQuorvaneMainForm.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

namespace {
// Set once in main before the first save. Save and SaveIcons add a slash and a file name to it, so
// a relative folder counts from the working directory.
QString OutDir;

// One pass is not enough: handling an event such as a show can post more, for layout and painting.
// Five passes let these follow-ups run too. Nothing here waits for time to pass, so work that
// hangs on a timer may still be open.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Shows the widget first, so that it has its final layout, then has the widget paint itself into a
// pixmap. It does not read the screen, so another window on top does not spoil the picture.
void Save(QWidget& widget, const QString& name) {
    widget.show();
    Settle();
    widget.grab().save(OutDir + "/" + name + ".png");
}

void SaveIcons() {
    // Room for 18 cells of 40 pixels and a margin of 4 on each side. The last cell, number 17,
    // starts at 4 + 17 * 40 = 684 and its large icon ends at 716 of 728. A list of more than 18
    // images needs a wider sheet.
    QPixmap sheet(18 * 40 + 8, 64);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < TQVArtwork::ListImageCount; ++i) {
        TQVArtwork::ListImage(i).paint(&painter, QRect(4 + i * 40, 4, 16, 16));
        TQVArtwork::ListImage(i).paint(&painter, QRect(4 + i * 40, 24, 32, 32));
    }
    // The painter lets go of the sheet here, so that no painting is open on it when it is saved.
    painter.end();
    sheet.save(OutDir + "/icons.png");
}

// A sound card's lists as the options dialog would find them.
void SampleDevices(TSound& sound) {
    sound.SetRateTexts({{1, "8.000"}, {2, "11.025"}, {3, "22.050"}, {4, "44.100"}});
    sound.SetDeviceLists({"Built-in Audio Analog Stereo", "USB Headset"},
                         {"Built-in Audio Microphone", "USB Headset Microphone"});
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvane");
    ApplyDarkPaletteIfAsked();
    // QV_SCREENSHOT_FONT_SCALE=2 draws the windows at twice the font, as a
    // desktop with a larger font would, each at the size it starts with.
    const int fontScale = qEnvironmentVariableIntValue("QV_SCREENSHOT_FONT_SCALE");
    if (fontScale > 1) {
        QFont font = QApplication::font();
        font.setPixelSize(fontScale * QFontInfo(font).pixelSize());
        QApplication::setFont(font);
    }
    OutDir = argc > 1 ? argv[1] : ".";
    const std::string language = argc > 2 ? argv[2] : "QV_en.lng";
    QDir().mkpath(OutDir);
    SaveIcons();

    // A private application folder with the shipped language files.
    QTemporaryDir appDir;
    const std::filesystem::path shipped = std::filesystem::path(QV_SHIPPED_APP_DIR) / "Languages";
    std::filesystem::copy(shipped,
                          std::filesystem::path(appDir.path().toStdString()) / "Languages");

    TQVSettingsRepository repository;
    repository.RegistryFile = appDir.path().toStdString() + "/registry.conf";
    TQVMan man;
    man.Settings().AppDir = appDir.path().toStdString();
    man.Repository = &repository;
    repository.LoadSettings(man.Settings());
    repository.Language = language;
    repository.NickType = 2;
    repository.Nickname = "Olga";
    repository.SaveSettings(man.Settings());
    man.Net().ComputerName = "DESK-7";
    man.Net().Login = "olga";
    man.Net().SetLocalAddresses({"192.168.1.7"});
    man.Net().BroadcastAddresses = {"192.168.1.255"};
    man.SetVersionText(QV_VERSION " ");

    TSound sound;
    SampleDevices(sound);
    TQuorvaneMainForm mainForm(man);
    mainForm.Attach();
    TQtOptionsHost host(man, sound, mainForm);
    TOptionsController controller(repository, man.Settings(), host);
    TQVOptionsForm options(controller, host, &mainForm);
    host.SetOptionsForm(&options);
    mainForm.SetOptionsForm(&options);
    options.FormCreate();

    AnnouncePeer(man, "192.168.1.12", "Anna", ManagerState::Speaker);
    AnnouncePeer(man, "192.168.1.13", "Boris", ManagerState::Absent);
    AnnouncePeer(man, "192.168.1.14", "Dmitri", ManagerState::ConferenceOwner);
    AnnouncePeer(man, "192.168.1.15", "Katya", ManagerState::Listener);
    AnnouncePeer(man, "192.168.1.16", "Pavel", ManagerState::Idle);
    AnnouncePeer(man, "192.168.1.17", "Sergei", ManagerState::Idle);
    man.UserList().SetChecked(4, true);
    if (fontScale <= 1)
        mainForm.resize(300, 230);
    mainForm.move(40, 40);
    mainForm.show();
    Settle();
    mainForm.MyListView->setCurrentRow(4);
    mainForm.SyncListSelection();
    mainForm.DrawLevelMeters(LevelMeter::DrawWithThreshold(200, man.VoiceBaffle()),
                             LevelMeter::Draw(170));
    mainForm.ShowSoundIcons(true, true);
    man.StatusBar().ChangeStatusBarText(false,
                                        mainForm.KeptText("StatusBarMessage_BroadcastQuality"));
    Save(mainForm, "main-window");

    mainForm.SysTrayPopupMenu->popup(QPoint(400, 300));
    Save(*mainForm.SysTrayPopupMenu, "tray-menu");
    mainForm.SysTrayPopupMenu->hide();

    TQVAboutBox about(mainForm.windowTitle(), QV_VERSION " ");
    Save(about, "about");

    TQVConferencePasswordForm password(&mainForm);
    password.SetNote(QtText(mainForm.KeptText("ConferencePasswordNote")));
    password.CentreOn(mainForm);
    Save(password, "conference-password");
    password.hide();

    options.show();
    Settle();
    const char* names[] = {"sounds", "view",    "autoresponder", "network", "identification",
                           "subnet", "devices", "quality",       "logs"};
    for (int page = 0; page < 9; ++page) {
        options.QVOptionsListLV->setCurrentRow(page);
        if (page == 0)
            options.QVSoundsLV->setCurrentRow(0);
        Save(options, QString("options-%1-%2").arg(page + 1).arg(names[page]));
    }
    options.hide();
    return 0;
}
