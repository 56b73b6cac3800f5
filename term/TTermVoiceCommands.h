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

#include "comm/voice/TVoiceActions.h"

#include <string>

class TQVMan;
class TVoiceSessions;
class TVoiceEngineOnSound;
class TTerminalFrontEnd;

class TTermVoiceCommands : public IVoiceActionsView {
public:
    // Shows the controls of the core's voice and prints its beeps.
    TTermVoiceCommands(TQVMan& man, TVoiceSessions& voice, TVoiceEngineOnSound& engine,
                       TTerminalFrontEnd& front);

    // False for commands that are not ours.
    bool Command(const std::string& name, const std::string& argument);

    void ShowVoiceControls(const TVoiceActionState& state) override;
    void PopupRadioMenu() override;

private:
    void Talk(const std::string& nick);
    void RadioCommand(const std::string& argument);

    TQVMan& Man;
    TTerminalFrontEnd& Front;
    TVoiceSessions& Voice;
    std::string LastControls;
};
