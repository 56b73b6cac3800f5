#pragma once
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// Every picture of the program is drawn in code at the size asked for, so it
// stays sharp at 16 pixels and on high-DPI screens alike.
class TQVArtwork {
public:
    static constexpr int ListImageCount = 18;

    // The 18 pictures of the user list, the tray and the menus: 0-5 peer
    // states (idle, speaker, absent, conference owner, member, listener),
    // 6 talking, 7 ringing, 8 idle tray, 9 listener and 11 speaker for the
    // radio menu, 10 message, 12-17 the highlighted copies of 0-5.
    static QIcon ListImage(int index);
    static QIcon ApplicationIcon();

    enum class TGlyph { Talk, Conference, Radio, Message, Sound, SoundOff, Mic, MicOff };
    static QIcon Glyph(TGlyph glyph);

    // The About box logo inside the given box.
    static void PaintLogo(QPainter& painter, const QRectF& box);
};
