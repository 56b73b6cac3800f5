// Where the main window is and whether a tray can hold its icon, as the
// window front end sees them; the main timer asks every tick and moves the
// window by the tray rule. A front end without windows sets none.
#pragma once

#include "comm/manager/TTrayPresence.h"

class IWindowPlacement {
public:
    virtual ~IWindowPlacement() = default;
    // A notification area (system tray) is there to hold our icon now.
    virtual bool TrayAvailable() const = 0;
    virtual TWindowPlace WindowPlace() const = 0;
    virtual void MoveWindow(TWindowMove move) = 0;
};
