#include "ui/TQVArtwork.h"

#include "comm/present/ReadableColour.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter&)>;

// Paints a drawing made on a 16 x 16 grid at whatever size Qt asks for.
class TDrawnIconEngine : public QIconEngine {
public:
    explicit TDrawnIconEngine(TDraw draw) : Draw(std::move(draw)) {}

    // Fits the largest square into the rectangle and centres it: 32 x 16 gives side 16, an offset
    // of 8 and scale 1. The mode is ignored here, as pixmap() makes the disabled look.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The drawings change pen, brush and transform and don't all restore them, so the caller's
        // painter is saved here.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        Draw(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        // A new pixmap has undefined content, which would show around the drawing.
        picture.fill(Qt::transparent);
        {
            // Lives in its own block so that painting has ended before the pixmap is passed on or
            // returned.
            QPainter painter(&picture);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        // The style greys the finished picture. Palette and style need a running application;
        // without one the normal picture is returned.
        if (mode == QIcon::Disabled && qApp) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        return picture;
    }

    // The copy carries its own function object, so it doesn't depend on this engine's lifetime.
    QIconEngine* clone() const override { return new TDrawnIconEngine(Draw); }

private:
    TDraw Draw;
};

QIcon Drawn(TDraw draw) {
    // QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new TDrawnIconEngine(std::move(draw)));
}

// The width is in grid units and grows with the icon: 0.9 is 1.8 pixels at 32 x 32.
QPen Outline(const QColor& colour, qreal width = 0.9) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The parts of a picture that are one plain dark colour are drawn in the
// palette's text colour when they are painted, so that a dark theme shows
// them light. The designed grey stands on a light palette.
QColor Ink(const QColor& designed) {
    if (!qApp)
        return designed;
    const QPalette palette = QApplication::palette();
    const auto rgb = [](const QColor& c) {
        return ReadableColour::TRgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                    static_cast<uint8_t>(c.blue())};
    };
    return ReadableColour::IsDark(rgb(palette.color(QPalette::Window)))
               ? palette.color(QPalette::WindowText)
               : designed;
}

// A head and shoulders; x shifts it sideways, scale shrinks it about its feet.
void Person(QPainter& p, const QColor& fill, qreal x = 0, qreal scale = 1.0) {
    p.save();
    // Moves the feet to the origin, scales, and moves back, so (8, 15.5) stays on the ground line
    // at any scale. At 0.5 the head's centre goes from y = 5.2 to 15.5 - 0.5 x 10.3 = 10.35.
    p.translate(8 + x, 15.5);
    p.scale(scale, scale);
    p.translate(-8, -15.5);
    p.setPen(Outline(fill.darker(170)));
    QLinearGradient shade(0, 2, 0, 15);
    shade.setColorAt(0, fill.lighter(135));
    shade.setColorAt(1, fill);
    p.setBrush(shade);
    QPainterPath body;
    body.moveTo(2.5, 15.5);
    body.cubicTo(2.5, 10.5, 5, 9.2, 8, 9.2);
    body.cubicTo(11, 9.2, 13.5, 10.5, 13.5, 15.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(8, 5.2), 3.3, 3.3);
    p.restore();
}

