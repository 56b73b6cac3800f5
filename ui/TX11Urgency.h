#pragma once
class QWidget;

// The window's urgency hint, set and cleared by us. Qt's own alert gives up
// on a window it still believes active, which a minimised window often is
// when the window manager leaves the focus nowhere else. Only the xcb
// platform has it; elsewhere this does nothing.
class TX11Urgency {
public:
    static void Set(QWidget* window, bool urgent);
};
