#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TBaseSound;

// The sound controls of the main window as the mixer rules see them. The
// track bars are upside down (position = 65535 - volume) and a bar whose
// value cannot be read is hidden until a later read succeeds.
class ISoundControlsView {
public:
    virtual ~ISoundControlsView() = default;
    virtual void ShowSoundBar(bool visible, int position) = 0;
    virtual void ShowMicBar(bool visible, int position) = 0;
    virtual bool MicTicked() const = 0;
    virtual void SetMicTicked(bool ticked) = 0;
    virtual int MicBarPosition() const = 0;
    // The recording-line menu: one radio item per line, the current one ticked.
    virtual void SetRecordingLines(const std::vector<std::string>& names, int current) = 0;
    // The microphone pictures' hint: the current line's name.
    virtual void SetMicHint(const std::string& name) = 0;
};

class TSoundControls {
public:
    static constexpr int MaxPosition = 65535;

    TSoundControls(TBaseSound& mixer, ISoundControlsView& view) : Mixer(mixer), View(view) {}

    static int PositionFor(uint32_t volume);
    static uint32_t VolumeFor(int position);

    // First show: the recording-line menu and the two bars.
    void Setup();
    void SoundBarChanged(int position);
    void MicBarChanged(int position);
    void SoundMuteClicked(bool ticked);
    void MicMuteClicked(bool ticked);
    // The mixer reports a change made elsewhere (the desktop's mixer).
    void MixerChanged();
    // A recording-line menu item; its caption may carry an "&" mark.
    void LineChosen(const std::string& caption);

private:
    void ReadOutput();
    void ReadInput(bool tickWhenHeard);

    TBaseSound& Mixer;
    ISoundControlsView& View;
};
