// Test helper: a real Qt main window with the program's title and class that
// loads the hot key library the way the program does, then hides itself
// ("hide": into the tray) or minimises ("minimize"). It prints "hidden" and
// exits 0 with "restored" once it is shown, normal and active again.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "platform/TQuorvaneHookLoader.h"
#include "ui/TX11Identity.h"
#include "ui/TX11RestoreRequest.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool minimise = QByteArray(argv[2]) == "minimize";
    TQuorvaneHookLoader hook(argv[1]);
    if (!hook.Install())
        return 3;

    QWidget window;
    window.setWindowTitle("Quorvane Free [qt]");
    window.resize(320, 200);
    new QLabel("Quorvane", &window);
    TX11Identity::Apply(&window, "TQuorvaneMainForm");
    TX11RestoreRequest::Install(&window);
    window.show();

    // hidden: asked to hide; announced: the hiding is complete, which for
    // Qt includes dropping the focus (it waits a moment for the focus to come
    // back before it lets go; a restore before that would leave Qt thinking
    // the window is still inactive).
    bool hidden = false, announced = false;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!hidden && window.windowHandle() != nullptr && window.windowHandle()->isExposed()) {
            minimise ? window.showMinimized() : window.hide();
            hidden = true;
        } else if (hidden && !announced && QGuiApplication::focusWindow() == nullptr) {
            announced = true;
            std::printf("hidden %llu\n", static_cast<unsigned long long>(window.winId()));
            std::fflush(stdout);
        } else if (announced && window.isVisible() && !window.isMinimized() &&
                   window.isActiveWindow()) {
            std::printf("restored\n");
            std::fflush(stdout);
            app.quit();
        } else if (announced && ++ticks % 20 == 0) {
            std::fprintf(stderr, "visible %d minimised %d active %d\n", window.isVisible(),
                         window.isMinimized(), window.isActiveWindow());
        }
    });
    poll.start(50);
    return app.exec();
}
