// Test helper: a real Qt window with the program's X11 class, whose native
// window Qt replaces (turning "stay on top" on while it is hidden makes the
// xcb platform create a new X window at the next show). Prints the two X
// window ids and exits 0 once the new one carries the class too, 1 if it
// has not within the deadline.
#include "ui/TX11Identity.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {
bool HasClass(QWidget& window) {
    return QTest::qWaitFor([&] { return TX11Identity::ClassOf(&window) == "TProbeForm"; }, 20000);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!TX11Identity::HaveX11Display())
        return 2;
    QWidget window;
    window.setWindowTitle("Quorvane Free [probe]");
    window.resize(200, 100);
    TX11Identity::Apply(&window, "TProbeForm");
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !HasClass(window))
        return 1;
    const WId first = window.windowHandle()->winId();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const bool named = HasClass(window);
    std::printf("%lx %lx %s\n", static_cast<unsigned long>(first),
                static_cast<unsigned long>(window.windowHandle()->winId()),
                TX11Identity::ClassOf(&window).constData());
    return named ? 0 : 1;
}
