// Talk, radio and conference for the terminal front end:
//   :talk [NICK]         place, answer or end a call (NICK selects the row)
//   :radio speaker|listener, :radio (ends the role)
//   :conference [PASSWORD]
// and what the main window's buttons would show:
//   CONTROLS talk=on|off radio=on|off conference=on|off options=on|off
//            call=up|down radiobutton=up|down conferencebutton=up|down glyph=N
//   RADIOMENU Speaker Listener    the radio menu would pop up
//   BEEP                          the warning beep
#pragma once

#include "comm/voice/TVoiceControls.h"

#include <string>

class TQVMan;
class TQVVoice;
class TSoundVoiceEngine;
class TTerminalFrontEnd;

class TTermVoice : public IVoiceControlsView {
public:
    // Shows the controls of the core's voice and prints its beeps.
    TTermVoice(TQVMan& man, TQVVoice& voice, TSoundVoiceEngine& engine, TTerminalFrontEnd& front);

    // False for commands that are not ours.
    bool Command(const std::string& name, const std::string& argument);

    void ShowVoiceControls(const TVoiceControlState& state) override;
    void PopupRadioMenu() override;

private:
    void Talk(const std::string& nick);
    void RadioCommand(const std::string& argument);

    TQVMan& Man;
    TTerminalFrontEnd& Front;
    TQVVoice& Voice;
    std::string LastControls;
};
