/*
 * Typed talk, radio and conference commands are turned into the actions of the buttons a window
 * would have. Results do not come back from those calls: the sessions report them through the view
 * this object installs in its constructor, and they are printed as lines. The beep callback of the
 * engine is printed the same way.
 */
#include "term/TTermVoiceCommands.h"

#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceEngineOnSound.h"
#include "comm/voice/TVoiceSessions.h"
#include "net/ManagerState.h"
#include "term/TTermText.h"
#include "term/TTerminalFrontEnd.h"

namespace {

const char* OnOff(bool on) {
    return on ? "on" : "off";
}
const char* Down(bool down) {
    return down ? "down" : "up";
}

} // namespace

TTermVoiceCommands::TTermVoiceCommands(TQVMan& man, TVoiceSessions& voice,
                                       TVoiceEngineOnSound& engine, TTerminalFrontEnd& front)
    : Man(man), Front(front), Voice(voice) {
    engine.OnBeep = [this] { Front.Print("BEEP"); };
    Voice.Context.Controls.SetView(this);
}

// True means the name was recognised, even if the action was then refused; false lets the caller
// try its next command handler.
bool TTermVoiceCommands::Command(const std::string& name, const std::string& argument) {
    if (name == "talk") {
        Talk(argument);
    } else if (name == "radio") {
        RadioCommand(argument);
    } else if (name == "conference") {
        // A typed password takes the dialog's way, as the right button does;
        // none is the left click.
        if (argument.empty())
            Voice.Conference.ConferenceAction();
        else
            Voice.Conference.ConferenceRightButton(argument);
    } else {
        return false;
    }
    return true;
}

// While a call is ringing the nick is ignored and the selected row stays, so the toggle acts on
// that call.
void TTermVoiceCommands::Talk(const std::string& nick) {
    if (!nick.empty() && Man.State() != ManagerState::Ringing) {
        const TUserListModel& list = Man.UserList();
        int row = -1;
        // The search runs to the end, so the last match wins: if rows 1 and 4 both show the name,
        // row 4 is selected.
        for (int i = 0; i < list.Count(); ++i)
            if (list.Row(i).Caption == nick || list.Row(i).Address == nick)
                row = i;
        if (row < 0) {
            Front.Info("no user " + TermText::Visible(nick));
            return;
        }
        Voice.Talk.SelectRow(row);
    }
    Voice.Talk.TalkToggle();
}

void TTermVoiceCommands::RadioCommand(const std::string& argument) {
    // Handled before the state check below, since ending a role has to work during a session.
    if (argument.empty()) {
        Voice.Radio.RadioToggle();
        return;
    }
    if (argument != "speaker" && argument != "listener") {
        Front.Info("usage: :radio [speaker|listener]");
        return;
    }
    // The menu is what the radio button offers while idle.
    if (Man.State() != ManagerState::Idle && Man.State() != ManagerState::Absent &&
        Man.State() != ManagerState::Autoresponding) {
        Front.Info("end the current session first");
        return;
    }
    // The toggle stands for pressing the radio button, and the start call after it for the choice
    // in the menu.
    Voice.Radio.RadioToggle();
    if (argument == "speaker")
        Voice.Radio.StartSpeaker();
    else
        Voice.Radio.StartListener();
}

void TTermVoiceCommands::ShowVoiceControls(const TVoiceActionState& s) {
    std::string line =
        std::string("CONTROLS talk=") + OnOff(s.TalkEnabled) + " radio=" + OnOff(s.RadioEnabled) +
        " conference=" + OnOff(s.ConferenceEnabled) + " options=" + OnOff(s.OptionsEnabled) +
        " call=" + Down(s.TalkChecked) + " radiobutton=" + Down(s.RadioDown) +
        " conferencebutton=" + Down(s.ConferenceDown) + " glyph=" + std::to_string(s.RadioGlyph);
    // Reports that change nothing print nothing. LastControls starts empty, so the first state is
    // printed whatever it is.
    if (line == LastControls)
        return;
    LastControls = line;
    Front.Print(line);
}

void TTermVoiceCommands::PopupRadioMenu() {
    Front.Print("RADIOMENU Speaker Listener");
}
