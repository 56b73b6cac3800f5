#include "term/TTermApp.h"

#include "comm/core/TQVCore.h"
#include "comm/manager/TMainTimerPacer.h"
#include "net/TUDPServer.h"
#include "platform/TGuiCallQueue.h"
#include "platform/TSingleInstance.h"
#include "platform/audio/TAudioBackendRegistry.h"
#include "term/TTermEventLoop.h"
#include "term/TTermFiles.h"
#include "term/TTermMessages.h"
#include "term/TTermText.h"
#include "term/TTermVoiceCommands.h"
#include "term/TTerminalFrontEnd.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items)
        out += (out.empty() ? "" : ",") + s;
    return out.empty() ? "-" : out;
}

} // namespace

int RunTerminal(const TTermOptions& options) {
    TTermEventLoop::BlockTerminationSignals(); // before any other thread exists
    // A reader that goes away must not kill us before we can say Exit.
    std::signal(SIGPIPE, SIG_IGN);
    // The loop and the hand-over queue outlive everything that may post to
    // them, the receive thread in particular.
    TTermEventLoop loop;
    TGuiCallQueue gui;
    gui.AdoptCurrentThread();
    TQVCore core(options.MakeBackend ? options.MakeBackend() : TAudioBackendRegistry::MakeDefault(),
                 gui);
    TQVMan& man = core.Man;
    core.LoadSettings(options.CommandLine);
    core.LoadLanguage();

    TTerminalFrontEnd front(man, options.Output);
    front.Attach();
    core.SetupIdentity();
    core.Session.ChooseNick();
    front.PrintCaption();
    front.SetTrayIcon(TrayAction::Add, -1, man.MainCaption());

    bool exiting = false;
    auto exitAction = [&] {
        if (exiting)
            return;
        exiting = true;
        core.Exit();
        front.Print("EXIT");
        loop.Quit(0);
    };
    front.OnExit = exitAction;
    front.OnNickChosen = [&](const std::string& nick) { core.Session.SetNickname(nick); };
    TTermMessages messages(man, front);
    front.OnTypedText = [&](const std::string& text) { messages.TypedText(text); };
    TTermVoiceCommands voice(man, core.Voice, core.Engine, front);
    front.OnCommand = [&](const std::string& name, const std::string& argument) {
        return voice.Command(name, argument) || messages.Command(name, argument);
    };
    TTermFiles files(man, core.Files, front);
    front.OnFileCommand = [&](const std::string& name, const std::string& argument) {
        return files.Command(name, argument);
    };
    if (options.Extend)
        options.Extend(man, front, core.Timer);

    const TQVCore::TStartResult started = core.Start(options.Service);
    if (!started.FilesError.empty())
        front.Info("file transfer is off: " + started.FilesError);
    if (!started.NetworkOpened) {
        // Said where a person looks, not only in the event lines.
        std::fprintf(stderr,
                     "Quorvane: UDP port %s could not be opened (another program uses it): "
                     "this copy hears nobody\n",
                     options.Service.c_str());
        front.Info("the control port " + options.Service +
                   " could not be opened: this copy hears nobody");
    }
    front.Print("READY nick=" + TermText::Visible(man.Net().Nick) +
                " address=" + TermText::Visible(man.Net().PrimaryAddress()) +
                " targets=" + TermText::Visible(Join(core.Session.Control()->Targets)));

    // What the handlers of a batch of datagrams print goes out at once.
    loop.WatchFd(gui.WakeFd(), [&] {
        front.HoldOutput(true);
        gui.ProcessPending();
        front.HoldOutput(false);
    });
    if (options.Instance && options.Instance->ListenFd() >= 0) {
        TSingleInstance* instance = options.Instance;
        loop.WatchFd(instance->ListenFd(), [&front, instance] {
            if (instance->TakeRequest())
                front.Info("another copy was started; this one keeps running");
        });
    }
    loop.SetInput(options.InputFd, [&](const std::string& line) { front.HandleLine(line); });
    loop.SetSignalHandler(exitAction);
    // The 100 ms timer sleeps through the ticks that would only count.
    TMainTimerPacer pacer(core.Timer, TMainTimerPacer::MonotonicMs);
    loop.SetSchedule([&pacer] { return pacer.Settle(); }, [&pacer] { pacer.Wake(); });
    return loop.Run();
}
