#include "comm/present/TTrayPresence.h"

TWindowMove TTrayPresence::TrayReported(bool available, TWindowPlace window) {
    if (available == TrayThere)
        return TWindowMove::Stay;
    TrayThere = available;
    if (available)
        // A copy started minimised before the panel goes where it would
        // have gone with a panel: into the tray.
        return window == TWindowPlace::Minimized ? TWindowMove::Hide : TWindowMove::Stay;
    // The icon went with the tray. A minimised window still has the
    // taskbar, if any; a hidden one would have no way back, and a panel that
    // dies often takes the taskbar with it, so it comes back in full.
    return window == TWindowPlace::Hidden ? TWindowMove::Show : TWindowMove::Stay;
}
