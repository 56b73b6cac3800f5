#include "ui/TX11Identity.h"

#include "ui/QVX11Display.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool TX11Identity::HaveX11Display() {
    return X11Display() != nullptr;
}

TX11Identity::TX11Identity(QWidget* window, const char* className)
    : QObject(window), Form(window), ClassName(className) {}

void TX11Identity::Apply(QWidget* window, const char* className) {
    if (!HaveX11Display())
        return;
    auto* identity = new TX11Identity(window, className);
    window->installEventFilter(identity);
    if (window->windowHandle())
        identity->WatchNativeWindow();
}

bool TX11Identity::eventFilter(QObject* watched, QEvent* event) {
    // Qt may replace the native window while the widget and its QWindow
    // stay: the xcb platform creates a new X window when a window whose
    // stacking flags changed is shown again, and each new X window starts
    // with Qt's own class. So every event of the QWindow checks whether the
    // native window is still the one that got our class.
    if (watched == Form && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
        WatchNativeWindow();
    else if (watched == Watched)
        ApplyToNewNativeWindow();
    return false;
}

void TX11Identity::WatchNativeWindow() {
    QWindow* native = Form->windowHandle();
    if (native && native != Watched) {
        Watched = native;
        native->installEventFilter(this);
    }
    ApplyToNewNativeWindow();
}

void TX11Identity::ApplyToNewNativeWindow() {
    const QWindow* native = Form->windowHandle();
    if (!native || !native->handle() || native->winId() == Named)
        return;
    if (SetClassHint(Form, ClassName))
        Named = native->winId();
}

bool TX11Identity::SetClassHint(QWidget* window, const QByteArray& className) {
    Display* display = X11Display();
    if (!display || !window->windowHandle() || !window->windowHandle()->handle())
        return false;
    QByteArray instance = QGuiApplication::applicationName().toLocal8Bit();
    if (instance.isEmpty())
        instance = "Quorvane";
    QByteArray name = className;
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = name.data();
    // The QWindow's id: the widget's own winId() can still name a native
    // window that Qt has replaced.
    XSetClassHint(display, static_cast<Window>(window->windowHandle()->winId()), &hint);
    XFlush(display);
    return true;
}

QByteArray TX11Identity::ClassOf(QWidget* window) {
    Display* display = X11Display();
    if (!display || !window->windowHandle() || !window->windowHandle()->handle())
        return {};
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, static_cast<Window>(window->windowHandle()->winId()), &hint))
        return {};
    QByteArray result = hint.res_class ? QByteArray(hint.res_class) : QByteArray();
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}
