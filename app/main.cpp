// Entry point: the command line, the single-instance rule and the choice of
// front end.
#include "platform/AppPaths.h"
#include "platform/TSingleInstance.h"
#include "platform/TX11WindowFinder.h"
#include "platform/audio/TAudioBackendChoice.h"
#include "platform/audio/TAudioBackendRegistry.h"
#include "term/TTermApp.h"
#include "term/TTerminalFrontEnd.h"
#ifdef QV_HAVE_QT
#include "ui/TQVGuiApp.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

struct TCommandLine {
    bool Terminal = false;
    bool Help = false;
    bool Version = false;
    std::string AppDir;
    TAudioBackendChoice Audio;
    std::string ArgumentText; // what is left, as the program's own argument
    std::string Error;
};

TCommandLine Parse(int argc, char** argv) {
    TCommandLine cl;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--terminal") {
            cl.Terminal = true;
        } else if (a == "--help" || a == "-h") {
            cl.Help = true;
        } else if (a == "--version") {
            cl.Version = true;
        } else if (a == "--appdir") {
            if (i + 1 >= argc) {
                cl.Error = "--appdir needs a folder";
                return cl;
            }
            cl.AppDir = argv[++i];
        } else if (a.rfind("--appdir=", 0) == 0) {
            cl.AppDir = a.substr(9);
        } else if (cl.Audio.Take(a)) {
            // a sound card option
        } else if (a.size() > 1 && a[0] == '-') {
            // A mistyped option must not start a copy that joins the network.
            cl.Error = "unknown option " + a;
            return cl;
        } else {
            // Other words are the program's own argument text ("/minimize"),
            // which ignores what it does not know.
            cl.ArgumentText += (cl.ArgumentText.empty() ? "" : " ") + a;
        }
    }
    cl.Error = cl.Audio.Error();
    return cl;
}

const char* const Usage =
    "Usage: Quorvane [--terminal] [--appdir DIR] [--audio=NAME] [--virtual-in=WAV ...]\n"
    "                [/minimize]\n";

void PrintHelp() {
    std::printf("%s"
                "\n"
                "A serverless voice and text communicator for the local network.\n"
                "\n"
                "  --terminal    run the terminal front end even where a display exists\n"
                "                (it starts by itself when no display is found)\n"
                "  --appdir DIR  application folder: settings file, messages log; resource\n"
                "                folders missing there are taken from the program's folder\n"
                "%s"
                "  /minimize     start minimised to the tray\n"
                "  --help        this text\n"
                "  --version     the version of the program\n"
                "\n"
                "Only one copy runs per user session (per XDG_RUNTIME_DIR): a second start\n"
                "brings the first forward and ends. SIGINT and SIGTERM leave as Exit does,\n"
                "so the other users see this copy go.\n"
                "\n"
                "Terminal front end: one line per event (ROW+, ROW-, ROW~, STATUS, TRAY ...);\n"
                "text from the network is printed with control characters made visible.\n"
                "Input lines, also from a pipe (end of input does not end the program):\n"
                "%s",
                Usage, TAudioBackendChoice::HelpText().c_str(),
                TTerminalFrontEnd::HelpText().c_str());
}

// A DISPLAY that names no reachable X server (a stale variable in an ssh
// session, say) is no display: the window toolkit would abort at once.
bool DisplayReachable() {
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* q = std::getenv("QT_QPA_PLATFORM");
    if ((w && *w) || (q && *q))
        return true;
    const char* x = std::getenv("DISPLAY");
    return x && *x && TX11WindowFinder().Connected();
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

#ifdef QV_WINDOW_PROGRAM
// The windows live in a program of their own beside this one, so that the
// terminal front end never maps Qt. It takes over this process (and the
// command line) before anything else is set up; it returns only when the
// program is missing (false) or could not be started (true).
bool StartWindowProgram(char** argv) {
    const std::string dir = AppPaths::ExecutableDir();
    for (const std::string& path :
         {AppPaths::Join(dir, QV_WINDOW_PROGRAM),
          AppPaths::Join(AppPaths::Join(dir, QV_BIN_TO_LIBEXEC), QV_WINDOW_PROGRAM)}) {
        if (access(path.c_str(), X_OK) != 0)
            continue;
        execv(path.c_str(), argv);
        std::fprintf(stderr, "Quorvane: %s: %s\n", path.c_str(), std::strerror(errno));
        return true;
    }
    return false;
}
#endif

} // namespace

namespace {
int Run(int argc, char** argv);
}

int main(int argc, char** argv) {
    // Whatever escapes the front ends is reported, and the run counts as failed.
    try {
        // A start of this program as a sound backend's helper does that and
        // nothing else.
        if (const int helped = TAudioBackendRegistry::RunHelperIfAsked(argc, argv); helped >= 0)
            return helped;
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorvane: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Quorvane: unexpected error\n");
    }
    return 1;
}

namespace {

int Run(int argc, char** argv) {
    TCommandLine cl = Parse(argc, argv);
    if (!cl.Error.empty()) {
        std::fprintf(stderr, "Quorvane: %s\n%sSee Quorvane --help for the options.\n",
                     cl.Error.c_str(), Usage);
        return 2;
    }
    if (cl.Version) {
        std::printf("Quorvane %s\n", QV_VERSION_TEXT);
        return 0;
    }
    if (cl.Help) {
        PrintHelp();
        return 0;
    }
#ifdef QV_WINDOW_PROGRAM
    bool windowProgramFailed = false;
    if (!cl.Terminal && DisplayReachable())
        windowProgramFailed = StartWindowProgram(argv);
#endif
    if (!cl.AppDir.empty())
        AppPaths::SetAppDir(cl.AppDir);
    // An installed copy keeps the user's settings and log in the user's
    // config folder; its first start makes it (a failure shows at the save).
    AppPaths::PrepareUserFolders();

    TSingleInstance instance;
    const TSingleInstance::Result started = instance.Acquire();
    if (!instance.Problem().empty())
        std::fprintf(stderr, "Quorvane: %s\n", instance.Problem().c_str());
    if (started == TSingleInstance::Result::Second) {
        // A first copy with windows is raised on the display; a terminal one
        // hears it through the channel and says so.
        bool raised = HasDisplay() && TX11WindowFinder::RaiseFirstCopy();
        bool told = instance.NotifyFirst();
        std::printf("Quorvane is already running%s\n",
                    raised || told ? "; it was asked to come forward" : "");
        return 0;
    }

#ifdef QV_HAVE_QT
    if (!cl.Terminal && GuiAvailable() && DisplayReachable()) {
        TGuiOptions gui;
        gui.Argc = argc;
        gui.Argv = argv;
        gui.CommandLine = cl.ArgumentText;
        gui.Instance = &instance;
        gui.MakeBackend = [audio = cl.Audio] { return audio.Make(); };
        return RunGui(gui);
    }
#endif
    TTermOptions options;
    options.CommandLine = cl.ArgumentText;
    options.Instance = &instance;
    options.MakeBackend = [audio = cl.Audio] { return audio.Make(); };
    if (!cl.Terminal) {
        // The window front end joins here; until then, and wherever no
        // display exists, the terminal serves.
        bool noWindows = true;
#ifdef QV_WINDOW_PROGRAM
        noWindows = !windowProgramFailed;
#endif
        std::printf("INFO %s: starting the terminal front end\n",
                    !HasDisplay()         ? "no display found"
                    : !DisplayReachable() ? "the display cannot be reached"
                    : noWindows           ? "no window front end in this build"
                                          : "the window program could not be started");
        std::fflush(stdout);
    }
    return RunTerminal(options);
}

} // namespace
