// Draws the program's windows with sample peers and saves them as PNG files:
//   qv_gui_screenshots OUTDIR
#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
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
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OutDir = argc > 1 ? argv[1] : ".";
    QDir().mkpath(OutDir);
    SaveIcons();
    TQVAboutBox about("Quorvane Free [olga]", QV_VERSION " ");
    Save(about, "about");
    return 0;
}
