// The main window's controls that talk, radio and conference switch: the
// actions' enabled states, the pressed buttons, the radio glyph. The core
// keeps them here and tells the view after each change; the Qt window and
// the terminal mirror them.
#pragma once

struct TVoiceActionState {
    bool OptionsEnabled = true;    // AOptions
    bool TalkEnabled = true;       // ATalk
    bool RadioEnabled = true;      // ARadio
    bool ConferenceEnabled = true; // AConference
    bool TalkChecked = false;      // ATalk checked, SBCall down
    bool RadioDown = false;        // SBRadio
    bool ConferenceDown = false;   // SBConference
    bool AbsentChecked = false;    // AImIsAbsent
    // The radio button's glyph as an index of the main image list; -1 is
    // the button's own picture.
    int RadioGlyph = -1;
};

class IVoiceActionsView {
public:
    virtual ~IVoiceActionsView() = default;
    virtual void ShowVoiceControls(const TVoiceActionState& state) = 0;
    // The radio pop-up menu ("Speaker", "Listener") at the mouse cursor.
    virtual void PopupRadioMenu() = 0;
};

class TVoiceActions {
public:
    void SetView(IVoiceActionsView* view) { View = view; }
    const TVoiceActionState& State() const { return Current; }

    // Changes the state through f, then shows it once.
    template <typename F> void Change(F f) {
        f(Current);
        if (View)
            View->ShowVoiceControls(Current);
    }
    // AOptions, ARadio, AConference flipped together, as talk does.
    void ToggleForTalk() {
        Change([](TVoiceActionState& s) {
            s.OptionsEnabled = !s.OptionsEnabled;
            s.RadioEnabled = !s.RadioEnabled;
            s.ConferenceEnabled = !s.ConferenceEnabled;
        });
    }
    // ATalk, ARadio, AOptions flipped together, as the conference does.
    void ToggleForConference() {
        Change([](TVoiceActionState& s) {
            s.TalkEnabled = !s.TalkEnabled;
            s.RadioEnabled = !s.RadioEnabled;
            s.OptionsEnabled = !s.OptionsEnabled;
        });
    }
    void PopupRadioMenu() {
        if (View)
            View->PopupRadioMenu();
    }

private:
    IVoiceActionsView* View = nullptr;
    TVoiceActionState Current;
};
