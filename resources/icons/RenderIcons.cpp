// Draws the application icon for the hicolor theme at build time, from the
// same artwork the windows use: RenderIcons ROOT NAME SIZE... writes
// ROOT/scalable/apps/NAME.svg and ROOT/SIZExSIZE/apps/NAME.png.
#include "ui/TQVArtwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

// The folder must exist before begin() opens the file, and the size, view box and title must be
// set before it too, because QSvgGenerator does not take them while painting is active.
bool WriteSvg(const QIcon& icon, const QString& root, const QString& name) {
    const QString folder = root + "/scalable/apps";
    if (!QDir().mkpath(folder))
        return false;
    constexpr int kSide = 256;
    QSvgGenerator svg;
    svg.setFileName(folder + "/" + name + ".svg");
    svg.setSize(QSize(kSide, kSide));
    svg.setViewBox(QRect(0, 0, kSide, kSide));
    svg.setTitle("Quorvane");
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    icon.paint(&painter, QRect(0, 0, kSide, kSide));
    // Ended by hand rather than by the destructor, so that the result can be returned.
    return painter.end();
}

// Both %1 marks take the same number: side 48 gives ROOT/48x48/apps.
bool WritePng(const QIcon& icon, const QString& root, const QString& name, int side) {
    const QString folder = root + QString("/%1x%1/apps").arg(side);
    if (!QDir().mkpath(folder))
        return false;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill, whatever the icon leaves uncovered
    // would be garbage.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, side, side));
    }
    return image.save(folder + "/" + name + ".png", "PNG");
}

} // namespace

// Exits with 2 for missing arguments, 1 for a failure and 0 for success. Without any SIZE only the
// SVG is written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROOT NAME SIZE...\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QIcon icon = TQVArtwork::ApplicationIcon();
    bool ok = WriteSvg(icon, root, name);
    for (int i = 3; i < argc && ok; ++i) {
        // toInt gives 0 for text that is no number, so "48x48" fails like 0 or a negative size.
        // The first failure ends the loop, and files written before it stay.
        const int side = QString::fromLocal8Bit(argv[i]).toInt();
        ok = side > 0 && WritePng(icon, root, name, side);
    }
    if (!ok)
        std::fprintf(stderr, "%s: could not write the icons below %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
