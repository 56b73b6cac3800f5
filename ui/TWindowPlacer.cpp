#include "ui/TWindowPlacer.h"

#include "comm/present/SnapToWorkArea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// The screen the stored place lies on, else the window's own.
const QScreen* ScreenFor(const QWidget& window, QPoint corner) {
    if (const QScreen* display = QGuiApplication::screenAt(corner))
        return display;
    return window.screen();
}
} // namespace

TWindowPlacer::TWindowPlacer(QWidget& window) : QObject(&window) {}

QVFormState TWindowPlacer::Saved(const QWidget& window) {
    QVFormState state;
    state.Left = window.x(); // x() and y() are the frame's corner
    state.Top = window.y();
    state.Width = window.width();
    state.Height = window.height();
    return state;
}

void TWindowPlacer::Restore(QWidget& window, const QVFormState& stored) {
    Keep(window, {stored.Left, stored.Top}, {stored.Width, stored.Height});
    if (FrameOf(window).isNull())
        window.installEventFilter(new TWindowPlacer(window));
}

void TWindowPlacer::Keep(QWidget& window, QPoint frameCorner, QSize clientSize) {
    const QMargins frame = FrameOf(window);
    const int extraWidth = frame.left() + frame.right();
    const int extraHeight = frame.top() + frame.bottom();
    TWindowRect place{frameCorner.x(), frameCorner.y(), clientSize.width() + extraWidth,
                      clientSize.height() + extraHeight};
    if (const QScreen* display = ScreenFor(window, frameCorner)) {
        const QRect area = display->availableGeometry();
        place =
            KeepOnWorkArea({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, place);
    }
    const QSize client(place.Width - extraWidth, place.Height - extraHeight);
    if (client != window.size())
        window.resize(client);
    // Before the first show, move() places the frame's corner; the window
    // system puts the client area inside it once the frame exists.
    if (QPoint(place.Left, place.Top) != window.pos() || !window.isVisible())
        window.move(place.Left, place.Top);
}

bool TWindowPlacer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show)
        return false;
    auto& window = static_cast<QWidget&>(*watched);
    if (!window.isVisible() || FrameOf(window).isNull())
        return false;
    // Once is enough: from now on the window is the user's to move.
    window.removeEventFilter(this);
    deleteLater();
    Keep(window, window.pos(), window.size());
    return false;
}
