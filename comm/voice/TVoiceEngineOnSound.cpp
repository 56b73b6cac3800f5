#include "comm/voice/TVoiceEngineOnSound.h"

#include "comm/manager/StreamRoleOf.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceServices.h"
#include "platform/AppPaths.h"
#include "platform/TMessageBox.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"

TVoiceEngineOnSound::TVoiceEngineOnSound(TSound& sound, TQVMan& man)
    : Sound(sound), Man(man), Handlers(sound, *this) {}

void TVoiceEngineOnSound::ApplyQuality(uint8_t quality, uint8_t managerState) {
    ::ApplyQuality(quality, StreamRoleOf(managerState), Sound);
}

bool TVoiceEngineOnSound::OutputSupportsRate(uint8_t rateIndex) {
    return Sound.MapWaveFormats.count(rateIndex) != 0;
}

void TVoiceEngineOnSound::SelectOutputDevice(unsigned index) {
    Sound.SelectOutputDevice(index);
}

void TVoiceEngineOnSound::SelectInputDevice(unsigned index) {
    Sound.SelectInputDevice(index);
}

void TVoiceEngineOnSound::StartPlayStream() {
    Sound.StartFillStream(Handlers.Play());
}

void TVoiceEngineOnSound::StartCaptureStream() {
    Sound.StartCaptureStream(Handlers.Capture());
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

void TVoiceEngineOnSound::WaitPlayStopped() {
    Sound.WaitPlayStopped();
}

void TVoiceEngineOnSound::WaitCaptureStopped() {
    Sound.WaitCaptureStopped();
}

bool TVoiceEngineOnSound::PlayRunning() {
    return Sound.Playing.IsSet();
}

bool TVoiceEngineOnSound::CaptureRunning() {
    return Sound.Capturing.IsSet();
}

void TVoiceEngineOnSound::StreamWaveFile(const std::string& path) {
    Sound.StreamWaveFile(AppPaths::Resolve(path), Handlers.Capture());
}

void TVoiceEngineOnSound::StopFileStream() {
    Sound.StopFileStream();
}

void TVoiceEngineOnSound::OpenConferenceOutput() {
    if (Sound.DirectSound.OpenConferenceOutput(Sound.PlayFormat) != AudioOk)
        ShowMessageBox("Error", "Error", TMessageBox::NoIcon);
}

void TVoiceEngineOnSound::StartMemberStream(uint8_t slot) {
    Sound.StartMemberStream(slot, Handlers.Member());
}

void TVoiceEngineOnSound::StopMemberStream(uint8_t slot) {
    Sound.DirectSound.StopMemberStream(slot);
}

void TVoiceEngineOnSound::StopAllMemberStreams() {
    Sound.StopAllMemberStreams();
}

void TVoiceEngineOnSound::WaitMemberStream(uint8_t slot) {
    Sound.DirectSound.WaitMemberStream(slot);
}

void TVoiceEngineOnSound::WaitMemberStreams() {
    Sound.DirectSound.WaitMemberStreams();
}

void TVoiceEngineOnSound::PlayLoop(const std::string& path) {
    Sound.EventSound.PlayAsync(path, true);
}

void TVoiceEngineOnSound::Beep() {
    if (OnBeep)
        OnBeep();
}

uint8_t TVoiceEngineOnSound::State() const {
    return Man.ManagerState;
}

std::string TVoiceEngineOnSound::PartnerAddress() const {
    return Man.Addressee.PartnerAddress;
}

TUDPServer* TVoiceEngineOnSound::VoiceEndpoint() {
    return Link ? Link->VoiceEndpoint() : nullptr;
}

TUDPServer* TVoiceEngineOnSound::MemberEndpoint(uint8_t slot) {
    return Link ? Link->MemberEndpoint(slot) : nullptr;
}

uint8_t TVoiceEngineOnSound::VoiceBaffle() const {
    return Man.VoiceBaffle;
}

void TVoiceEngineOnSound::SetOutLevel(uint8_t level) {
    Man.OutLevel = level;
}

void TVoiceEngineOnSound::SetInLevel(uint8_t level) {
    Man.InLevel = level;
}

void TVoiceEngineOnSound::VoiceHeard(int slot) {
    if (Link)
        Link->Watch.Heard(slot == IVoiceBlockContext::PlayStream ? TVoiceWatch::PlayStream : slot);
}
