// Where the main window is and whether a tray can hold its icon, as the
// window front end sees them; the main timer asks every tick and moves the
// window by the tray rule. A front end without windows sets none.
//
// Where the desktop tells when a tray comes or goes, the front end says so
// (TrayChangesReported) and calls TMainTimer::TrayChanged() on each change;
// the idle timer then need not wake to look.
#pragma once

#include "comm/present/TTrayPresence.h"

class IWindowPlacement {
public:
    virtual ~IWindowPlacement() = default;
    // A notification area (system tray) is there to hold our icon now.
    virtual bool TrayAvailable() const = 0;
    // Every change of TrayAvailable() is followed by TMainTimer::TrayChanged().
    virtual bool TrayChangesReported() const { return false; }
    virtual TWindowPlace WindowPlace() const = 0;
    virtual void MoveWindow(TWindowMove move) = 0;
};
