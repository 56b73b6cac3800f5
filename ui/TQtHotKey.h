#pragma once
// The restore key (Ctrl+Alt+N) in the session the program runs in: the hot
// key library under X11, the desktop portal's global shortcut under a
// Wayland compositor that offers one; where neither, the status line says
// once that the key is not available (the Help page says how to get the
// window back then).
#include "comm/present/THotKeyWay.h"
#include "platform/TQuorvaneHookLoader.h"
#include "ui/TPortalShortcuts.h"

class TQVMan;
class TQuorvaneMainForm;

class TQtHotKey {
public:
    TQtHotKey(TQVMan& man, TQuorvaneMainForm& mainForm) : Man(man), MainForm(mainForm) {}

    // `x11Display`: the windows are on an X server (the hook can watch it);
    // `waylandSession`: they are on a Wayland compositor.
    void Start(bool x11Display, bool waylandSession);
    // At Exit.
    void Stop() { Hook.Remove(); }
    THotKeyWay Way() const { return Current; }

private:
    void Settle(THotKeyWay way, bool waylandSession);

    TQVMan& Man;
    TQuorvaneMainForm& MainForm;
    TQuorvaneHookLoader Hook;
    TPortalShortcuts Portal;
    THotKeyWays Ways;
    THotKeyWay Current = THotKeyWay::Unavailable;
};
