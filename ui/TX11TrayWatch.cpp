#include "ui/TX11TrayWatch.h"

#include "ui/QVX11Display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdint>
#include <string>
#include <xcb/xcb.h>

namespace {
// The wire layout of XFixes' SelectionNotify as xcb hands it to Qt.
struct TSelectionNotify {
    // These fields cover the first 16 bytes of the event, with Selection at offset 12; their order
    // and sizes must stay as they are, because the raw message is cast to this type.
    uint8_t ResponseType;
    uint8_t Subtype;
    uint16_t Sequence;
    uint32_t Window;
    uint32_t Owner;
    uint32_t Selection;
};

bool StatusNotifierWatcherRuns() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}
} // namespace

TX11TrayWatch* TX11TrayWatch::Install(QObject* parent, TChanged changed) {
    Display* display = X11Display();
    if (display == nullptr || StatusNotifierWatcherRuns())
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 2, minor = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase) ||
        !XFixesQueryVersion(display, &major, &minor))
        return nullptr;
    const int screen = DefaultScreen(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, name.c_str(), False);
    XFixesSelectSelectionInput(display, RootWindow(display, screen), selection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XFlush(display);
    auto* watch = new TX11TrayWatch(parent, std::move(changed), display, selection,
                                    eventBase + XFixesSelectionNotify);
    qGuiApp->installNativeEventFilter(watch);
    return watch;
}

TX11TrayWatch::TX11TrayWatch(QObject* parent, TChanged changed, void* display,
                             unsigned long selection, int notifyEvent)
    : QObject(parent), XDisplay(display), Changed(std::move(changed)), Selection(selection),
      NotifyEvent(notifyEvent) {}

bool TX11TrayWatch::TrayOwned() const {
    return XGetSelectionOwner(static_cast<Display*>(XDisplay), Selection) != None;
}

bool TX11TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const TSelectionNotify*>(message);
    // The type must be checked first, since Selection has meaning only in this kind of event. The
    // event's Owner is left unused: after two quick changes both queued calls report the state at
    // the time they run.
    if ((event->ResponseType & 0x7f) != NotifyEvent || event->Selection != Selection)
        return false;
    // Leave the native event handler before the window changes state.
    QMetaObject::invokeMethod(
        this, [this] { Changed(TrayOwned()); }, Qt::QueuedConnection);
    return true;
}
