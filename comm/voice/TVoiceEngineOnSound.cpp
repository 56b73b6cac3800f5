#include "comm/voice/TVoiceEngineOnSound.h"

#include "comm/manager/StreamRoleOf.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceServices.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "platform/TMessageBox.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"

#include <arpa/inet.h>

TVoiceEngineOnSound::TVoiceEngineOnSound(TSound& sound, TQVMan& man)
    : Sound(sound), Man(man), Handlers(sound, *this) {}

void TVoiceEngineOnSound::ApplyQuality(uint8_t quality, ManagerState managerState) {
    ::ApplyQuality(quality, StreamRoleOf(managerState), Sound);
    StartProcessing(managerState);
}

void TVoiceEngineOnSound::StartProcessing(ManagerState managerState) {
    const TWaveFormat& f = Sound.CaptureFormat;
    TVoiceProcessing choice;
    choice.EchoCancellation = Man.Settings().EchoCancellation;
    choice.NoiseSuppression = Man.Settings().NoiseSuppression;
    choice.AutomaticGain = Man.Settings().AutomaticGain;
    if (managerState == ManagerState::Listener)
        choice = TVoiceProcessing{false, false, false};
    Sound.VoiceProcessor.Start(f.SamplesPerSec, f.Channels, f.BitsPerSample,
                               f.DurationMs(Sound.BlockSize), choice);
}

void TVoiceEngineOnSound::StopProcessingWhenIdle() {
    if (!Sound.Capturing.IsSet() && !Sound.Playing.IsSet() && !Sound.DirectSound.OutputOpen())
        Sound.VoiceProcessor.Stop();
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

void TVoiceEngineOnSound::PublishPartner() {
    in_addr a{};
    const std::string text = Link ? Link->Link.PartnerAddress : std::string();
    StreamPartner = inet_pton(AF_INET, text.c_str(), &a) == 1 ? a.s_addr : 0;
}

void TVoiceEngineOnSound::StartPlayStream() {
    PublishPartner();
    // What the device is handed, after decoding, concealment and the noise
    // gate, is the echo the microphone will hear.
    Sound.StartFillStream([this, fill = Handlers.Play()](uint8_t* block, uint32_t capacity) {
        const uint32_t length = fill(block, capacity);
        Sound.VoiceProcessor.Played(block, length);
        return length;
    });
}

void TVoiceEngineOnSound::StartCaptureStream() {
    PublishPartner();
    // The microphone is cleaned before it is encoded; the autoresponder's
    // file (StreamWaveFile) goes out as recorded.
    Sound.StartCaptureStream([this](uint8_t* block, uint32_t length) {
        Sound.VoiceProcessor.Captured(block, length);
        Handlers.CaptureBlockHandler(block, length);
    });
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
    StopProcessingWhenIdle();
}

void TVoiceEngineOnSound::WaitCaptureStopped() {
    Sound.WaitCaptureStopped();
    StopProcessingWhenIdle();
}

bool TVoiceEngineOnSound::PlayRunning() {
    return Sound.Playing.IsSet();
}

bool TVoiceEngineOnSound::CaptureRunning() {
    return Sound.Capturing.IsSet();
}

void TVoiceEngineOnSound::StreamWaveFile(const std::string& path) {
    PublishPartner();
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
    Sound.DirectSound.SmoothPlayback = Man.Settings().SmoothPlayback;
    Sound.StartMemberStream(slot, Handlers.Member(slot));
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
    StopProcessingWhenIdle();
}

void TVoiceEngineOnSound::PlayLoop(const std::string& path) {
    Sound.EventSound.PlayAsync(path, true);
}

void TVoiceEngineOnSound::Beep() {
    if (OnBeep)
        OnBeep();
}

ManagerState TVoiceEngineOnSound::State() const {
    return Man.State();
}

std::string TVoiceEngineOnSound::PartnerAddress() const {
    const in_addr a{StreamPartner.load()};
    char text[INET_ADDRSTRLEN] = "";
    if (a.s_addr == 0 || !inet_ntop(AF_INET, &a, text, sizeof text))
        return std::string();
    return text; // at most 15 characters: no allocation
}

TUDPServer* TVoiceEngineOnSound::VoiceEndpoint() {
    return Link ? Link->VoiceEndpoint() : nullptr;
}

TUDPServer* TVoiceEngineOnSound::MemberEndpoint(uint8_t slot) {
    return Link ? Link->MemberEndpoint(slot) : nullptr;
}

uint8_t TVoiceEngineOnSound::VoiceBaffle() const {
    return Man.VoiceBaffle();
}

bool TVoiceEngineOnSound::SmoothPlayback() const {
    return Man.Settings().SmoothPlayback;
}

void TVoiceEngineOnSound::SetOutLevel(uint8_t level) {
    Man.SetLevels(std::nullopt, level);
}

void TVoiceEngineOnSound::SetInLevel(uint8_t level) {
    Man.SetLevels(level, std::nullopt);
}

void TVoiceEngineOnSound::VoiceHeard(int slot) {
    if (Link)
        Link->Watch.Heard(slot == IVoiceBlockContext::PlayStream ? TVoiceWatch::PlayStream : slot);
}
