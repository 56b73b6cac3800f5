#include "term/TTermApp.h"

#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/manager/TQVSession.h"
#include "net/TUDPServer.h"
#include "platform/TGuiCallQueue.h"
#include "platform/TSingleInstance.h"
#include "platform/audio/TAudioBackendRegistry.h"
#include "settings/TQVSettingsRepository.h"
#include "sound/TSound.h"
#include "term/TTermEventLoop.h"
#include "term/TTermMessages.h"
#include "term/TTermText.h"
#include "term/TTermVoice.h"
#include "term/TTerminalFrontEnd.h"

#include <csignal>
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
    TSound sound;
    sound.SetBackend(options.MakeBackend ? options.MakeBackend()
                                         : TAudioBackendRegistry::MakeDefault());
    TQVSettingsRepository repository;
    TQVMan man;
    TQVSession session(man, repository);
    session.LoadSettings();

    TTerminalFrontEnd front(man, options.Output);
    front.Attach();
    TMainTimer timer(man);
    timer.SetCommandLine(options.CommandLine);

    session.SetupIdentity();
    session.ChooseNick();
    front.PrintCaption();
    man.Tray->SetTrayIcon(TrayAction::Add, -1, man.MainCaption());

    bool exiting = false;
    auto exitAction = [&] {
        if (exiting)
            return;
        exiting = true;
        session.Exit();
        front.Print("EXIT");
        loop.Quit(0);
    };
    front.OnExit = exitAction;
    front.OnNickChosen = [&](const std::string& nick) { session.SetNickname(nick); };
    TTermMessages messages(man, front);
    front.OnTypedText = [&](const std::string& text) { messages.TypedText(text); };
    TTermVoice voice(man, sound, timer, gui, front);
    front.OnCommand = [&](const std::string& name, const std::string& argument) {
        return voice.Command(name, argument) || messages.Command(name, argument);
    };
    if (options.Extend)
        options.Extend(man, front, timer);

    bool opened = session.StartNetwork(gui, options.Service);
    if (!opened)
        front.Info("the control port " + options.Service +
                   " could not be opened: this copy hears nobody");
    session.StartSound(sound, timer);
    front.Print("READY nick=" + TermText::Visible(man.Net.Nick) +
                " address=" + TermText::Visible(man.Net.PrimaryAddress()) +
                " targets=" + TermText::Visible(Join(session.Control()->Targets)));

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
    loop.SetTimer(TMainTimer::PeriodMs, [&] { timer.Tick(); });
    return loop.Run();
}
