#include "comm/manager/TMainTimer.h"

#include "comm/manager/TQVMan.h"

#include <algorithm>

namespace {
constexpr uint8_t EmptyMeter = 127; // the level that shows an empty meter
} // namespace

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
    Man.Notices().Tick(Man.State());
    if (CommandLineArea.compare(0, 9, "/minimize") == 0) {
        if (Man.Window)
            Man.Window->MinimizeApplication();
        CommandLineArea.clear();
    }
    if (Man.Window && !Man.Window->OptionsDialogVisible())
        TickSoundIcons();
    TickMeters();
    if (Man.UserList().Count() > 0 && CallButtonTicks != 0) {
        if (Man.Window)
            Man.Window->SetCallButtonEnabled(CallButtonTicks == 1);
        --CallButtonTicks;
    }
    Man.StatusBar().Tick();
    if (AutoAnswerTicks != 0) {
        if (AutoAnswerTicks == 1 && Man.State() == ManagerState::Ringing && AutoAnswer)
            AutoAnswer();
        --AutoAnswerTicks;
    }
    if (CheckVoicePeers)
        CheckVoicePeers();
    if (TickExtensions)
        TickExtensions();
}

void TMainTimer::TickTray() {
    if (!Man.Placement)
        return;
    IWindowPlacement& window = *Man.Placement;
    const TWindowMove move =
        Man.TrayPresence().TrayReported(window.TrayAvailable(), window.WindowPlace());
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

std::pair<uint8_t, uint8_t> TMainTimer::MeterLevels() const {
    return {
        LevelMeter::InputLevelFor(Man.State(), static_cast<uint8_t>(Man.InLevel.load() & 0xFF)),
        LevelMeter::OutputLevelFor(Man.State(), static_cast<uint8_t>(Man.OutLevel.load() & 0xFF))};
}

void TMainTimer::TickMeters() {
    if (!Man.Window)
        return;
    const auto [in, out] = MeterLevels();
    if (ShownIn == in && ShownOut == out && ShownBaffle == Man.VoiceBaffle())
        return;
    ShownIn = in;
    ShownOut = out;
    ShownBaffle = Man.VoiceBaffle();
    Man.Window->DrawLevelMeters(LevelMeter::DrawWithThreshold(in, Man.VoiceBaffle()),
                                LevelMeter::Draw(out));
}

bool TMainTimer::IconsNeedTicks() const {
    if (!Man.Window || Man.Window->OptionsDialogVisible())
        return false;
    // A running stream may end on its own thread at any moment.
    const bool playing = PlaybackActive && PlaybackActive();
    const bool recording = RecordingActive && RecordingActive();
    return playing || recording || ShownIcons != std::pair<bool, bool>{playing, recording};
}

bool TMainTimer::MetersNeedTicks() const {
    if (!Man.Window)
        return false;
    // The audio threads move the levels only in the states that show them;
    // they are also the states whose silent voice peers CheckVoicePeers ends.
    if (LevelMeter::InputLevelFor(Man.State(), 0) != EmptyMeter ||
        LevelMeter::OutputLevelFor(Man.State(), 0) != EmptyMeter)
        return true;
    const auto [in, out] = MeterLevels();
    return ShownIn != in || ShownOut != out || ShownBaffle != Man.VoiceBaffle();
}

uint32_t TMainTimer::IdleTicksAhead() const {
    const bool busy = CommandLineArea.compare(0, 9, "/minimize") == 0 ||
                      (CallButtonTicks != 0 && Man.UserList().Count() > 0) ||
                      Man.StatusBar().StatusHoldTicks() != 0 || AutoAnswerTicks != 0 ||
                      IconsNeedTicks() || MetersNeedTicks() ||
                      Man.Notices().TickHasWork(Man.State()) ||
                      (ExtensionsWaiting && ExtensionsWaiting());
    if (busy)
        return 0;
    // The tick that brings the counter round to 0 refreshes; the purge
    // countdown's ticks only count until the one that purges.
    uint32_t untilWork = AutoRefreshTicks - 1 - AutoRefreshCounter;
    if (Man.Peers().PurgeCountdown != 0)
        untilWork = std::min(untilWork, Man.PurgeTicksAhead());
    if (!Man.Placement || Man.Placement->TrayChangesReported())
        return untilWork;
    // Nothing tells this window when a panel starts or dies: the tray is
    // looked at by every tenth tick, on a grid no event can push away.
    const uint32_t untilLook = TrayLookTicks - 1 - AutoRefreshCounter % TrayLookTicks;
    return std::min(untilWork, untilLook);
}

void TMainTimer::SkipIdleTicks(uint32_t n) {
    AutoRefreshCounter += n;
    Man.SkipPurgeTicks(n);
}