void Waves(QPainter& p, const QColor& colour, qreal x, qreal y, bool right = true) {
    p.setPen(Outline(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. The right
    // side runs from -50 to 50 degrees, the left from 130 to 230.
    const int start = right ? -50 * 16 : 130 * 16;
    for (qreal r : {2.2, 4.2})
        p.drawArc(QRectF(x - r, y - r, 2 * r, 2 * r), start, 100 * 16);
}

// Covers nearly the whole grid, so it has to be painted before the figure that stands on it.
void Highlight(QPainter& p) {
    p.setPen(Outline(QColor(0xb0, 0x7a, 0x00), 0.8));
    QLinearGradient glow(0, 0, 0, 16);
    glow.setColorAt(0, QColor(0xff, 0xf1, 0xa8));
    glow.setColorAt(1, QColor(0xff, 0xc9, 0x3c));
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.2, 3.2);
}

void Handset(QPainter& p, const QColor& colour) {
    p.setPen(Outline(colour.darker(160)));
    p.setBrush(colour);
    QPainterPath path;
    path.moveTo(2.2, 4.5);
    path.cubicTo(2.2, 3.2, 3.4, 2.2, 4.6, 2.4);
    path.lineTo(6.0, 5.4);
    path.lineTo(4.6, 6.8);
    path.cubicTo(5.4, 8.6, 7.4, 10.6, 9.2, 11.4);
    path.lineTo(10.6, 10.0);
    path.lineTo(13.6, 11.4);
    path.cubicTo(13.8, 12.6, 12.8, 13.8, 11.5, 13.8);
    // The last curve ends at the starting point, which closes the outline without closeSubpath.
    path.cubicTo(6.5, 13.8, 2.2, 9.5, 2.2, 4.5);
    p.drawPath(path);
}

void Headphones(QPainter& p) {
    p.setPen(Outline(QColor(0x22, 0x22, 0x22), 1.3));
    p.setBrush(Qt::NoBrush);
    // Runs from 10 to 170 degrees, over the top of the head; the two cups below cover its ends.
    p.drawArc(QRectF(3.6, 0.9, 8.8, 9.0), 10 * 16, 160 * 16);
    p.setPen(Outline(QColor(0x11, 0x11, 0x11), 0.6));
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawRoundedRect(QRectF(3.0, 4.6, 2.2, 3.4), 0.8, 0.8);
    p.drawRoundedRect(QRectF(10.8, 4.6, 2.2, 3.4), 0.8, 0.8);
}

void Moon(QPainter& p) {
    QPainterPath moon;
    moon.addEllipse(QPointF(12.3, 3.7), 3.2, 3.2);
    // The crescent is what remains of the first circle after this one, shifted up and to the
    // right, is cut out.
    QPainterPath bite;
    bite.addEllipse(QPointF(13.8, 2.6), 2.7, 2.7);
    p.setPen(Outline(QColor(0x8a, 0x6d, 0x00), 0.6));
    p.setBrush(QColor(0xff, 0xd0, 0x30));
    p.drawPath(moon.subtracted(bite));
}

void Star(QPainter& p, qreal cx, qreal cy, qreal r) {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between the outer radius and 0.45 of it: r = 3
        // gives 3 and 1.35. The first lies at -90 degrees, which points up because y grows
        // downwards.
        const qreal radius = i % 2 ? r * 0.45 : r;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    p.setPen(Outline(QColor(0x9a, 0x60, 0x00), 0.6));
    p.setBrush(QColor(0xff, 0xc4, 0x00));
    p.drawPath(star);
}

void Group(QPainter& p, const QColor& colour) {
    // The two smaller, lighter figures come first so that the front one overlaps them.
    Person(p, colour.lighter(115), -3.6, 0.72);
    Person(p, colour.lighter(115), 3.6, 0.72);
    Person(p, colour, 0, 0.86);
}

// Keeps to the lower right quarter so that the symbol under it stays recognisable; paint it last.
void Cross(QPainter& p) {
    p.setPen(QPen(QColor(0xd3, 0x1f, 0x1f), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}

void Loudspeaker(QPainter& p) {
    p.setPen(Outline(QColor(0x27, 0x3a, 0x55)));
    p.setBrush(QColor(0x5b, 0x7f, 0xb5));
    QPolygonF cone;
    cone << QPointF(1.5, 5.8) << QPointF(4.5, 5.8) << QPointF(8.5, 2.2) << QPointF(8.5, 13.8)
         << QPointF(4.5, 10.2) << QPointF(1.5, 10.2);
    p.drawPolygon(cone);
}

void Microphone(QPainter& p) {
    const QColor ink = Ink(QColor(0x33, 0x33, 0x33));
    p.setPen(Outline(ink));
    QColor body = Ink(QColor(0x70, 0x78, 0x84));
    if (body == ink)
        body.setAlphaF(0.55); // a lighter body inside the outline, on any background
    p.setBrush(body);
    p.drawRoundedRect(QRectF(5.5, 1.2, 5, 8.4), 2.5, 2.5);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3.6, 3.6, 8.8, 8.6), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8, 12.2), QPointF(8, 14.5));
    p.drawLine(QPointF(5.5, 14.8), QPointF(10.5, 14.8));
}

void Envelope(QPainter& p) {
    p.setPen(Outline(QColor(0x6a, 0x4b, 0x12)));
    p.setBrush(QColor(0xfc, 0xf3, 0xd6));
    p.drawRect(QRectF(1.5, 3.5, 13, 9.5));
    p.setBrush(Qt::NoBrush);
    QPolygonF flap;
    flap << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5);
    // A polyline stays open, so the flap adds only its two slanted edges.
    p.drawPolyline(flap);
}

void Antenna(QPainter& p) {
    p.setPen(Outline(Ink(QColor(0x44, 0x44, 0x44)), 1.1));
    p.setBrush(Qt::NoBrush);
    QPolygonF mast;
    mast << QPointF(4.5, 15) << QPointF(8, 6.5) << QPointF(11.5, 15);
    p.drawPolyline(mast);
    p.drawLine(QPointF(5.8, 12), QPointF(10.2, 12));
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawEllipse(QPointF(8, 5.5), 1.4, 1.4);
    Waves(p, QColor(0xd3, 0x2f, 0x2f), 8, 5.5, true);
    Waves(p, QColor(0xd3, 0x2f, 0x2f), 8, 5.5, false);
}

void AppMark(QPainter& p) {
    QLinearGradient sky(0, 0, 16, 16);
    sky.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    sky.setColorAt(1, QColor(0x1a, 0x4f, 0x9c));
    p.setPen(Outline(QColor(0x12, 0x36, 0x6b), 0.7));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    // A "Q" whose ring is a speech bubble and whose tail is a sound wave.
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7.4, 7.4), 4.0, 4.0);
    // The tail is painted after the ring and so lies over its lower right edge.
    p.setPen(QPen(QColor(0xff, 0x8a, 0x3d), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.2, 10.2), QPointF(13.0, 13.0));
}

