/*
 * Places windows by handing the screen's available area and the window's outer frame to the core's
 * rules as plain numbers, then moving the window to the answer.
 */
#include "ui/QVWindowSnap.h"

#include "comm/present/SnapToWorkArea.h"

#include <QScreen>
#include <QWidget>

namespace {
TWorkArea WorkAreaOf(const QScreen& display) {
    const QRect area = display.availableGeometry();
    // QRect's right() is left + width - 1, so one is added to get exclusive edges: an area 1920
    // wide at 0 has right() 1919 and gives 1920.
    return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}
} // namespace

void SnapMovedWindow(QWidget& window, bool& snapping) {
    QScreen* display = window.screen();
    if (snapping || !display || !window.isVisible())
        return;
    const QRect frame = window.frameGeometry();
    const TWindowRect snapped = SnapToWorkArea(
        WorkAreaOf(*display), {frame.left(), frame.top(), frame.width(), frame.height()});
    if (snapped.Left != frame.left() || snapped.Top != frame.top()) {
        snapping = true;
        window.move(snapped.Left, snapped.Top);
        snapping = false;
    }
}

void CentreOnWorkArea(QWidget& window) {
    const QScreen* display = window.screen();
    if (!display)
        return;
    const QSize size = window.frameGeometry().size();
    // Calls the three-argument overload, not this function. The frame's size is used because
    // move() places the frame's corner.
    const TWindowRect place = CentreOnWorkArea(WorkAreaOf(*display), size.width(), size.height());
    window.move(place.Left, place.Top);
}
