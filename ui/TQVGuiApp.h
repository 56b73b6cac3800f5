#pragma once
// The whole program with the window front end: the start-up order of the
// windows, the first show, the 100 ms timer, the tray and the Exit action.
#include <functional>
#include <memory>
#include <string>

class TAudioBackend;
class TQVMan;
class TSound;
class TMainTimer;
class TQuorvaneMainForm;
class TSingleInstance;

struct TGuiOptions {
    int Argc = 0;
    char** Argv = nullptr;
    std::string CommandLine; // the argument text ("/minimize")
    TSingleInstance* Instance = nullptr;
    std::string Service = "2000";
    // The sound card; none: the machine's ALSA devices.
    std::function<std::unique_ptr<TAudioBackend>()> MakeBackend;
    // Called once the core and the windows exist, before the network starts.
    std::function<void(TQVMan&, TQuorvaneMainForm&, TMainTimer&, TSound&)> Extend;
};

// True where a window front end can run: an X11 or Wayland display, or a
// Qt platform chosen explicitly (offscreen in tests).
bool GuiAvailable();
int RunGui(const TGuiOptions& options);
