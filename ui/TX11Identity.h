#pragma once
#include <QObject>
#include <QPointer>
#include <QtGui/qwindowdefs.h>

class QWindow;

class QWidget;

// Gives a top-level window the X11 class name that a second start and the
// hot key look for. Only the xcb platform has X11 windows; elsewhere (the
// offscreen platform in tests, Wayland) this does nothing.
class TX11Identity : public QObject {
    Q_OBJECT
public:
    // Sets the class now and again whenever the native window is recreated
    // (turning "always on top" on or off does that).
    static void Apply(QWidget* window, const char* className);
    static bool HaveX11Display();
    // The class name on the window's native X11 window, empty when none.
    static QByteArray ClassOf(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TX11Identity(QWidget* window, const char* className);
    void WatchNativeWindow();
    void ApplyToNewNativeWindow();
    static bool SetClassHint(QWidget* window, const QByteArray& className);
    QWidget* Form;
    QPointer<QWindow> Watched;
    WId Named = 0; // the native window that has our class
    QByteArray ClassName;
};
