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

#include "comm/voice/TVoiceEngineOnSound.h"
#include "comm/voice/TVoiceSessions.h"

#include <string>

class TQVMan;
class TSound;
class TMainTimer;
class IGuiDispatcher;
class TTerminalFrontEnd;

class TTermVoiceCommands : public IVoiceActionsView {
public:
    TTermVoiceCommands(TQVMan& man, TSound& sound, TMainTimer& timer, IGuiDispatcher& gui,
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
    TVoiceEngineOnSound Engine;
    TVoiceSessions Voice;
    std::string LastControls;
};
