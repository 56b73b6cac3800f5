#include "platform/audio/alsa/TAlsaBackend.h"

#include "platform/audio/AudioBackendRegistration.h"
#include "platform/audio/alsa/TAlsaDeviceProbe.h"
#include "platform/audio/alsa/TAlsaMixer.h"
#include "platform/audio/alsa/TAlsaPcm.h"

namespace {

// 640 bytes of 16-bit mono are 320 frames; a trailing part of a frame is dropped, and a zero block
// align gives 0 instead of a division by zero.
snd_pcm_uframes_t FramesOf(const TWaveFormat& f, size_t bytes) {
    return f.BlockAlign ? bytes / f.BlockAlign : 0;
}

} // namespace

TAlsaBackend::TAlsaBackend() {
    SilenceAlsaErrors();
}
// The header only declares TAlsaMixer; its unique_ptr can be destroyed here, where the full type
// is included.
TAlsaBackend::~TAlsaBackend() = default;

void TAlsaBackend::Enumerate() {
    if (Enumerated)
        return;
    // Set before the probe, so an empty result is kept too and not probed for again. A device
    // plugged in later does not show up in this object.
    Enumerated = true;
    auto lists = TAlsaDeviceProbe::Choose();
    OutputList = std::move(lists.Outputs);
    InputList = std::move(lists.Inputs);
}

const std::vector<TAlsaBackend::DEVICE>& TAlsaBackend::Outputs() {
    Enumerate();
    return OutputList;
}

const std::vector<TAlsaBackend::DEVICE>& TAlsaBackend::Inputs() {
    Enumerate();
    return InputList;
}

std::vector<std::string> TAlsaBackend::OutputDeviceNames() {
    std::vector<std::string> names;
    for (const auto& d : Outputs())
        names.push_back(d.Name);
    return names;
}

std::vector<std::string> TAlsaBackend::InputDeviceNames() {
    std::vector<std::string> names;
    for (const auto& d : Inputs())
        names.push_back(d.Name);
    return names;
}

int TAlsaBackend::OpenOutputById(const std::string& id, const TWaveFormat& format,
                                 size_t blockBytes, std::unique_ptr<TAudioOutputStream>& out) {
    snd_pcm_t* pcm = nullptr;
    bool widened = false;
    const int r = OpenAlsaPcm(id.c_str(), SND_PCM_STREAM_PLAYBACK, format,
                              FramesOf(format, blockBytes), pcm, widened);
    if (r == AudioOk)
        out = std::make_unique<TAlsaOutputStream>(pcm, format, widened);
    return r;
}

int TAlsaBackend::OpenInputById(const std::string& id, const TWaveFormat& format, size_t blockBytes,
                                std::unique_ptr<TAudioInputStream>& out) {
    snd_pcm_t* pcm = nullptr;
    bool widened = false;
    const int r = OpenAlsaPcm(id.c_str(), SND_PCM_STREAM_CAPTURE, format,
                              FramesOf(format, blockBytes), pcm, widened);
    if (r == AudioOk)
        out = std::make_unique<TAlsaInputStream>(pcm, format, widened);
    return r;
}

int TAlsaBackend::OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                             std::unique_ptr<TAudioOutputStream>& out) {
    // Calling Outputs here is what fills OutputList, which the last line reads directly; the check
    // must stay first.
    if (index >= Outputs().size())
        return AudioBadDeviceId;
    return OpenOutputById(OutputList[index].Id, format, blockBytes, out);
}

int TAlsaBackend::OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                            std::unique_ptr<TAudioInputStream>& out) {
    if (index >= Inputs().size())
        return AudioBadDeviceId;
    return OpenInputById(InputList[index].Id, format, blockBytes, out);
}

bool TAlsaBackend::SupportsOutputFormat(const TWaveFormat& f) {
    // The first device of the list is the system default.
    if (Outputs().empty())
        return false;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, OutputList.front().Id.c_str(), SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                    snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                    (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0 ||
                     (f.BitsPerSample == 8 &&
                      snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_U8) == 0)) &&
                    snd_pcm_hw_params_test_channels(pcm, hw, f.Channels) == 0 &&
                    snd_pcm_hw_params_test_rate(pcm, hw, f.SamplesPerSec, 0) == 0;
    snd_pcm_close(pcm);
    return ok;
}

TAudioMixer* TAlsaBackend::Mixer() {
    // The flag tells a mixer that failed to open from one not yet tried, so a null result is
    // returned again without another attempt.
    if (!MixerTried) {
        MixerTried = true;
        AlsaMixer = TAlsaMixer::Open("default");
    }
    return AlsaMixer.get();
}

namespace {

const TAudioBackendRegistration Registration({
    "alsa",
    "the machine's sound (PipeWire or PulseAudio where they run)",
    10,
    "",
    "",
    nullptr,
    [](const std::vector<std::string>&) -> std::unique_ptr<TAudioBackend> {
        return std::make_unique<TAlsaBackend>();
    },
    TAlsaDeviceProbe::HelperOption,
    [] { return TAlsaDeviceProbe::ServeHelper(); },
});

} // namespace
