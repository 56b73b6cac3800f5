#pragma once
// Where a window is saved and restored: the frame's top-left corner and the
// client area's size, the same geometry both ways, so a restart puts the
// window back exactly where it was. A restored window fits the work area
// and has its title bar on it.

#include "settings/QVWindowState.h"

#include <QObject>

class QWidget;

class TWindowPlacer : public QObject {
    Q_OBJECT
public:
    static QVFormState Saved(const QWidget& window);
    // Call before the window is first shown. The frame is not known yet
    // then; once the window manager has framed the window, the place is
    // checked again with the real frame.
    static void Restore(QWidget& window, const QVFormState& stored);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TWindowPlacer(QWidget& window);
    // Fits the frame into the work area; false while the frame is unknown.
    // Fits the frame into the work area.
    static void Keep(QWidget& window, QPoint frameCorner, QSize clientSize);
};
