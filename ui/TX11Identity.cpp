#include "ui/TX11Identity.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display* X11Display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
} // namespace

bool TX11Identity::HaveX11Display() {
    return X11Display() != nullptr;
}

TX11Identity::TX11Identity(QWidget* window, const char* className)
    : QObject(window), ClassName(className) {}

void TX11Identity::Apply(QWidget* window, const char* className) {
    auto* identity = new TX11Identity(window, className);
    window->installEventFilter(identity);
    if (window->testAttribute(Qt::WA_WState_Created))
        SetClassHint(window, identity->ClassName);
}

bool TX11Identity::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        SetClassHint(static_cast<QWidget*>(watched), ClassName);
    return false;
}

void TX11Identity::SetClassHint(QWidget* window, const QByteArray& className) {
    Display* display = X11Display();
    if (!display || !window->windowHandle())
        return;
    QByteArray instance = QGuiApplication::applicationName().toLocal8Bit();
    if (instance.isEmpty())
        instance = "Quorvane";
    QByteArray name = className;
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = name.data();
    XSetClassHint(display, static_cast<Window>(window->winId()), &hint);
    XFlush(display);
}

QByteArray TX11Identity::ClassOf(QWidget* window) {
    Display* display = X11Display();
    if (!display || !window->windowHandle())
        return {};
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, static_cast<Window>(window->winId()), &hint))
        return {};
    QByteArray result = hint.res_class ? QByteArray(hint.res_class) : QByteArray();
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}
