// Tells whether a top-level X11 window of a given class exists and is shown:
//   qv_x11_probe CLASS   prints "viewable", "unmapped" or "none"; exit 0 when found.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 3;
    Window root = XDefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    const char* found = "none";
    // Lists the direct children of the root only; windows nested deeper are not looked at.
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XClassHint hint{nullptr, nullptr};
            if (!XGetClassHint(display, children[i], &hint))
                continue;
            const bool match = hint.res_class && std::strcmp(hint.res_class, argv[1]) == 0;
            // Xlib allocated both strings, so they are freed before either way out of this pass,
            // and the comparison has to come first.
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (!match)
                continue;
            XWindowAttributes attributes;
            XGetWindowAttributes(display, children[i], &attributes);
            // An unmapped match does not end the search, since a later window of the same class
            // may be viewable and then decides the answer.
            found = attributes.map_state == IsViewable ? "viewable" : "unmapped";
            if (attributes.map_state == IsViewable)
                break;
        }
        XFree(children);
    }
    XCloseDisplay(display);
    std::puts(found);
    // An unmapped window counts as found and also gives 0.
    return std::strcmp(found, "none") == 0 ? 1 : 0;
}
