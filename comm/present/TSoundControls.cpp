/*
 * Keeps the volume bars and the microphone box in step with the mixer. A bar moved by the user is
 * written to the mixer and then read back, so the view shows what the mixer really took. Changes
 * made elsewhere come in through MixerChanged and take the same read path.
 */
#include "comm/present/TSoundControls.h"

#include "sound/TBaseSound.h"

#include <algorithm>

int TSoundControls::PositionFor(uint32_t volume) {
    // The cap comes before the cast, so a larger volume gives position 0 and not a negative one;
    // volume 65535 is 0 and volume 0 is 65535.
    return MaxPosition - static_cast<int>(std::min<uint32_t>(volume, MaxPosition));
}

uint32_t TSoundControls::VolumeFor(int position) {
    // Clamping first keeps a negative position from turning into a huge unsigned volume.
    return static_cast<uint32_t>(MaxPosition - std::clamp(position, 0, MaxPosition));
}

void TSoundControls::ReadOutput() {
    uint32_t volume = 0;
    const bool read = Mixer.GetOutputVolume(volume);
    View.ShowSoundBar(read, read ? PositionFor(volume) : 0);
}

void TSoundControls::ReadInput(bool tickWhenHeard) {
    uint32_t volume = 0;
    if (!Mixer.GetInputVolume(Mixer.SelectedLine(), volume)) {
        View.ShowMicBar(false, 0);
        return;
    }
    // A volume of 0 is the microphone's off state: the box stays as it is.
    if (!tickWhenHeard || View.MicTicked() || volume != 0) {
        View.SetMicTicked(true);
        View.ShowMicBar(true, PositionFor(volume));
    } else {
        // The bar keeps its place while the microphone is off, because MicMuteClicked takes the
        // volume to restore from it.
        View.ShowMicBar(true, View.MicBarPosition());
    }
}

void TSoundControls::Setup() {
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
        const auto name = Mixer.GetInputLineName(i);
        if (!name)
            break;
        names.push_back(*name);
    }
    const int current = Mixer.GetSelectedInputLine();
    View.SetRecordingLines(names, current);
    View.SetMicHint(Mixer.SelectedLine());
    ReadOutput();
    uint32_t volume = 0;
    // Unlike ReadInput, the first read leaves the microphone box alone.
    const bool read = Mixer.GetInputVolume(Mixer.SelectedLine(), volume);
    View.ShowMicBar(read, read ? PositionFor(volume) : 0);
}

void TSoundControls::SoundBarChanged(int position) {
    Mixer.SetOutputVolume(VolumeFor(position));
    ReadOutput();
}

void TSoundControls::MicBarChanged(int position) {
    // While the box is unticked a move changes the bar alone; MicMuteClicked applies the position
    // once the microphone is switched on.
    if (!View.MicTicked())
        return;
    Mixer.SetInputVolume(Mixer.SelectedLine(), VolumeFor(position));
    uint32_t volume = 0;
    const bool read = Mixer.GetInputVolume(Mixer.SelectedLine(), volume);
    View.ShowMicBar(read, read ? PositionFor(volume) : 0);
}

void TSoundControls::SoundMuteClicked(bool ticked) {
    Mixer.SetOutputOn(ticked ? 1 : 0);
}

void TSoundControls::MicMuteClicked(bool ticked) {
    Mixer.SetInputOn(Mixer.SelectedLine(), ticked ? 1 : 0);
    if (ticked)
        Mixer.SetInputVolume(Mixer.SelectedLine(), VolumeFor(View.MicBarPosition()));
}

void TSoundControls::MixerChanged() {
    ReadOutput();
    ReadInput(true);
}

void TSoundControls::LineChosen(const std::string& caption) {
    std::string name = caption;
    // Menu captions may mark a shortcut, so "&Line" must become "Line" to match the mixer's name.
    // Only the first mark is removed.
    if (const size_t mark = name.find('&'); mark != std::string::npos)
        name.erase(mark, 1);
    Mixer.SelectInputLine(name);
    View.SetMicHint(name);
    std::vector<std::string> names;
    int current = -1;
    for (int i = 0;; ++i) {
        const auto line = Mixer.GetInputLineName(i);
        if (!line)
            break;
        // If no line has this name, current stays -1; if several do, the last one is ticked.
        if (*line == name)
            current = i;
        names.push_back(*line);
    }
    View.SetRecordingLines(names, current);
    ReadInput(true);
}
