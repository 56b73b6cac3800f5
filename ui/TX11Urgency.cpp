#include "ui/TX11Urgency.h"

#include "ui/QVX11Display.h"

#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The window manager's "demands attention" state, for the ones that look
// at it rather than at the hint.
void SetDemandsAttention(Display* display, Window window, bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; // add or remove
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
    event.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
} // namespace

void TX11Urgency::Set(QWidget* window, bool urgent) {
    Display* display = X11Display();
    // Without this check winId() would create a native window just to flag it.
    if (!display || !window->windowHandle())
        return;
    const auto id = static_cast<Window>(window->winId());
    // XSetWMHints replaces the whole property, so the existing hints are the starting point; null
    // means none were set, and the zeroed struct stands in. Flags of 3 become 259 when urgent and
    // 3 again when cleared.
    XWMHints* hints = XGetWMHints(display, id);
    XWMHints fresh{};
    XWMHints* use = hints ? hints : &fresh;
    if (urgent)
        use->flags |= XUrgencyHint;
    else
        use->flags &= ~XUrgencyHint;
    XSetWMHints(display, id, use);
    if (hints)
        XFree(hints);
    SetDemandsAttention(display, id, urgent);
    XFlush(display);
}
