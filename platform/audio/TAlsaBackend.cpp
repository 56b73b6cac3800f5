/*
 * Lists the ALSA playback and capture devices, opens streams on them and offers a mixer. The lists
 * are filled on first use through Outputs() or Inputs() and then kept, so a position in the name
 * lists remains the right index for OpenOutput and OpenInput. Both of these turn the index into an
 * ALSA id and pass it to the ById variants, which do the opening.
 */
#include "platform/audio/TAlsaBackend.h"

#include "platform/audio/TAlsaMixer.h"
#include "platform/audio/TAlsaPcm.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string HintText(void* hint, const char* what) {
    char* text = snd_device_name_get_hint(hint, what);
    // ALSA returns an allocated string that the caller must free, or null when the hint has no
    // such entry; null becomes an empty string.
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

// "Discard all samples\nGenerate zero samples" reads as one line.
std::string ReadableName(const std::string& id, const std::string& desc) {
    std::string name = desc.empty() ? id : desc;
    std::replace(name.begin(), name.end(), '\n', ' ');
    return name;
}

void AddUnique(std::vector<TAlsaBackend::DEVICE>& list, const TAlsaBackend::DEVICE& d) {
    // Ids are compared, not names, as the id is what gets opened. The first entry stays, which
    // preserves ALSA's order.
    for (const auto& have : list)
        if (have.Id == d.Id)
            return;
    list.push_back(d);
}

// Several devices can share one description; the ALSA name tells them apart.
void Disambiguate(std::vector<TAlsaBackend::DEVICE>& list) {
    for (auto& d : list) {
        const auto same = std::count_if(list.begin(), list.end(),
                                        [&](const auto& o) { return o.Name == d.Name; });
        if (same > 1)
            d.Name += " [" + d.Id + "]";
    }
}

// ALSA counts in frames: 4096 bytes with a BlockAlign of 4 are 1024 frames. A BlockAlign of 0
// gives 0 instead of a division by zero.
snd_pcm_uframes_t FramesOf(const TWaveFormat& f, size_t bytes) {
    return f.BlockAlign ? bytes / f.BlockAlign : 0;
}

} // namespace

TAlsaBackend::TAlsaBackend() {
    SilenceAlsaErrors();
}
TAlsaBackend::~TAlsaBackend() = default;

void TAlsaBackend::Enumerate() {
    if (Enumerated)
        return;
    // Set before the query, so a failed one is not repeated and the lists simply stay empty.
    Enumerated = true;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return;
    for (void** h = hints; *h; ++h) {
        const std::string id = HintText(*h, "NAME");
        if (id.empty())
            continue;
        const std::string io = HintText(*h, "IOID");
        const DEVICE d{id, ReadableName(id, HintText(*h, "DESC"))};
        // ALSA leaves IOID out for a device that works in both directions, so an empty value puts
        // it in both lists.
        if (io.empty() || io == "Output")
            AddUnique(OutputList, d);
        if (io.empty() || io == "Input")
            AddUnique(InputList, d);
    }
    snd_device_name_free_hint(hints);
    Disambiguate(OutputList);
    Disambiguate(InputList);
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
    // On success the handle passes to the new stream and is not closed here. On failure out is
    // left untouched and the error code goes back to the caller.
    snd_pcm_t* pcm = nullptr;
    const int r =
        OpenAlsaPcm(id.c_str(), SND_PCM_STREAM_PLAYBACK, format, FramesOf(format, blockBytes), pcm);
    if (r == AudioOk)
        out = std::make_unique<TAlsaOutputStream>(pcm, format);
    return r;
}

int TAlsaBackend::OpenInputById(const std::string& id, const TWaveFormat& format, size_t blockBytes,
                                std::unique_ptr<TAudioInputStream>& out) {
    snd_pcm_t* pcm = nullptr;
    const int r =
        OpenAlsaPcm(id.c_str(), SND_PCM_STREAM_CAPTURE, format, FramesOf(format, blockBytes), pcm);
    if (r == AudioOk)
        out = std::make_unique<TAlsaInputStream>(pcm, format);
    return r;
}

int TAlsaBackend::OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                             std::unique_ptr<TAudioOutputStream>& out) {
    // Calling Outputs() also fills OutputList, so the access below is valid even if nobody has
    // asked for the names before. A -1 converted to unsigned is rejected here too.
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
    // The default device stands for the system's choice; without it, the
    // first device the configuration lists.
    std::vector<std::string> ids{"default"};
    if (!Outputs().empty())
        ids.push_back(OutputList.front().Id);
    // The first device that opens gives the answer, even if that is no. The second id is tried
    // only when the first cannot be opened, and nonblocking mode keeps a busy device from stalling
    // the call.
    for (const auto& id : ids) {
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, id.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            continue;
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        // snd_pcm_hw_params_any must come first, because it fills hw with everything the device
        // can do; the tests then check against that without configuring the device.
        const bool ok =
            snd_pcm_hw_params_any(pcm, hw) >= 0 &&
            snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
            snd_pcm_hw_params_test_format(
                pcm, hw, f.BitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE) == 0 &&
            snd_pcm_hw_params_test_channels(pcm, hw, f.Channels) == 0 &&
            snd_pcm_hw_params_test_rate(pcm, hw, f.SamplesPerSec, 0) == 0;
        snd_pcm_close(pcm);
        return ok;
    }
    return false;
}

// Opening is attempted once, and a failure is remembered as null. The mixer stays with the
// backend, so callers must not delete it or use it after the backend is gone.
TAudioMixer* TAlsaBackend::Mixer() {
    if (!MixerTried) {
        MixerTried = true;
        AlsaMixer = TAlsaMixer::Open("default");
    }
    return AlsaMixer.get();
}
