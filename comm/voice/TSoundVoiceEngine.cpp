/*
 * Drives the sound object for calls, radio and conferences, and answers the block handlers'
 * questions from the manager and the link. ApplyQuality sets up the formats and starts the voice
 * processor, then the streams are started. Played blocks are shown to the processor as they go
 * out, and captured blocks pass through it before they are encoded and sent. A stream is ended by
 * its stop call and then its wait call, and it is the wait that lets the processor go when nothing
 * else runs.
 */
#include "comm/voice/TSoundVoiceEngine.h"

#include "comm/manager/StreamRoleOf.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceLink.h"
#include "net/ManagerState.h"
#include "platform/AppPaths.h"
#include "platform/TMessageBox.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"

TSoundVoiceEngine::TSoundVoiceEngine(TSound& sound, TQVMan& man)
    : Sound(sound), Man(man), Handlers(sound, *this) {}

// The leading :: picks the free function, which the member of the same name hides.
void TSoundVoiceEngine::ApplyQuality(uint8_t quality, uint8_t managerState) {
    ::ApplyQuality(quality, StreamRoleOf(managerState), Sound);
    // Comes second because it takes the capture format and block size from Sound, to which the
    // quality has just been applied.
    StartProcessing(managerState);
}

void TSoundVoiceEngine::StartProcessing(uint8_t managerState) {
    const TWaveFormat& f = Sound.CaptureFormat;
    TVoiceProcessing choice;
    choice.EchoCancellation = Man.EchoCancellation;
    choice.NoiseSuppression = Man.NoiseSuppression;
    choice.AutomaticGain = Man.AutomaticGain;
    // Overrides the manager's three options. The processor is still started, with everything
    // switched off.
    if (managerState == ManagerState::Listener)
        choice = TVoiceProcessing{false, false, false};
    // The block is given by its duration: 320 bytes of 16-bit mono at 8000 samples a second, for
    // example, last 20 ms.
    Sound.VoiceProcessor.Start(f.SamplesPerSec, f.Channels, f.BitsPerSample,
                               f.DurationMs(Sound.BlockSize), choice);
}

// Called after each wait, so the order in which streams end does not matter. In a call,
// WaitPlayStopped may find Capturing still set and leave the processor alone; WaitCaptureStopped
// then finds all three tests clear and stops it.
void TSoundVoiceEngine::StopProcessingWhenIdle() {
    if (!Sound.Capturing.IsSet() && !Sound.Playing.IsSet() && !Sound.DirectSound.OutputOpen())
        Sound.VoiceProcessor.Stop();
}

bool TSoundVoiceEngine::OutputSupportsRate(uint8_t rateIndex) {
    return Sound.OutputPlaysRate(rateIndex);
}

void TSoundVoiceEngine::SelectOutputDevice(unsigned index) {
    Sound.SelectOutputDevice(index);
}

void TSoundVoiceEngine::SelectInputDevice(unsigned index) {
    Sound.SelectInputDevice(index);
}

// Handlers.Play() is evaluated once, when the callback is built, so the stream keeps one playout
// for its whole life and a restart gets a new one.
void TSoundVoiceEngine::StartPlayStream() {
    // What the device is handed, after decoding, concealment and the noise
    // gate, is the echo the microphone will hear.
    Sound.StartFillStream([this, fill = Handlers.Play()](uint8_t* block, uint32_t capacity) {
        const uint32_t length = fill(block, capacity);
        Sound.VoiceProcessor.Played(block, length);
        return length;
    });
}

void TSoundVoiceEngine::StartCaptureStream() {
    // The microphone is cleaned before it is encoded; the autoresponder's
    // file (StreamWaveFile) goes out as recorded.
    Sound.StartCaptureStream([this](uint8_t* block, uint32_t length) {
        Sound.VoiceProcessor.Captured(block, length);
        Handlers.CaptureBlockHandler(block, length);
    });
}

void TSoundVoiceEngine::PausePlay(bool pause) {
    Sound.PausePlay(pause);
}

