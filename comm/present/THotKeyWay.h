// How the restore key (Ctrl+Alt+N) reaches the program in this desktop
// session, and whether the user is told that it does not.
#pragma once

enum class THotKeyWay {
    X11Hook,    // an X display: the hot key library watches the keyboard
    Portal,     // a Wayland session whose desktop portal binds global shortcuts
    Unavailable // a Wayland session without: the key cannot reach us
};

class THotKeyWays {
public:
    // `portalBound`: the portal offered global shortcuts and bound ours.
    static THotKeyWay For(bool x11Display, bool portalBound);

    // True once per run, for a session where the key does not reach us, so
    // that the user hears of it once and not at every retry. Without an X
    // display or a Wayland session there is no desktop to tell anything.
    bool ShouldTell(THotKeyWay way, bool waylandSession);

private:
    bool Told = false;
};
