#include "ui/TQVGuiApp.h"
#include "ui/TQtMessageBox.h"

#include "comm/core/TQVCore.h"
#include "comm/manager/TMainTimerPacer.h"
#include "comm/present/TOptionsController.h"
#include "comm/present/TOptionsModel.h"
#include "platform/AppPaths.h"
#include "platform/TAutostartEntry.h"
#include "platform/TMessageBox.h"
#include "platform/TSingleInstance.h"
#include "platform/TTerminationSignals.h"
#include "platform/audio/TAudioBackendRegistry.h"
#include "sound/SoundErrors.h"
#include "ui/QVText.h"
#include "ui/TFileDropFilter.h"
#include "ui/TQVAboutBox.h"
#include "ui/TQVArtwork.h"
#include "ui/TQVMessageForm.h"
#include "ui/TQVOptionsForm.h"
#include "ui/TQtFileTransfers.h"
#include "ui/TQtGuiDispatcher.h"
#include "ui/TQtHotKey.h"
#include "ui/TQtMessages.h"
#include "ui/TQtNotices.h"
#include "ui/TQtOptionsHost.h"
#include "ui/TQuorvaneMainForm.h"
#include "ui/TWindowPlacer.h"
#include "ui/TX11Identity.h"
#include "ui/TX11RestoreRequest.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSlider>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The stored state of the windows, as the Exit action saves it.
QVWindowState CurrentWindowState(TQuorvaneMainForm& mainForm, TQVMessageForm& messageForm,
                                 TQVOptionsForm& optionsForm) {
    QVWindowState state;
    state.EnableTransparency = optionsForm.TranslucencyEnabled();
    state.AlwaysOnTop = mainForm.MIAlwaysOnTop->isChecked();
    state.MainForm = TWindowPlacer::Saved(mainForm);
    state.MainForm.Transparency = optionsForm.MainTranslucency();
    state.MessageForm = TWindowPlacer::Saved(messageForm);
    state.MessageForm.Transparency = optionsForm.MessageTranslucency();
    state.ChatMode = messageForm.QVChatP->isVisibleTo(&messageForm);
    return state;
}

// First show: the geometry, translucency and chat mode of the last Exit.
void RestoreWindowState(TQVSettingsRepository& repository, TQuorvaneMainForm& mainForm,
                        TQVMessageForm& messageForm, TQVOptionsForm& optionsForm) {
    QVWindowState state;
    state.MainForm = TWindowPlacer::Saved(mainForm);
    state.MessageForm = TWindowPlacer::Saved(messageForm);
    state.MessageForm.Transparency = 50;
    const QSize desktop = mainForm.screen() ? mainForm.screen()->size() : QSize(1024, 768);
    if (repository.LoadWindowState(state, {desktop.width(), desktop.height()})) {
        TWindowPlacer::Restore(mainForm, state.MainForm);
        TWindowPlacer::Restore(messageForm, state.MessageForm);
        optionsForm.SetTranslucency(state.EnableTransparency, state.MainForm.Transparency,
                                    state.MessageForm.Transparency);
        if (state.ChatMode)
            messageForm.QVChatMessB->click();
    }
    mainForm.MIDisableSoundMessages->setChecked(repository.DisableSoundMessages);
}

// Calls, messages and chat lines for a user who is not looking.
void WireNotices(TQVCore& core, TQtNotices& notices, TQuorvaneMainForm& mainForm,
                 TQVMessageForm& messageForm) {
    TQVMan& man = core.Man;
    TVoiceSessions& voice = core.Voice;
    man.Notices().View = &notices;
    const QString icon =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/Quorvane-notice.png";
    if (TQVArtwork::ApplicationIcon().pixmap(48, 48).save(icon))
        notices.SetIconFile(icon);
    man.Notices().OnAnswer = [&voice] { voice.Talk.Answer(); };
    man.Notices().OnDecline = [&voice] { voice.Talk.Decline(); };
    man.Notices().OnOpenMessages = [&messageForm] { messageForm.BringUp(); };
    man.Notices().OnOpenChat = [&man, &messageForm] {
        messageForm.BringUp();
        if (man.ViewMode() != ChatViewMode)
            messageForm.QVChatMessB->click(); // switches and focuses the chat entry
    };
    man.Notices().OnShowWindow = [&mainForm] { mainForm.RestoreFromTray(); };
}

