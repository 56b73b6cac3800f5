#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

// Tells when a system tray comes or goes on the X display: a panel's tray
// owns the selection _NET_SYSTEM_TRAY_S<screen> while it runs, and the
// XFixes extension reports every change of its owner (a new panel, one that
// quits, one that dies with its window or its connection). With it the
// window need not look for a tray on a timer. Only the xcb platform with
// XFixes has these reports; elsewhere Install gives nothing, and so it does
// where a StatusNotifier watcher runs on the session bus, since Qt may put
// the icon there instead, whatever panel owns the X tray.
class TX11TrayWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `changed` runs on the GUI thread, outside the native event handler,
    // after each change of the owner, with TrayOwned(). The watch lives as
    // long as `parent`.
    using TChanged = std::function<void(bool owned)>;
    static TX11TrayWatch* Install(QObject* parent, TChanged changed);

    // The X tray has an owner now (asked of the server, so it is true even
    // before Qt's own tray tracker has seen the change).
    bool TrayOwned() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    TX11TrayWatch(QObject* parent, TChanged changed, void* display, unsigned long selection,
                  int notifyEvent);
    void* XDisplay;
    TChanged Changed;
    unsigned long Selection;
    int NotifyEvent;
};
