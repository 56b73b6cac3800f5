#pragma once
// The Qt side of the work-area snap: both windows call this from their
// moveEvent, so a dragged window sticks to the edges of the desktop.

class QWidget;

// Moves a visible window to where the snap rule puts it. `snapping` guards
// against the move event that our own move() raises.
void SnapMovedWindow(QWidget& window, bool& snapping);

// Puts a window in the middle of its screen's work area.
void CentreOnWorkArea(QWidget& window);