const QColor IdleColour(0x2e, 0x9d, 0x4a);
const QColor SpeakerColour(0xe0, 0x6c, 0x12);
const QColor AbsentColour(0x9a, 0x9a, 0x9a);
const QColor ConferenceColour(0x7b, 0x4f, 0xc9);
const QColor ListenerColour(0x1f, 0x8f, 0xa8);

// Knows the states 0 to 5; any other value paints nothing.
void PeerPicture(QPainter& p, int state) {
    switch (state) {
    case 0:
        Person(p, IdleColour);
        break;
    case 1:
        Person(p, SpeakerColour, -1.5, 0.92);
        Waves(p, QColor(0xc4, 0x3c, 0x00), 11.5, 5.5);
        break;
    case 2:
        Person(p, AbsentColour, -1.0, 0.92);
        Moon(p);
        break;
    case 3:
        Group(p, ConferenceColour);
        Star(p, 12.6, 3.4, 3.0);
        break;
    case 4:
        Group(p, ConferenceColour);
        break;
    case 5:
        Person(p, ListenerColour);
        Headphones(p);
        break;
    }
}

// Indices 0 to 5 are the plain peer states and 6 to 11 single pictures, two of which reuse a peer
// state. From 12 on come the peer states again on a highlight: 14 is state 2 highlighted. An index
// of 18 or more would show the highlight alone.
void ListPicture(QPainter& p, int index) {
    if (index >= 12) {
        Highlight(p);
        PeerPicture(p, index - 12);
        return;
    }
    switch (index) {
    case 6:
        Handset(p, QColor(0x2e, 0xa0, 0x43));
        break;
    case 7:
        Handset(p, QColor(0xe5, 0x39, 0x35));
        Waves(p, QColor(0xe5, 0x39, 0x35), 10.5, 5.0);
        break;
    case 8:
        AppMark(p);
        break;
    case 9:
        PeerPicture(p, 5);
        break;
    case 10:
        Envelope(p);
        break;
    case 11:
        PeerPicture(p, 1);
        break;
    default:
        PeerPicture(p, index);
    }
}

} // namespace

QIcon TQVArtwork::ListImage(int index) {
    // A bad index gives a null icon, so negative numbers never reach ListPicture.
    if (index < 0 || index >= ListImageCount)
        return QIcon();
    // The index is captured by value because the drawing runs later, after this call has returned.
    return Drawn([index](QPainter& p) { ListPicture(p, index); });
}

QIcon TQVArtwork::ApplicationIcon() {
    return Drawn(AppMark);
}

QIcon TQVArtwork::Glyph(TGlyph glyph) {
    switch (glyph) {
    case TGlyph::Talk:
        return Drawn([](QPainter& p) { Handset(p, QColor(0x2e, 0xa0, 0x43)); });
    case TGlyph::Conference:
        return Drawn([](QPainter& p) { Group(p, ConferenceColour); });
    case TGlyph::Radio:
        return Drawn(Antenna);
    case TGlyph::Message:
        return Drawn(Envelope);
    case TGlyph::Sound:
        return Drawn([](QPainter& p) {
            Loudspeaker(p);
            Waves(p, Ink(QColor(0x27, 0x3a, 0x55)), 9.5, 8);
        });
    case TGlyph::SoundOff:
        return Drawn([](QPainter& p) {
            Loudspeaker(p);
            Cross(p);
        });
    case TGlyph::Mic:
        return Drawn(Microphone);
    case TGlyph::MicOff:
        return Drawn([](QPainter& p) {
            Microphone(p);
            Cross(p);
        });
    }
    return QIcon();
}

void TQVArtwork::PaintLogo(QPainter& p, const QRectF& box) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Each axis has its own factor, so the logo fills the box exactly but is stretched if the box
    // isn't in the ratio 120 to 55.
    p.scale(box.width() / 120.0, box.height() / 55.0);
    // Three overlapping blue sails for the peers of a network...
    const QColor blues[] = {QColor(0x9c, 0xc7, 0xf0), QColor(0x4a, 0x90, 0xd9),
                            QColor(0x1c, 0x4f, 0x9c)};
    for (int i = 0; i < 3; ++i) {
        QPolygonF sail;
        // The sails start at x = 4, 21 and 38 and are 36 wide, so each overlaps the one before by
        // 19. Their tips sink from y = 6 to 10 and 14.
        const qreal x = 4 + i * 17;
        sail << QPointF(x, 50) << QPointF(x + 22, 6 + i * 4) << QPointF(x + 36, 50);
        p.setPen(Qt::NoPen);
        p.setBrush(blues[i]);
        p.drawPolygon(sail);
    }
    // ...and red voice waves going out from them.
    p.setPen(QPen(QColor(0xd3, 0x2f, 0x2f), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Radii 12, 21 and 30 about the point (70, 28). The arcs run from -45 to 45 degrees and so
        // open to the right.
        const qreal r = 12 + i * 9;
        p.drawArc(QRectF(70 - r, 28 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    // The ground line is drawn with the pen of the waves, so it has their red and their width.
    p.drawLine(QPointF(2, 52), QPointF(118, 52));
    p.restore();
}
