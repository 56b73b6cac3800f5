#include "comm/core/TQVCore.h"

#include "comm/core/TCoreTexts.h"
#include "platform/AppPaths.h"
#include "platform/IGuiDispatcher.h"
#include "platform/audio/TAudioDevice.h"

TQVCore::TQVCore(std::unique_ptr<TAudioBackend> backend, IGuiDispatcher& gui)
    : Session(Man, Repository), Timer(Man), Engine(Sound, Man), Voice(Man, Engine, &Timer, &gui),
      Files(Man.Peers(), Man.Notices(), gui), Gui(gui) {
    Sound.SetBackend(std::move(backend));
    Engine.SetLink(&Voice.Context);
}

TQVCore::~TQVCore() = default;

void TQVCore::LoadSettings(const std::string& commandLine) {
    Session.LoadSettings();
    Timer.SetCommandLine(commandLine);
}

void TQVCore::ApplyLanguage(const TQVLanguage::Texts& mainForm) {
    CoreTexts::Apply(mainForm, Voice.Context.Texts, Man.Notices().Texts);
}

void TQVCore::ApplyTransferLanguage(const TQVLanguage::Texts& transfers) {
    CoreTexts::ApplyTransfers(transfers, Man.Notices().Texts);
    Files.SetTexts(transfers);
}

void TQVCore::LoadLanguage() {
    const std::string language = Man.LanguageFile();
    if (language.empty())
        return;
    const std::string path =
        TQVLanguage::LanguageFilePath(Man.AppDir(), AppPaths::DataDir(), language);
    ApplyLanguage(TQVLanguage::LoadSection(path, QVLanguageSection::QuorvaneMainForm));
    ApplyTransferLanguage(TQVLanguage::LoadSection(path, QVLanguageSection::FileTransfers));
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
