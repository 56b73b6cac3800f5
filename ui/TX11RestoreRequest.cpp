#include "ui/TX11RestoreRequest.h"

#include "ui/QVX11Display.h"

#include <QGuiApplication>
#include <QWidget>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "platform/TX11WindowFinder.h"

void TX11RestoreRequest::Install(QWidget* window, std::function<void()> restore) {
    Display* display = X11Display();
    if (display == nullptr)
        return;
    unsigned long atom = XInternAtom(display, TX11WindowFinder::RestoreRequestAtom, False);
    if (!restore)
        restore = [window] {
            window->showNormal();
            window->raise();
            window->activateWindow();
        };
    qGuiApp->installNativeEventFilter(new TX11RestoreRequest(window, std::move(restore), atom));
}

TX11RestoreRequest::TX11RestoreRequest(QWidget* window, std::function<void()> restore,
                                       unsigned long atom)
    : QObject(window), Window(window), Restore(std::move(restore)), RequestAtom(atom) {}

bool TX11RestoreRequest::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events made with SendEvent: a client message, type 33, then arrives as
    // 161, and the mask gives 33 again.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != RequestAtom || client->window != Window->winId())
        return false;
    // Leave the native event handler before the window changes state.
    QMetaObject::invokeMethod(
        this, [this] { Restore(); }, Qt::QueuedConnection);
    return true;
}