// Talk, radio and conference behind the control panel's buttons.
void WireVoice(QApplication& app, TQVCore& core, TQuorvaneMainForm& mainForm, TQtOptionsHost& host,
               TQtNotices& notices) {
    TVoiceSessions& voice = core.Voice;
    // The beep may come from an audio thread; it sounds on the GUI thread.
    core.Engine.OnBeep = [&app] {
        QMetaObject::invokeMethod(
            &app, [] { QApplication::beep(); }, Qt::QueuedConnection);
    };
    voice.Context.Controls.SetView(&mainForm);
    mainForm.OnTalk = [&voice] {
        voice.Talk.TalkToggle(QApplication::keyboardModifiers() & Qt::ControlModifier);
    };
    mainForm.OnRadio = [&voice] { voice.Radio.RadioToggle(); };
    mainForm.OnSpeaker = [&voice] { voice.Radio.StartSpeaker(); };
    mainForm.OnListener = [&voice] { voice.Radio.StartListener(); };
    mainForm.OnConference = [&voice] { voice.Conference.ConferenceAction(); };
    mainForm.OnConferenceRightButton = [&voice](const std::string& password) {
        voice.Conference.ConferenceRightButton(password);
    };
    // The core's texts follow the language of the main window.
    host.MainTextsApplied = [&core, &mainForm, &notices] {
        core.ApplyLanguage(mainForm.KeptTextTable());
        notices.AnswerText = QtText(mainForm.KeptText("Notify_Answer"));
        notices.DeclineText = QtText(mainForm.KeptText("Notify_Decline"));
    };
    host.MainTextsApplied();
}

// What the first show found, shown in the window: a taken control port, the
// mixer behind the volume controls or no sound card.
void ShowStartResult(QApplication& app, TQVCore& core, TQuorvaneMainForm& mainForm,
                     const TQVCore::TStartResult& started) {
    if (!started.NetworkOpened) {
        // Another program holds the port: an empty list must not look like
        // an empty network.
        const std::string text = mainForm.KeptText("StatusBarMessage_PortBusy");
        core.Man.StatusBar().ChangeStatusBarText(false, text);
        ShowMessageBox(SoundErrors::Caption, text);
    }
    if (started.SoundCard) {
        // Changes made in the desktop's mixer arrive on the mixer's thread.
        // The application object outlives the sound engine; the window is
        // looked at only on the GUI thread.
        QPointer<TQuorvaneMainForm> form(&mainForm);
        core.Sound.BaseSound().OpenMixer([&app, form] {
            QMetaObject::invokeMethod(
                &app,
                [form] {
                    if (form)
                        form->MixerChanged();
                },
                Qt::QueuedConnection);
        });
        mainForm.SetMixer(core.Sound.BaseSound());
        return;
    }
    const QList<QWidget*> controls = {mainForm.QVSndTrackBar, mainForm.QVMicTrackBar,
                                      mainForm.QVSndMuteUnMuteCB, mainForm.QVMicMuteUnMuteCB};
    for (QWidget* w : controls)
        w->setEnabled(false);
    // The same notice in the language of the window.
    core.Man.StatusBar().ChangeStatusBarText(
        true, mainForm.KeptText("StatusBarMessage_SoundCardNotFind"));
}

// The 100 ms timer sleeps through the ticks that would only count: each time
// the event loop is about to wait, the pacer says until when.
void DriveTimer(TMainTimerPacer& pacer, QTimer& tick) {
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&pacer] { pacer.Wake(); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &tick, [&pacer, &tick] {
                         const int64_t wait = pacer.Settle() - TMainTimerPacer::MonotonicMs();
                         tick.start(static_cast<int>(std::clamp<int64_t>(wait, 0, INT32_MAX)));
                     });
    tick.start(0);
}

// A second start brings this copy forward: the About box first, then the
// options dialog, else the main window.
std::unique_ptr<QSocketNotifier> WatchSecondStart(TSingleInstance* instance,
                                                  TQuorvaneMainForm& mainForm,
                                                  TQVOptionsForm& optionsForm) {
    if (!instance || instance->ListenFd() < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(instance->ListenFd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated,
                     [instance, &mainForm, &optionsForm] {
                         if (!instance->TakeRequest())
                             return;
                         mainForm.RestoreFromTray();
                         if (TQVAboutBox* about = mainForm.AboutBoxWindow()) {
                             about->raise();
                             about->activateWindow();
                         } else if (optionsForm.isVisible()) {
                             optionsForm.raise();
                             optionsForm.activateWindow();
                         }
                     });
    return notifier;
}

// SIGINT and SIGTERM leave the way Exit does, so the others see us go.
std::unique_ptr<QSocketNotifier> WatchSignals(TTerminationSignals& termination,
                                              TQuorvaneMainForm& mainForm) {
    if (termination.Fd() < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(termination.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&termination, &mainForm] {
        if (termination.Take())
            mainForm.OnExit();
    });
    return notifier;
}
} // namespace

bool GuiAvailable() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

