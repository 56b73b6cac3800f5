// The 100 ms main timer: the automatic refresh every 3 minutes, the purge
// countdown, "/minimize", the sound icons, the level meters and the
// countdowns other parts arm. A tick while nothing changes only counts: the
// window is repainted only when what it shows would differ.
#pragma once

#include "comm/manager/TMeterLevels.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TQVMan;

class TMainTimer {
public:
    static constexpr int PeriodMs = 100;
    static constexpr uint32_t AutoRefreshTicks = 1800;
    static constexpr size_t CommandLineSize = 100;
    // While the ticks have nothing else to do, every this many looks at the
    // tray, unless the window reports when a panel comes or goes.
    static constexpr uint32_t TrayLookTicks = 10;

    explicit TMainTimer(TQVMan& man) : Man(man) {}

    // The program's argument text; kept to the first 99 characters.
    void SetCommandLine(const std::string& args);
    const std::string& CommandLine() const { return CommandLineArea; }

    void Tick();

    // How many of the coming ticks would only count: no countdown but the
    // purge's, no temporary text, no stream, nothing to draw, and the
    // automatic refresh and the purge still ahead. A front end may sleep
    // through them (TMainTimerPacer); 0 means the next tick has work.
    uint32_t IdleTicksAhead() const;
    // Counts n ticks that IdleTicksAhead() allowed to sleep through, so that
    // the refresh and the purge still come on their own ticks.
    void SkipIdleTicks(uint32_t n);

    // The window saw a tray come or go (IWindowPlacement::TrayChangesReported):
    // moves the window by the tray rule at once.
    void TrayChanged() { TickTray(); }

    uint32_t AutoRefreshCounter = 0;
    // Armed by talk: the talk button stays disabled until it runs out.
    uint32_t CallButtonTicks = 0;
    // Armed by an incoming call: answers it when it runs out.
    uint32_t AutoAnswerTicks = 0;

    // The sound engine's playback and recording flags; none: both off.
    std::function<bool()> PlaybackActive;
    std::function<bool()> RecordingActive;
    // Presses the talk button down and answers the ringing call.
    std::function<void()> AutoAnswer;
    // Ends a call or conference whose peers have fallen silent.
    std::function<void()> CheckVoicePeers;
    // The extensions' own tick, and whether it has work waiting (then no
    // tick is slept through).
    std::function<void()> TickExtensions;
    std::function<bool()> ExtensionsWaiting;

private:
    // The tray came or went since the last tick: move the window by the tray rule.
    void TickTray();
    void TickSoundIcons();
    void TickMeters();
    bool IconsNeedTicks() const;
    bool MetersNeedTicks() const;
    std::pair<uint8_t, uint8_t> MeterLevels() const;

    TQVMan& Man;
    std::string CommandLineArea;
    std::optional<std::pair<bool, bool>> ShownIcons;
    std::optional<uint8_t> ShownIn, ShownOut, ShownBaffle;
};
