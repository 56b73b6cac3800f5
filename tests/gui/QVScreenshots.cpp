// Draws the program's windows with sample peers and saves them as PNG files:
//   qv_gui_screenshots OUTDIR
#include "QVGuiFakes.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVOptionsForm.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QString OutDir;

void Save(QWidget& widget, const QString& name) {
    widget.show();
    QApplication::processEvents();
    widget.grab().save(OutDir + "/" + name + ".png");
}

void SaveIcons() {
    QPixmap sheet(18 * 40 + 8, 2 * 40 + 8);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < TQVArtwork::ListImageCount; ++i) {
        TQVArtwork::ListImage(i).paint(&painter, QRect(4 + i * 40, 4, 16, 16));
        TQVArtwork::ListImage(i).paint(&painter, QRect(4 + i * 40, 24, 32, 32));
    }
    painter.end();
    sheet.save(OutDir + "/icons.png");
}
void SaveOptionsPages() {
    QTemporaryDir appDir;
    TQVSettingsRepository repository;
    QVManagerSettings manager;
    manager.AppDir = appDir.path().toStdString();
    repository.RegistryFile = manager.AppDir + "/registry.conf";
    TFakeOptionsHost host;
    host.Languages = {"English /QV_en.lng/", "Russian /QV_ru.lng/"};
    TFakeAutoresponderAudio audio;
    TOptionsController controller(repository, manager, host);
    TQVOptionsForm form(controller, audio);
    form.FormCreate();
    form.show();
    QApplication::processEvents();
    const char* names[] = {"sounds", "view",    "autoresponder", "network", "identification",
                           "subnet", "devices", "quality",       "logs"};
    for (int page = 0; page < 9; ++page) {
        form.QVOptionsListLV->setCurrentRow(page);
        if (page == 0)
            form.QVSoundsLV->setCurrentRow(0);
        Save(form, QString("options-%1-%2").arg(page + 1).arg(names[page]));
    }
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OutDir = argc > 1 ? argv[1] : ".";
    QDir().mkpath(OutDir);
    SaveIcons();
    TQVAboutBox about("Quorvane Free [olga]", QV_VERSION " ");
    Save(about, "about");
    SaveOptionsPages();
    return 0;
}
