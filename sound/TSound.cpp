#include "sound/TSound.h"

#include "platform/TMessageBox.h"
#include "sound/SoundErrors.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Audio threads should win against ordinary work; without the right to
// raise priority they simply run at the normal one.
void RaisePriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

} // namespace

TSound::TSound() = default;

TSound::~TSound() {
    StopPlay();
    StopCapture();
    if (PlayThread.joinable())
        PlayThread.detach(); // a callback blocked in a receive cannot be woken here
    if (CaptureThread.joinable())
        CaptureThread.join();
}

void TSound::SetBackend(std::unique_ptr<TAudioBackend> backend) {
    Card = std::move(backend);
    BaseSound.SetBackend(Card.get());
    DirectSound.SetBackend(Card.get());
}

bool TSound::EnumerateDevices() {
    if (Card) {
        for (auto& name : Card->OutputDeviceNames())
            OutputDevices.push_back(name);
        for (auto& name : Card->InputDeviceNames())
            InputDevices.push_back(name);
    }
    SoundCardPresent = !InputDevices.empty();
    return SoundCardPresent;
}

void TSound::SelectOutputDevice(unsigned index) {
    OutputDevice = index;
    // The conference mixer plays on the same device as the other streams;
    // an index without a device leaves it where it was.
    if (index < OutputDevices.size())
        DirectSound.DeviceIndex = index;
}

void TSound::SelectInputDevice(unsigned index) {
    InputDevice = index;
}

void TSound::SetBlockUnits(uint32_t units) {
    BlockSize = units * 640;
    BaseSound.BlockSize = BlockSize;
    DirectSound.BlockSize = BlockSize;
}

void TSound::Launch(std::thread& slot, TRunFlag& flag, std::function<std::string()> body) {
    if (!flag.TrySet())
        return; // already running: the request is ignored
    if (slot.joinable())
        slot.join(); // the previous thread has cleared its flag and is ending
    slot = std::thread([&flag, body = std::move(body)] {
        RaisePriority();
        const std::string error = body();
        if (!error.empty())
            ShowMessageBox(SoundErrors::Caption, error);
        flag.Clear();
    });
}

void TSound::StartPlayThread(std::function<std::string()> body) {
    Launch(PlayThread, Playing, std::move(body));
}

void TSound::StartCaptureThread(std::function<std::string()> body) {
    Launch(CaptureThread, Capturing, std::move(body));
}

void TSound::StartPlayStream(BlockCallback callback) {
    const unsigned device = OutputDevice;
    const TWaveFormat format = PlayFormat;
    StartPlayThread([this, device, format, callback = std::move(callback)] {
        return BaseSound.PlayLoop(device, format, callback);
    });
}

void TSound::StartCaptureStream(BlockCallback callback) {
    const unsigned device = InputDevice;
    const TWaveFormat format = CaptureFormat;
    StartCaptureThread([this, device, format, callback = std::move(callback)] {
        return BaseSound.CaptureLoop(device, format, callback);
    });
}

void TSound::PausePlay(bool pause) {
    pause ? BaseSound.PlayPause.Reset() : BaseSound.PlayPause.Set();
}

void TSound::PauseCapture(bool pause) {
    pause ? BaseSound.CapturePause.Reset() : BaseSound.CapturePause.Set();
}

void TSound::StopPlay() {
    BaseSound.PlayPause.Set();
    if (Playing.IsSet())
        BaseSound.PlayStop = true;
}

void TSound::StopCapture() {
    BaseSound.CapturePause.Set();
    if (Capturing.IsSet())
        BaseSound.CaptureStop = true;
}

void TSound::WaitPlayStopped() {
    Playing.WaitClear();
}
void TSound::WaitCaptureStopped() {
    Capturing.WaitClear();
}
