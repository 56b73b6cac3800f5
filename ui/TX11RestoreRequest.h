#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QWidget;

// Brings a hidden top-level window back when another program asks for it:
// a second start of Quorvane or the Ctrl+Alt+N hot key find the window on the
// X display and, since only its own program can show a hidden window
// properly, send it the restore request of TX11WindowFinder. Only the xcb
// platform has such requests; elsewhere Install does nothing.
class TX11RestoreRequest : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `restore` runs on the GUI thread for each request; by default the
    // window is shown normally, raised and activated. The filter lives as
    // long as the window.
    static void Install(QWidget* window, std::function<void()> restore = {});

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    TX11RestoreRequest(QWidget* window, std::function<void()> restore, unsigned long atom);
    QWidget* Window;
    std::function<void()> Restore;
    unsigned long RequestAtom;
};
