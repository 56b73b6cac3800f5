#include "comm/voice/TQVRadio.h"

#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceServices.h"
#include "net/ManagerState.h"
#include "net/VoiceCommands.h"

using MS = ManagerState;

void TQVRadio::RadioToggle() {
    if (!Voice.Controls.State().RadioEnabled)
        return;
    TQVMan& man = Voice.Man;
    Voice.Controls.Change([](TVoiceActionState& s) { s.OptionsEnabled = true; });
    Voice.PermanentText(std::string());
    if (Voice.InState({MS::Absent, MS::Autoresponding})) {
        Voice.SetState(MS::Idle);
        Voice.ComeBack(true);
    }
    if (Voice.State() == MS::Idle) {
        SavedGlyph = Voice.Controls.State().RadioGlyph;
        Voice.Controls.Change([](TVoiceActionState& s) { s.RadioDown = false; });
        Voice.Controls.PopupRadioMenu();
        return;
    }
    if (Voice.State() == MS::Speaker) {
        Voice.SendToAll(VoiceCommands::BuildDeleteSpeaker(man.Net().Nick));
        if (Voice.Engine.CaptureRunning())
            Voice.StopCapturing();
    } else if (Voice.State() == MS::Listener) {
        Voice.SendToAll(VoiceCommands::BuildRemoveListener(man.Net().Nick));
        if (Voice.Engine.PlayRunning())
            Voice.StopPlayback();
    } else {
        return; // another session owns the voice endpoint
    }
    Voice.SetState(MS::Idle);
    Voice.TrayIdle();
    man.SaveManagerState();
    const int glyph = SavedGlyph;
    Voice.Controls.Change([glyph](TVoiceActionState& s) {
        s.TalkEnabled = s.ConferenceEnabled = true;
        s.RadioGlyph = glyph;
        s.RadioDown = false;
    });
    SavedGlyph = -1;
    Voice.DestroyVoiceEndpoint();
}

void TQVRadio::StartSpeaker() {
    TQVMan& man = Voice.Man;
    if (Voice.State() != MS::Idle)
        return; // the menu is offered only while idle
    if (Voice.Link.SpeakerExists) {
        Voice.TemporaryText(Voice.Texts.SpeakerExist);
        return;
    }
    Voice.Controls.Change([](TVoiceActionState& s) { s.OptionsEnabled = false; });
    Voice.CreateVoiceEndpoint(Voice.Ports.Radio);
    Voice.SendToAll(
        VoiceCommands::BuildCreateSpeaker(man.Net().Nick, man.Settings().SpeakerQualityFlags));
    Voice.SetState(MS::Speaker);
    Voice.Controls.Change([](TVoiceActionState& s) {
        s.TalkEnabled = s.ConferenceEnabled = false;
        s.RadioGlyph = SpeakerGlyph;
        s.RadioDown = true;
    });
    std::string text =
        Voice.Texts.BroadcastQuality + Voice.QualityText(man.Settings().SpeakerQualityFlags);
    Voice.PermanentText(text);
    Voice.Tray(1, text);
    Voice.Engine.ApplyQuality(man.Settings().SpeakerQualityFlags, MS::Speaker);
    Voice.Engine.SelectInputDevice(static_cast<unsigned>(man.Settings().SpeakerInSoundDevice));
    Voice.Engine.StartCaptureStream();
}

void TQVRadio::StartListener() {
    TQVMan& man = Voice.Man;
    if (Voice.State() != MS::Idle)
        return;
    Voice.Controls.Change([](TVoiceActionState& s) { s.OptionsEnabled = false; });
    Voice.CreateVoiceEndpoint(Voice.Ports.Radio);
    Voice.SendToAll(VoiceCommands::BuildAddListener(man.Net().ComputerName));
    Voice.SetState(MS::Listener);
    Voice.Controls.Change([](TVoiceActionState& s) {
        s.TalkEnabled = s.ConferenceEnabled = false;
        s.RadioGlyph = ListenerGlyph;
        s.RadioDown = true;
    });
    const uint8_t quality = Voice.Link.SpeakerQuality;
    std::string text = Voice.Texts.BroadcastQuality + Voice.QualityText(quality);
    Voice.PermanentText(text);
    Voice.Tray(5, text);
    Voice.Engine.ApplyQuality(quality, MS::Listener);
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().ListenerOutSoundDevice));
    Voice.Engine.StartPlayStream();
}

// Replaces only the playback stream: the endpoint, state and buttons stay as they are, and nothing
// is announced again.
void TQVRadio::RestartListener(uint8_t quality) {
    TQVMan& man = Voice.Man;
    if (Voice.State() != MS::Listener)
        return;
    Voice.StopPlayback();
    Voice.Engine.ApplyQuality(quality, MS::Listener);
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().ListenerOutSoundDevice));
    Voice.Engine.StartPlayStream();
    std::string text = Voice.Texts.BroadcastQuality + Voice.QualityText(quality);
    Voice.PermanentText(text);
    Voice.Tray(8, text);
}

void TQVRadio::OnCreateSpeaker(CommandBlock& block) {
    auto speaker = VoiceCommands::ParseCreateSpeaker(block.PayloadArea());
    if (!speaker)
        return;
    TQVMan& man = Voice.Man;
    const std::string sender(block.SenderText());
    Voice.Link.SpeakerExists = true;
    const uint8_t previous = Voice.Link.SpeakerQuality;
    Voice.Link.SpeakerQuality = speaker->Quality;
    Voice.Link.SpeakerAddress = sender.substr(0, TVoiceLink::AddressMax);
    if (speaker->Quality != previous && Voice.State() == MS::Listener)
        RestartListener(speaker->Quality);
    man.SetRowIcon(SoundSlot::CreateSpeaker, sender, 1);
}

void TQVRadio::OnDeleteSpeaker(CommandBlock& block) {
    SpeakerGone(std::string(block.SenderText()));
}

void TQVRadio::SpeakerGone(const std::string& sender) {
    Voice.Link.SpeakerExists = false;
    Voice.Man.SetRowIcon(SoundSlot::DeleteSpeaker, sender, 0);
}

void TQVRadio::OnAddListener(CommandBlock& block) {
    Voice.Man.SetRowIcon(std::nullopt, std::string(block.SenderText()), 5);
}

void TQVRadio::OnRemoveListener(CommandBlock& block) {
    Voice.Man.SetRowIcon(std::nullopt, std::string(block.SenderText()), 0);
}

// A speaker's capture is not stopped here; TQVTalk::EndSessions stops capturing in every state.
void TQVRadio::EndSessions() {
    // The listener's playback waits in a receive; without the wake-up the
    // engine could not stop it at exit.
    if (Voice.State() == MS::Listener && Voice.Engine.PlayRunning())
        Voice.StopPlayback();
}
