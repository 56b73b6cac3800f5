#include "comm/manager/TMainTimer.h"

#include "comm/manager/TQVMan.h"

void TMainTimer::SetCommandLine(const std::string& args) {
    CommandLineArea = args.substr(0, CommandLineSize - 1);
}

void TMainTimer::Tick() {
    AutoRefreshCounter = (AutoRefreshCounter + 1) % AutoRefreshTicks;
    if (AutoRefreshCounter == 0) {
        Man.RefreshUserList();
        // An automatic refresh leaves the menu command usable.
        if (Man.Window)
            Man.Window->SetRefreshCommandEnabled(true);
    }
    Man.TickPurge();
    TickTray();
    Man.Notices.Tick(Man.ManagerState);
    if (CommandLineArea.compare(0, 9, "/minimize") == 0) {
        if (Man.Window)
            Man.Window->MinimizeApplication();
        CommandLineArea.clear();
    }
    if (Man.Window && !Man.Window->OptionsDialogVisible())
        TickSoundIcons();
    TickMeters();
    if (Man.UserList.Count() > 0 && CallButtonTicks != 0) {
        if (Man.Window)
            Man.Window->SetCallButtonEnabled(CallButtonTicks == 1);
        --CallButtonTicks;
    }
    Man.StatusBar.Tick();
    if (AutoAnswerTicks != 0) {
        if (AutoAnswerTicks == 1 && Man.ManagerState == ManagerState::Ringing && AutoAnswer)
            AutoAnswer();
        --AutoAnswerTicks;
    }
    if (CheckVoicePeers)
        CheckVoicePeers();
}

void TMainTimer::TickTray() {
    if (!Man.Placement)
        return;
    IWindowPlacement& window = *Man.Placement;
    const TWindowMove move =
        Man.TrayPresence.TrayReported(window.TrayAvailable(), window.WindowPlace());
    if (move != TWindowMove::Stay)
        window.MoveWindow(move);
}

void TMainTimer::TickSoundIcons() {
    std::pair<bool, bool> now{PlaybackActive && PlaybackActive(),
                              RecordingActive && RecordingActive()};
    if (ShownIcons == now)
        return;
    ShownIcons = now;
    Man.Window->ShowSoundIcons(now.first, now.second);
}

void TMainTimer::TickMeters() {
    if (!Man.Window)
        return;
    uint8_t in = LevelMeter::InputLevelFor(Man.ManagerState,
                                           static_cast<uint8_t>(Man.InLevel.load() & 0xFF));
    uint8_t out = LevelMeter::OutputLevelFor(Man.ManagerState,
                                             static_cast<uint8_t>(Man.OutLevel.load() & 0xFF));
    if (ShownIn == in && ShownOut == out && ShownBaffle == Man.VoiceBaffle)
        return;
    ShownIn = in;
    ShownOut = out;
    ShownBaffle = Man.VoiceBaffle;
    Man.Window->DrawLevelMeters(LevelMeter::DrawWithThreshold(in, Man.VoiceBaffle),
                                LevelMeter::Draw(out));
}
