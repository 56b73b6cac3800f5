// The window search of a second start and of the hot key, on the display in
// $DISPLAY (run it under Xvfb), with 10, 100 and 400 other top-level windows
// besides the program's main window.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstring>
#include <vector>

#include "platform/TX11WindowFinder.h"

namespace {

// Creates `count` mapped windows and one hidden main window; removes them all.
class TWindowCrowd {
public:
    explicit TWindowCrowd(int count) : Conn(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(Conn))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Conn)).data;
        for (int i = 0; i <= count; ++i) {
            xcb_window_t window = xcb_generate_id(Conn);
            xcb_create_window(Conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 50, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            const char* title = i == 0 ? "Quorvane Free [bench]" : "Another program";
            const char wmClass[] = "quorvane\0TQuorvaneMainForm";
            xcb_change_property(Conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                                XCB_ATOM_STRING, 8, std::strlen(title), title);
            if (i == 0)
                xcb_change_property(Conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                    XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
            else
                xcb_map_window(Conn, window);
            Windows.push_back(window);
        }
        free(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr));
    }
    ~TWindowCrowd() { xcb_disconnect(Conn); } // the server destroys the windows
    bool Ready() const { return !xcb_connection_has_error(Conn); }

private:
    xcb_connection_t* Conn;
    std::vector<xcb_window_t> Windows;
};

void BM_FindProgramWindows(benchmark::State& state) {
    TWindowCrowd crowd(static_cast<int>(state.range(0)));
    TX11WindowFinder finder;
    if (!crowd.Ready() || !finder.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        std::vector<TX11TopWindow> windows = finder.TopLevelWindows();
        benchmark::DoNotOptimize(TX11WindowFinder::Choose(windows).Front());
    }
}
BENCHMARK(BM_FindProgramWindows)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
