#pragma once
// The X display the windows are on, for the few things only Xlib does.

// Xlib's own declaration, so that its macros stay out of every includer.
typedef struct _XDisplay Display;

// Null unless Qt runs on X11 (xcb): under Wayland or offscreen there is
// none, whatever DISPLAY says.
Display* X11Display();
