#include "comm/core/TQVCore.h"

#include "platform/IGuiDispatcher.h"
#include "platform/audio/TAudioDevice.h"

TQVCore::TQVCore(std::unique_ptr<TAudioBackend> backend, IGuiDispatcher& gui)
    : Session(Man, Repository), Timer(Man), Engine(Sound, Man), Voice(Man, Engine, &Timer, &gui),
      Files(Man, gui), Gui(gui) {
    Sound.SetBackend(std::move(backend));
    Engine.SetLink(&Voice.Context);
}

TQVCore::~TQVCore() = default;

void TQVCore::LoadSettings(const std::string& commandLine) {
    Session.LoadSettings();
    Timer.SetCommandLine(commandLine);
}

TQVCore::TStartResult TQVCore::Start(const std::string& service) {
    TStartResult result;
    // Before the first WhoIsThere, so that every peer that answers it gets
    // our hello.
    if (Files.Start(TFileTransfers::DefaultConfigDir(), TFileTransfers::PreferredPort,
                    result.FilesError)) {
        Timer.TickExtensions = [this] { Files.ExtensionPeers()->Tick(); };
        Timer.ExtensionsWaiting = [this] { return Files.ExtensionPeers()->AsksWaiting(); };
    }
    result.NetworkOpened = Session.StartNetwork(Gui, service);
    result.SoundCard = Session.StartSound(Sound, Timer);
    return result;
}
