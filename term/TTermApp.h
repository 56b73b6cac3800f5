// The whole program with the terminal front end: the start-up order, the
// event loop with the 100 ms timer, and the Exit action.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

class TQVMan;
class TQVSettingsRepository;
class TTerminalFrontEnd;
class TMainTimer;
class TSingleInstance;
class TAudioBackend;

struct TTermOptions {
    std::string CommandLine; // the argument text ("/minimize")
    int InputFd = 0;
    std::FILE* Output = stdout;
    TSingleInstance* Instance = nullptr; // the lock this copy holds, if any
    std::string Service = "2000";
    // The sound card; none: the machine's ALSA devices.
    std::function<std::unique_ptr<TAudioBackend>()> MakeBackend;
    // Called once the core exists, before the network starts: lets other
    // parts (messages, talk, audio) hook themselves in.
    std::function<void(TQVMan&, TTerminalFrontEnd&, TMainTimer&)> Extend;
};

int RunTerminal(const TTermOptions& options);
