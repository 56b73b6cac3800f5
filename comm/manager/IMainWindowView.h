// What the manager and the main timer change on the main window, besides
// the user list, the status line and the tray. The Qt window and the
// terminal front end each implement it.
#pragma once

#include "sound/TLevelMeter.h"

class IMainWindowView {
public:
    virtual ~IMainWindowView() = default;
    // The menu command "&Refresh user list".
    virtual void SetRefreshCommandEnabled(bool enabled) = 0;
    virtual void MinimizeApplication() = 0;
    virtual bool OptionsDialogVisible() const = 0;
    // Snd/SndNE and Mic/MicNE.
    virtual void ShowSoundIcons(bool playing, bool recording) = 0;
    virtual void DrawLevelMeters(const TMeterPicture& input, const TMeterPicture& output) = 0;
    // The talk button SBCall.
    virtual void SetCallButtonEnabled(bool enabled) = 0;
};
