// The tray rule: the program lives in the tray only while a tray is really
// there. Panels start after the program at login and restart while it runs,
// so the tray comes and goes; a window must never be left hidden with no
// icon to bring it back.
#pragma once

enum class TWindowPlace { Shown, Minimized, Hidden };
enum class TWindowMove { Stay, Show, Minimize, Hide };

class TTrayPresence {
public:
    bool Available() const { return TrayThere; }
    // Where closing, Esc, "/minimize" and the tray click put the window.
    TWindowMove PutAway() const { return TrayThere ? TWindowMove::Hide : TWindowMove::Minimize; }
    // The window was minimised: with a tray it lives there only, without one
    // it stays on the taskbar.
    TWindowMove Minimized() const { return TrayThere ? TWindowMove::Hide : TWindowMove::Stay; }
    // The front end's latest look at the tray; what to do with the window
    // when the tray came or went.
    TWindowMove TrayReported(bool available, TWindowPlace window);

private:
    bool TrayThere = false;
};
