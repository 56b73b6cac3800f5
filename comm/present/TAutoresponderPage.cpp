/*
 * Turns clicks and timer ticks into button states and audio calls. A click on play starts the
 * timer, whose ticks look for the end of playback; recording starts no timer.
 */
#include "comm/present/TAutoresponderPage.h"

void TAutoresponderPage::PageShown() {
    const bool usable = Audio.ManagerIdle() && Audio.HasInputDevice();
    State.PlayEnabled = usable;
    State.RecordEnabled = usable;
    State.StopEnabled = false;
}

void TAutoresponderPage::PlayClicked() {
    // Without a message file the click acts as stop, which also raises the buttons again.
    if (!Audio.MessageFileExists()) {
        StopClicked();
        return;
    }
    // Only stop ends playing: a second click leaves the button down.
    State.PlayDown = true;
    State.RecordEnabled = false;
    State.StopEnabled = true;
    Audio.ApplyQuality(MessageQuality);
    if (Audio.ManagerIdle())
        Audio.PlayMessage();
    // Started even if the manager was busy and nothing was played, so the next tick that finds no
    // playback raises the button.
    State.TimerRunning = true;
}

void TAutoresponderPage::RecordClicked() {
    State.RecordDown = true;
    State.PlayEnabled = false;
    State.StopEnabled = true;
    Audio.ApplyQuality(MessageQuality);
    if (Audio.ManagerIdle())
        Audio.RecordMessage();
}

void TAutoresponderPage::StopClicked() {
    Audio.StopPlayAndRecord();
    State.PlayDown = State.RecordDown = State.StopDown = false;
    State.PlayEnabled = State.RecordEnabled = true;
    State.StopEnabled = false;
}

void TAutoresponderPage::TimerTick() {
    if (!State.TimerRunning || Audio.Playing())
        return;
    State.PlayDown = false;
    State.PlayEnabled = State.RecordEnabled = true;
    State.StopEnabled = false;
    State.TimerRunning = false;
}