int RunGui(const TGuiOptions& options) {
    int argc = options.Argc;
    QApplication app(argc, options.Argv);
    QApplication::setApplicationName("Quorvane");
    // Ties the windows to the installed desktop entry (Wayland uses it).
    QGuiApplication::setDesktopFileName(TAutostartEntry::AppId);
    QApplication::setWindowIcon(TQVArtwork::ApplicationIcon());
    // The program lives in the tray: closing the window is not the end.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the engine, so that it outlives the audio threads that report.
    TQtMessageBox errorBoxes;
    // SIGINT and SIGTERM leave the way Exit does, so the others see us go.
    TTerminationSignals termination;

    TQtGuiDispatcher gui(&app);
    TQVCore core(options.MakeBackend ? options.MakeBackend() : TAudioBackendRegistry::MakeDefault(),
                 gui);
    TQVMan& man = core.Man;
    TQVSettingsRepository& repository = core.Repository;
    TSound& sound = core.Sound;
    core.LoadSettings(options.CommandLine);

    TQuorvaneMainForm mainForm(man);
    mainForm.Attach();
    // The Ctrl+Alt+N hot key lives from the main window's creation to Exit;
    // the hot key and a second start bring a hidden window back through it.
    TQtHotKey hotKey(man, mainForm);
    hotKey.Start(TX11Identity::HaveX11Display(), QGuiApplication::platformName() == "wayland");
    TX11RestoreRequest::Install(&mainForm, [&mainForm] { mainForm.RestoreFromTray(); });
    mainForm.WatchTray([&core] { core.Timer.TrayChanged(); });
    core.SetupIdentity();
    bool alwaysOnTop = false;
    if (repository.LoadAlwaysOnTop(alwaysOnTop) && alwaysOnTop)
        mainForm.MIAlwaysOnTop->trigger();

    // The message window comes after the main window, with the emoticon table.
    TQVMessageForm messageForm;
    TQtMessages messages(man, repository, mainForm, messageForm);
    messages.InstallKeyHandling();

    TQtOptionsHost host(man, sound, mainForm);
    host.ApplyMessageTexts = [&messages](const std::string& file) { messages.ApplyLanguage(file); };
    TOptionsController controller(repository, man.Settings(), host);
    TQVOptionsForm optionsForm(controller, host, &mainForm);
    host.SetOptionsForm(&optionsForm);
    mainForm.SetOptionsForm(&optionsForm);
    optionsForm.OnTranslucency = [&mainForm, &messageForm](bool enabled, int main, int message) {
        mainForm.SetOpacityPosition(enabled, main);
        messageForm.setWindowOpacity(enabled ? TOptionsModel::TranslucencyAlpha(message) / 255.0
                                             : 1.0);
    };
    optionsForm.PlaySound = [&sound](const QString& path) {
        sound.EventSound().PlayAsync(path.toStdString());
    };

    bool exiting = false;
    mainForm.OnExit = [&] {
        if (exiting)
            return;
        exiting = true;
        hotKey.Stop();
        core.Exit();
        repository.SaveWindowState(CurrentWindowState(mainForm, messageForm, optionsForm));
        messageForm.hide();
        mainForm.HideOnClose = false;
        mainForm.close();
        QApplication::quit();
    };
    mainForm.FillChatEntry = [&messageForm](const std::string& text) {
        IEntry& entry = messageForm.Edit().Visible() ? messageForm.Edit() : messageForm.Memo();
        entry.SetText(text);
        entry.SetFocus();
        entry.SetSelection(text.size(), 0);
    };
    TQtFileTransfers transfers(core.Files, mainForm, &man.Notices());
    optionsForm.SetFileTransfers(&core.Files);
    mainForm.OnShowTransfers = [&transfers] {
        transfers.Window().show();
        transfers.Window().raise();
    };
    mainForm.OnSendFiles = [&](const std::string& address, const std::vector<std::string>& paths) {
        std::string error;
        if (core.Files.Send(address, paths, error) == 0)
            QMessageBox::warning(&mainForm, transfers.Texts()("TrayCaption"),
                                 transfers.Texts()("SendFailed") +
                                     QString::fromStdString(core.Files.ReasonText(error)));
        else
            mainForm.OnShowTransfers();
    };
    new TFileDropFilter(
        &messageForm, [&man] { return TFileTransfers::DropTargets(man.UserList()); },
        mainForm.OnSendFiles);
    TQtNotices notices(man.Notices(), mainForm, messageForm);
    WireNotices(core, notices, mainForm, messageForm);
    WireVoice(app, core, mainForm, host, notices);
    host.TransferTextsApplied = [&core, &transfers, &notices](const TQVLanguage::Texts& texts) {
        core.ApplyTransferLanguage(texts);
        transfers.ApplyTexts(texts);
        if (const auto accept = texts.find("Notify_Accept"); accept != texts.end())
            notices.AcceptText = QtText(accept->second);
    };
    host.TransferTextsApplied(TQVLanguage::LoadSection(
        TQVLanguage::LanguageFilePath(man.AppDir(), AppPaths::DataDir(), man.LanguageFile()),
        QVLanguageSection::FileTransfers));
    // The desktop session ends: leave the way Exit does, and let it go on.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
                     [&mainForm](QSessionManager&) { mainForm.OnExit(); });
    if (options.Extend)
        options.Extend(man, mainForm, core.Timer, sound);

    optionsForm.FormCreate();

    // First show: the stored geometry, then the network and the sound devices.
    RestoreWindowState(repository, mainForm, messageForm, optionsForm);
    mainForm.show();
    ShowStartResult(app, core, mainForm, core.Start(options.Service));

    TMainTimerPacer pacer(core.Timer, TMainTimerPacer::MonotonicMs);
    QTimer tick;
    DriveTimer(pacer, tick);
    const auto secondStart = WatchSecondStart(options.Instance, mainForm, optionsForm);
    const auto signalNotifier = WatchSignals(termination, mainForm);
    return app.exec();
}