void TSoundVoiceEngine::PauseCapture(bool pause) {
    Sound.PauseCapture(pause);
}

void TSoundVoiceEngine::StopPlay() {
    Sound.StopPlay();
}

void TSoundVoiceEngine::StopCapture() {
    Sound.StopCapture();
}

void TSoundVoiceEngine::WaitPlayStopped() {
    Sound.WaitPlayStopped();
    StopProcessingWhenIdle();
}

void TSoundVoiceEngine::WaitCaptureStopped() {
    Sound.WaitCaptureStopped();
    StopProcessingWhenIdle();
}

bool TSoundVoiceEngine::PlayRunning() {
    return Sound.Playing.IsSet();
}

bool TSoundVoiceEngine::CaptureRunning() {
    return Sound.Capturing.IsSet();
}

// The file's blocks go to the same capture handler as the microphone's, so they are metered,
// encoded and addressed alike.
void TSoundVoiceEngine::StreamWaveFile(const std::string& path) {
    Sound.StreamWaveFile(AppPaths::Resolve(path), Handlers.Capture());
}

void TSoundVoiceEngine::StopFileStream() {
    Sound.StopFileStream();
}

void TSoundVoiceEngine::OpenConferenceOutput() {
    if (Sound.DirectSound.OpenConferenceOutput(Sound.PlayFormat) != AudioOk)
        ShowMessageBox("Error", "Error", TMessageBox::NoIcon);
}

void TSoundVoiceEngine::StartMemberStream(uint8_t slot) {
    // Set at each member's start on the one DirectSound object that the slots share, so the option
    // counts as it stands at that moment.
    Sound.DirectSound.SmoothPlayback = Man.SmoothPlayback;
    Sound.StartMemberStream(slot, Handlers.Member());
}

void TSoundVoiceEngine::StopMemberStream(uint8_t slot) {
    Sound.DirectSound.StopMemberStream(slot);
}

void TSoundVoiceEngine::StopAllMemberStreams() {
    Sound.StopAllMemberStreams();
}

// Makes no idle check, since one member leaving does not end the conference; WaitMemberStreams
// does that.
void TSoundVoiceEngine::WaitMemberStream(uint8_t slot) {
    Sound.DirectSound.WaitMemberStream(slot);
}

void TSoundVoiceEngine::WaitMemberStreams() {
    Sound.DirectSound.WaitMemberStreams();
    StopProcessingWhenIdle();
}

void TSoundVoiceEngine::PlayLoop(const std::string& path) {
    Sound.EventSound.PlayAsync(path, true);
}

void TSoundVoiceEngine::Beep() {
    if (OnBeep)
        OnBeep();
}

uint8_t TSoundVoiceEngine::State() const {
    return Man.ManagerState;
}

std::string TSoundVoiceEngine::PartnerAddress() const {
    return Man.Addressee.PartnerAddress;
}

// Without a link there is no endpoint, and the handlers have to cope with null.
TUDPServer* TSoundVoiceEngine::VoiceEndpoint() {
    return Link ? Link->VoiceEndpoint() : nullptr;
}

TUDPServer* TSoundVoiceEngine::MemberEndpoint(uint8_t slot) {
    return Link ? Link->MemberEndpoint(slot) : nullptr;
}

uint8_t TSoundVoiceEngine::VoiceBaffle() const {
    return Man.VoiceBaffle;
}

bool TSoundVoiceEngine::SmoothPlayback() const {
    return Man.SmoothPlayback;
}

void TSoundVoiceEngine::SetOutLevel(uint8_t level) {
    Man.OutLevel = level;
}

void TSoundVoiceEngine::SetInLevel(uint8_t level) {
    Man.InLevel = level;
}

// Turns the context's number for the playback stream into the watch's own; conference slot numbers
// pass unchanged.
void TSoundVoiceEngine::VoiceHeard(int slot) {
    if (Link)
        Link->Watch.Heard(slot == TVoiceContext::PlayStream ? TVoiceWatch::PlayStream : slot);
}
