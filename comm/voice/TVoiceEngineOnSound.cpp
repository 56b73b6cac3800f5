#include "comm/voice/TVoiceEngineOnSound.h"

#include "comm/manager/StreamRoleOf.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceServices.h"
#include "comm/voice/VoiceRoutes.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "platform/TMessageBox.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"

#include <arpa/inet.h>

TVoiceEngineOnSound::TVoiceEngineOnSound(TSound& sound, TQVMan& man)
    : Sound(sound), Man(man),
      VoiceSocket([this] { return Link ? Link->VoiceEndpoint() : nullptr; }) {
    for (uint8_t slot = 0; slot < MemberSockets.size(); ++slot)
        MemberSockets[slot] =
            TEndpointSocket([this, slot] { return Link ? Link->MemberEndpoint(slot) : nullptr; });
    // The meters and the silence watch hear from the streams; the noise
    // gate takes the threshold the user set last.
    Sound.VoiceInput().OnLevel = [this](uint8_t level) { Man.SetLevels(std::nullopt, level); };
    Sound.VoiceOutput().OnLevel = [this](uint8_t level) { Man.SetLevels(level, std::nullopt); };
    Sound.VoiceOutput().GateThreshold = [this] { return Man.VoiceBaffle(); };
    Sound.VoiceOutput().OnHeard = [this](int slot) {
        if (Link)
            Link->Watch.Heard(slot == TVoiceOutput::PlayStream ? TVoiceWatch::PlayStream : slot);
    };
}

std::shared_ptr<const TVoicePlayout> TVoiceEngineOnSound::LastPlayout() {
    return Sound.VoiceOutput().LastPlayout();
}

// Call this before starting streams: a playout is made from the play format and block size that
// Sound holds at that time.
void TVoiceEngineOnSound::ApplyQuality(uint8_t quality, ManagerState managerState) {
    ::ApplyQuality(quality, StreamRoleOf(managerState), Sound);
    StartProcessing(managerState);
}

void TVoiceEngineOnSound::StartProcessing(ManagerState managerState) {
    const TWaveFormat& f = Sound.CaptureFormat();
    TVoiceProcessing choice;
    choice.EchoCancellation = Man.Settings().EchoCancellation;
    choice.NoiseSuppression = Man.Settings().NoiseSuppression;
    choice.AutomaticGain = Man.Settings().AutomaticGain;
    if (managerState == ManagerState::Listener)
        choice = TVoiceProcessing{false, false, false};
    Sound.VoiceProcessor().Start(f.SamplesPerSec, f.Channels, f.BitsPerSample,
                                 f.DurationMs(Sound.BlockSize()), choice);
}

void TVoiceEngineOnSound::StopProcessingWhenIdle() {
    if (!Sound.CaptureRunning() && !Sound.PlayRunning() && !Sound.ConferenceOutputOpen())
        Sound.VoiceProcessor().Stop();
}

bool TVoiceEngineOnSound::OutputSupportsRate(uint8_t rateIndex) {
    return Sound.OutputPlaysRate(rateIndex);
}

void TVoiceEngineOnSound::SelectOutputDevice(unsigned index) {
    Sound.SelectOutputDevice(index);
}

void TVoiceEngineOnSound::SelectInputDevice(unsigned index) {
    Sound.SelectInputDevice(index);
}

uint32_t TVoiceEngineOnSound::Partner() const {
    in_addr a{};
    const std::string text = Link ? Link->Link.PartnerAddress : std::string();
    return inet_pton(AF_INET, text.c_str(), &a) == 1 ? a.s_addr : 0;
}

TVoiceRoute TVoiceEngineOnSound::SendingRoute() const {
    return VoiceRoutes::Sending(Man.State(), Partner());
}

TVoiceRoute TVoiceEngineOnSound::HearingRoute() const {
    return VoiceRoutes::Hearing(Man.State(), Partner());
}

void TVoiceEngineOnSound::StartPlayStream() {
    Sound.StartVoicePlayback(VoiceSocket, HearingRoute(), Man.Settings().SmoothPlayback);
}

void TVoiceEngineOnSound::StartCaptureStream() {
    // The microphone is cleaned before it is encoded; the autoresponder's
    // file (StreamWaveFile) goes out as recorded.
    Sound.StartVoiceCapture(VoiceSocket, SendingRoute());
}

void TVoiceEngineOnSound::PausePlay(bool pause) {
    Sound.PausePlay(pause);
}

void TVoiceEngineOnSound::PauseCapture(bool pause) {
    Sound.PauseCapture(pause);
}

void TVoiceEngineOnSound::StopPlay() {
    Sound.StopPlay();
}

void TVoiceEngineOnSound::StopCapture() {
    Sound.StopCapture();
}

// The idle check has to follow the wait, because the Playing flag may still be set before it.
void TVoiceEngineOnSound::WaitPlayStopped() {
    Sound.WaitPlayStopped();
    StopProcessingWhenIdle();
}

void TVoiceEngineOnSound::WaitCaptureStopped() {
    Sound.WaitCaptureStopped();
    StopProcessingWhenIdle();
}

bool TVoiceEngineOnSound::PlayRunning() {
    return Sound.PlayRunning();
}

bool TVoiceEngineOnSound::CaptureRunning() {
    return Sound.CaptureRunning();
}

void TVoiceEngineOnSound::StreamWaveFile(const std::string& path) {
    Sound.StreamVoiceFile(AppPaths::Resolve(path), VoiceSocket, SendingRoute());
}

void TVoiceEngineOnSound::StopFileStream() {
    Sound.StopFileStream();
}

void TVoiceEngineOnSound::OpenConferenceOutput() {
    if (Sound.OpenConferenceOutput() != AudioOk)
        ShowMessageBox("Error", "Error", TMessageBox::NoIcon);
}

void TVoiceEngineOnSound::StartMemberStream(uint8_t slot) {
    Sound.SetConferenceSmoothing(Man.Settings().SmoothPlayback);
    if (slot < MemberSockets.size())
        Sound.StartVoiceMember(slot, MemberSockets[slot]);
}

void TVoiceEngineOnSound::StopMemberStream(uint8_t slot) {
    Sound.StopMemberStream(slot);
}

void TVoiceEngineOnSound::StopAllMemberStreams() {
    Sound.StopAllMemberStreams();
}

void TVoiceEngineOnSound::WaitMemberStream(uint8_t slot) {
    Sound.WaitMemberStream(slot);
}

void TVoiceEngineOnSound::WaitMemberStreams() {
    Sound.WaitMemberStreams();
    StopProcessingWhenIdle();
}

void TVoiceEngineOnSound::PlayLoop(const std::string& path) {
    Sound.EventSound().PlayAsync(path, true);
}

// Silent until a front end has set OnBeep.
void TVoiceEngineOnSound::Beep() {
    if (OnBeep)
        OnBeep();
}
