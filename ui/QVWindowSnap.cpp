#include "ui/QVWindowSnap.h"

#include "comm/present/SnapToWorkArea.h"

#include <QScreen>
#include <QWidget>

void SnapMovedWindow(QWidget& window, bool& snapping) {
    QScreen* display = window.screen();
    if (snapping || !display || !window.isVisible())
        return;
    const QRect area = display->availableGeometry();
    const QRect frame = window.frameGeometry();
    const TWindowPlace snapped =
        SnapToWorkArea({area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                       {frame.left(), frame.top(), frame.width(), frame.height()});
    if (snapped.Left != frame.left() || snapped.Top != frame.top()) {
        snapping = true;
        window.move(snapped.Left, snapped.Top);
        snapping = false;
    }
}
