#include "sound/TSound.h"

#include "platform/QvAssert.h"
#include "platform/TMessageBox.h"
#include "sound/MapWaveFormats.h"
#include "sound/QualityFlags.h"
#include "sound/SoundErrors.h"
#include "sound/TWaveFile.h"

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Audio threads should win against ordinary work; without the right to
// raise priority they simply run at the normal one.
void RaisePriority() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

} // namespace

TSound::TSound() {
    Conference.SetEchoReference(&Processor);
}

TSound::~TSound() {
    StopPlay();
    StopCapture();
    // Every loop sees its stop flag within a block period or two; a thread
    // stuck in a device past that is left behind rather than waited for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitMs);
    for (auto* t : {&PlayThread, &CaptureThread}) {
        std::atomic<bool>& active = t == &PlayThread ? PlayLoopActive : CaptureLoopActive;
        while (active && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (t->joinable())
            active ? t->detach() : t->join();
    }
    // The card goes before the members that play on it: a stream of a
    // sound server's backend lives on that backend's connection.
    Conference.StopAllMemberStreams();
    Conference.WaitMemberStreams();
    Events.Stop();
}

void TSound::SetBackend(std::unique_ptr<TAudioBackend> backend) {
    QV_ASSERT(StreamsStopped());
    Card = std::move(backend);
    Wave.SetBackend(Card.get());
    Conference.SetBackend(Card.get());
    Events.SetBackend(Card.get());
    MapWaveFormats.clear();
    ProbedRates = 0;
}

bool TSound::OutputPlaysRate(uint8_t rateIndex) {
    const uint32_t bit = 1u << rateIndex;
    if (Card && rateIndex < QualityFlags::RateCount && !(ProbedRates & bit)) {
        ProbedRates |= bit;
        if (PlaysRate(*Card, rateIndex))
            MapWaveFormats.emplace(rateIndex, RateText(rateIndex));
    }
    return MapWaveFormats.count(rateIndex) != 0;
}

const std::map<uint16_t, std::string>& TSound::WaveFormats(uint8_t lastRateIndex) {
    for (uint8_t index = 0; index <= lastRateIndex && index < QualityFlags::RateCount; ++index)
        OutputPlaysRate(index);
    return MapWaveFormats;
}

bool TSound::EnumerateDevices() {
    if (Card) {
        for (auto& name : Card->OutputDeviceNames())
            OutputNames.push_back(name);
        for (auto& name : Card->InputDeviceNames())
            InputNames.push_back(name);
    }
    CardPresent = !InputNames.empty();
    return CardPresent;
}

// A stored index past the end of the list (a device that has gone, a list
// that got shorter) means the system default, the first device. With no
// list at all the index stays, and opening it reports the missing device.
unsigned TSound::DeviceToOpen(unsigned index, const std::vector<std::string>& list) {
    return index < list.size() || list.empty() ? index : 0;
}

void TSound::SelectOutputDevice(unsigned index) {
    OutputIndex = DeviceToOpen(index, OutputNames);
    // The conference mixer plays on the same device as the other streams.
    if (OutputIndex < OutputNames.size())
        Conference.DeviceIndex = OutputIndex;
    if (Card)
        Card->DevicesChosen(OutputIndex, InputIndex);
}

void TSound::SelectInputDevice(unsigned index) {
    InputIndex = DeviceToOpen(index, InputNames);
    if (Card)
        Card->DevicesChosen(OutputIndex, InputIndex);
}

void TSound::RefreshDeviceLists() {
    // Devices come and go while the program runs (a headset plugged in);
    // a list shown to the user is read afresh.
    if (!Card)
        return;
    OutputNames = Card->OutputDeviceNames();
    InputNames = Card->InputDeviceNames();
}

bool TSound::StreamsStopped() {
    return !Playing.IsSet() && !Capturing.IsSet();
}

void TSound::SetCodecs(TCodecKind kind, std::unique_ptr<TCodec> encoder,
                       std::unique_ptr<TCodec> decoder) {
    QV_ASSERT(StreamsStopped());
    Kind = kind;
    VoiceIn.SetCodec(std::move(encoder));
    VoiceOut.SetCodec(kind, std::move(decoder));
}

void TSound::SetChannels(uint16_t channels) {
    QV_ASSERT(StreamsStopped());
    PlayWaveFormat.SetChannels(channels);
    CaptureWaveFormat.SetChannels(channels);
}

void TSound::SetSamplesPerSec(uint32_t rate) {
    QV_ASSERT(StreamsStopped());
    PlayWaveFormat.SetSamplesPerSec(rate);
    CaptureWaveFormat.SetSamplesPerSec(rate);
}

void TSound::SetBitsPerSample(uint16_t bits) {
    QV_ASSERT(StreamsStopped());
    PlayWaveFormat.SetBitsPerSample(bits);
    CaptureWaveFormat.SetBitsPerSample(bits);
}

void TSound::SetFlags(bool stereo, bool sixteenBit) {
    QV_ASSERT(StreamsStopped());
    StereoFlag = stereo;
    SixteenBit = sixteenBit;
    VoiceIn.SetSixteenBit(sixteenBit);
    VoiceOut.SetSixteenBit(sixteenBit);
}

void TSound::SetBlockUnits(uint32_t units) {
    QV_ASSERT(StreamsStopped());
    BlockBytes = units * 640;
    Wave.BlockSize = BlockBytes;
    Conference.BlockSize = BlockBytes;
}

void TSound::Launch(std::thread& slot, TRunFlag& flag, std::atomic<bool>& loopActive,
                    std::atomic<bool>& stop, std::function<std::string()> body) {
    if (!flag.TrySet())
        return; // already running: the request is ignored
    if (slot.joinable())
        slot.join(); // the previous thread has cleared its flag and is ending
    // A stop that came while the previous stream was ending on its own
    // found no loop to clear it; it must not end this stream.
    stop = false;
    // Set before the thread exists, so that a stop right after the start is
    // not lost.
    loopActive = true;
    slot = std::thread([&flag, &loopActive, body = std::move(body)] {
        RaisePriority();
        const std::string error = body();
        if (!error.empty())
            ShowMessageBox(SoundErrors::Caption, error);
        loopActive = false;
        flag.Clear();
    });
}

void TSound::StartPlayThread(std::function<std::string()> body) {
    Launch(PlayThread, Playing, PlayLoopActive, Wave.PlayStop, std::move(body));
}

void TSound::StartCaptureThread(std::function<std::string()> body) {
    Launch(CaptureThread, Capturing, CaptureLoopActive, Wave.CaptureStop, std::move(body));
}

void TSound::StartPlayStream(BlockCallback callback) {
    const unsigned device = OutputIndex;
    const TWaveFormat format = PlayWaveFormat;
    StartPlayThread([this, device, format, callback = std::move(callback)] {
        return Wave.PlayLoop(device, format, callback);
    });
}

void TSound::StartFillStream(FillCallback fill) {
    const unsigned device = OutputIndex;
    const TWaveFormat format = PlayWaveFormat;
    StartPlayThread([this, device, format, fill = std::move(fill)] {
        return Wave.FillLoop(device, format, fill);
    });
}

void TSound::StartCaptureStream(BlockCallback callback) {
    const unsigned device = InputIndex;
    const TWaveFormat format = CaptureWaveFormat;
    StartCaptureThread([this, device, format, callback = std::move(callback)] {
        return Wave.CaptureLoop(device, format, callback);
    });
}

void TSound::PausePlay(bool pause) {
    pause ? Wave.PlayPause.Reset() : Wave.PlayPause.Set();
}

void TSound::PauseCapture(bool pause) {
    pause ? Wave.CapturePause.Reset() : Wave.CapturePause.Set();
}

void TSound::StopPlay() {
    Wave.PlayPause.Set();
    // The conference also raises the playing flag, but has no loop to clear
    // a stop flag: one set then would end the next stream at once.
    if (PlayLoopActive)
        Wave.PlayStop = true;
}

void TSound::StopCapture() {
    Wave.CapturePause.Set();
    if (CaptureLoopActive)
        Wave.CaptureStop = true;
}

namespace {

bool WaitStopped(TRunFlag& flag, const char* what) {
    if (flag.WaitClear(TSound::StopWaitMs))
        return true;
    std::fprintf(stderr, "Quorvane: the %s stream did not stop in time\n", what);
    return false;
}

} // namespace

bool TSound::WaitPlayStopped() {
    return WaitStopped(Playing, "playback");
}
bool TSound::WaitCaptureStopped() {
    return WaitStopped(Capturing, "capture");
}

void TSound::PlayWaveFileAsync(const std::string& path) {
    const unsigned device = OutputIndex;
    StartPlayThread([this, device, path] {
        // The file's format is used for this playback only; the stream
        // format of the engine stays as it was.
        TWaveFormat format;
        TWaveFile file;
        if (file.OpenRead(path, format) != TWaveFile::TError::None)
            return file.ErrorText();
        std::string readError;
        std::string error = Wave.PlayFileLoop(device, format, file.DataLength(),
                                              [&](uint8_t* block, uint32_t length) {
                                                  const long got = file.Read(block, length);
                                                  if (got < 0)
                                                      readError = file.ErrorText();
                                                  return got < 0 ? 0u : static_cast<uint32_t>(got);
                                              });
        return error.empty() ? readError : error;
    });
}

void TSound::RecordWaveFileAsync(const std::string& path) {
    const unsigned device = InputIndex;
    const TWaveFormat format = CaptureWaveFormat;
    StartCaptureThread([this, device, format, path] {
        TWaveFile file;
        if (file.Create(path, format) != TWaveFile::TError::None)
            return file.ErrorText();
        std::string error =
            Wave.RecordFileLoop(device, format, [&](const uint8_t* block, uint32_t length) {
                return file.Write(block, length) == TWaveFile::TError::None;
            });
        if (file.Finish(static_cast<uint32_t>(Wave.BytesRecorded)) != TWaveFile::TError::None &&
            error.empty())
            error = file.ErrorText();
        return error;
    });
}

void TSound::StreamWaveFile(const std::string& path, const BlockCallback& callback) {
    if (!FileStreaming.TrySet())
        return;
    TWaveFormat format;
    TWaveFile file;
    if (file.OpenRead(path, format) != TWaveFile::TError::None) {
        ShowMessageBox(SoundErrors::Caption, file.ErrorText());
    } else {
        // The tail of a short last block keeps the bytes of the one before.
        std::vector<uint8_t> block(BlockBytes);
        const auto period = std::chrono::milliseconds(format.DurationMs(BlockBytes));
        // Deadlines count from the start, so the time spent sending does not
        // add up into gaps at the listener's side.
        auto until = std::chrono::steady_clock::now();
        while (!FileStreamStop) {
            const long got = file.Read(block.data(), block.size());
            if (got < 0)
                ShowMessageBox(SoundErrors::Caption, file.ErrorText());
            if (got <= 0)
                break;
            callback(block.data(), static_cast<uint32_t>(block.size()));
            until += period;
            while (!FileStreamStop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    FileStreamStop = false;
    FileStreaming.Clear();
}

void TSound::StopFileStream() {
    if (FileStreaming.IsSet())
        FileStreamStop = true;
}

void TSound::StartMemberStream(uint8_t slot, TDirectSound::TMemberSource source) {
    if (slot >= TDirectSound::SlotCount)
        return;
    VoiceOut.MakeSlotCodec(slot);
    Conference.StartMemberStream(slot, std::move(source));
    Playing.TrySet();
}

void TSound::StopAllMemberStreams() {
    Conference.StopAllMemberStreams();
    Playing.Clear();
}

void TSound::StartVoiceCapture(IVoiceSocket& socket, TVoiceRoute route) {
    VoiceIn.Connect(&socket, route);
    StartCaptureStream([this](uint8_t* block, uint32_t length) {
        Processor.Captured(block, length);
        VoiceIn.Send(block, length);
    });
}

TSound::FillCallback TSound::VoicePlayback(IVoiceSocket& socket, TVoiceRoute route, bool smooth) {
    return VoiceOut.Play(
        PlayWaveFormat, BlockBytes, &socket, route, smooth,
        [this] { return Wave.PlayQueuedFrames(); }, Wave.PlayStop);
}

void TSound::StartVoicePlayback(IVoiceSocket& socket, TVoiceRoute route, bool smooth) {
    // What the device is handed, after decoding, concealment and the noise
    // gate, is the echo the microphone will hear.
    StartFillStream(
        [this, fill = VoicePlayback(socket, route, smooth)](uint8_t* block, uint32_t capacity) {
            const uint32_t length = fill(block, capacity);
            Processor.Played(block, length);
            return length;
        });
}

void TSound::StreamVoiceFile(const std::string& path, IVoiceSocket& socket, TVoiceRoute route) {
    VoiceIn.Connect(&socket, route);
    StreamWaveFile(path, [this](uint8_t* block, uint32_t length) { VoiceIn.Send(block, length); });
}

void TSound::StartVoiceMember(uint8_t slot, IVoiceSocket& socket) {
    StartMemberStream(slot, VoiceOut.Member(slot, &socket));
}

int TSound::OpenConferenceOutput() {
    return Conference.OpenConferenceOutput(PlayWaveFormat);
}

void TSound::SetDeviceLists(std::vector<std::string> outputs, std::vector<std::string> inputs) {
    OutputNames = std::move(outputs);
    InputNames = std::move(inputs);
}

void TSound::SetRateTexts(std::map<uint16_t, std::string> rates) {
    MapWaveFormats = std::move(rates);
}
