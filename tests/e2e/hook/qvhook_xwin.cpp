// Test helper for the hot key tests: small X11 windows standing in for the
// program's windows, and checks of what is on top and focused.
//
//   qvhook_xwin window TITLE CLASS LOG   map a window, print its id, log keys
//   qvhook_xwin wait-front ID            until ID is the top, focused window
//   qvhook_xwin wait-state ID STATE      until ID is viewable|iconic|withdrawn
//   qvhook_xwin wait-wm                  until a window manager runs
//   qvhook_xwin raise-first-copy         what a second start does
//   qvhook_xwin wait-class CLASS         until a window of CLASS is shown; prints its id
//   qvhook_xwin close ID                 ask ID to close, as its close box does
// The waits give up after 20 seconds and print what they saw.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/TX11WindowFinder.h"

namespace {

constexpr auto Deadline = std::chrono::seconds(20);

template <typename Check> bool WaitFor(Check check) {
    auto end = std::chrono::steady_clock::now() + Deadline;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void Activate(Display* display, Window window) {
    if (!TX11WindowFinder().WindowManagerRuns()) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from the window's own program
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

int RunWindow(const char* title, const char* windowClass, const char* logPath) {
    FILE* log = std::fopen(logPath, "a");
    Display* display = XOpenDisplay(nullptr);
    if (log == nullptr || display == nullptr)
        return 2;
    Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 320, 200, 1, 0, 0xffffff);
    XStoreName(display, window, title);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    XClassHint hint{const_cast<char*>("quorvane"), const_cast<char*>(windowClass)};
    XSetClassHint(display, window, &hint);
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, window, &wmHints);
    XSelectInput(display, window,
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    // A window manager that is still starting may drop the map request:
    // ask again every second until the window is on screen.
    for (bool mapped = false; !mapped;) {
        XMapWindow(display, window);
        XFlush(display);
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (XPending(display) == 0 && poll(&connection, 1, 1000) == 0)
            continue;
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            mapped = event.type == MapNotify;
        }
    }
    std::printf("%lu\n", window);
    std::fflush(stdout);
    Atom restore = XInternAtom(display, TX11WindowFinder::RestoreRequestAtom, False);
    bool restoring = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // Asked to come back from hiding: show, raise and activate, as the
        // program's own windows do.
        if (event.type == ClientMessage && event.xclient.message_type == restore) {
            restoring = true;
            XMapRaised(display, window);
            XFlush(display);
        }
        if (event.type == MapNotify && restoring) {
            restoring = false;
            Activate(display, window);
        }
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(keysym);
        std::fprintf(log, "%s %s state=%#x\n", event.type == KeyPress ? "press" : "release",
                     name != nullptr ? name : "?", event.xkey.state);
        std::fflush(log);
    }
}

std::string Describe(TX11WindowFinder& finder, std::uint32_t id) {
    std::string text;
    for (const TX11TopWindow& window : finder.TopLevelWindows())
        if (!window.Class.empty())
            text += std::to_string(window.Id) + (window.Viewable ? " viewable " : " hidden ") +
                    (window.Iconic ? "iconic " : "") + window.Class + "\n";
    return text + "focus " + std::to_string(finder.FocusWindow()) + ", wanted " +
           std::to_string(id) + "\n";
}

bool IsFront(std::uint32_t id) {
    TX11WindowFinder finder;
    for (const TX11TopWindow& window : finder.TopLevelWindows()) {
        if (!window.Viewable || window.Class.empty())
            continue;
        std::uint32_t focus = finder.FocusWindow();
        return window.Id == id && (focus == window.Id || focus == window.Frame);
    }
    return false;
}

std::string StateOf(std::uint32_t id) {
    TX11WindowFinder finder;
    for (const TX11TopWindow& window : finder.TopLevelWindows())
        if (window.Id == id)
            return window.Viewable ? "viewable" : window.Iconic ? "iconic" : "withdrawn";
    return "missing";
}

std::uint32_t ShownWindowOf(const std::string& windowClass) {
    TX11WindowFinder finder;
    for (const TX11TopWindow& window : finder.TopLevelWindows())
        if (window.Class == windowClass && window.Viewable)
            return window.Id;
    return 0;
}

int Close(std::uint32_t id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, id, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}

int Fail(const std::string& what, std::uint32_t id) {
    TX11WindowFinder finder;
    std::fprintf(stderr, "%s\n%s", what.c_str(), Describe(finder, id).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "window" && argc == 5)
        return RunWindow(argv[2], argv[3], argv[4]);
    if (command == "wait-front" && argc == 3) {
        auto id = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
        return WaitFor([&] { return IsFront(id); }) ? 0 : Fail("not in front", id);
    }
    if (command == "wait-state" && argc == 4) {
        auto id = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
        std::string wanted = argv[3];
        return WaitFor([&] { return StateOf(id) == wanted; }) ? 0 : Fail("not " + wanted, id);
    }
    if (command == "state" && argc == 3) {
        std::puts(StateOf(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0))).c_str());
        return 0;
    }
    if (command == "wait-wm")
        return WaitFor([] { return TX11WindowFinder().WindowManagerRuns(); }) ? 0 : 1;
    if (command == "wait-class" && argc == 3) {
        std::uint32_t id = 0;
        if (!WaitFor([&] { return (id = ShownWindowOf(argv[2])) != 0; }))
            return Fail(std::string("no shown window of class ") + argv[2], 0);
        std::printf("%u\n", id);
        return 0;
    }
    if (command == "close" && argc == 3)
        return Close(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0)));
    if (command == "raise-first-copy")
        return TX11WindowFinder::RaiseFirstCopy() ? 0 : 1;
    std::fprintf(stderr, "usage: see the top of qvhook_xwin.cpp\n");
    return 2;
}
