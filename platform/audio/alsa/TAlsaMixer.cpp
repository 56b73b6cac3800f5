/*
 * Reads and sets a card's volumes, mute and capture source through one ALSA mixer handle, which
 * Lock guards. The constructor finds the elements once, and later calls use the kept pointers. The
 * order of Capture is the contract between the calls: an index into InputLines is the index for
 * the line volumes, and without SourceEnum the selector values follow the Capture elements that
 * have a switch. A watcher thread picks up changes from outside; the destructor has to end it
 * before closing the handle. NotifyChanged is called with Lock released, because a listener that
 * called back into the mixer would otherwise deadlock.
 */
#include "platform/audio/alsa/TAlsaMixer.h"

#include "platform/audio/alsa/TAlsaPcm.h"

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Index 0 also serves mono elements, since ALSA gives mono and front left the same channel number.
const snd_mixer_selem_channel_id_t kChannels[] = {SND_MIXER_SCHN_FRONT_LEFT,
                                                  SND_MIXER_SCHN_FRONT_RIGHT};

// Scales a card's own range to 0..65535. With a range of -20..0, -10 gives 10 * 65535 / 20 =
// 32767. An empty range gives 0 and avoids dividing by zero.
uint32_t ToUnit(long v, long lo, long hi) {
    return hi > lo ? static_cast<uint32_t>((v - lo) * 65535 / (hi - lo)) : 0;
}
// The way back, with values above 65535 cut to it. In a range of 0..87, 32768 gives 43 and 70000
// gives 87. The product is taken in long long so that it also fits where long has 32 bits.
long FromUnit(uint32_t v, long lo, long hi) {
    return lo +
           static_cast<long>(static_cast<long long>(v > 65535 ? 65535 : v) * (hi - lo) / 65535);
}
std::string NameOf(snd_mixer_elem_t* e) {
    return snd_mixer_selem_get_name(e);
}

} // namespace

std::unique_ptr<TAlsaMixer> TAlsaMixer::Open(const char* card) {
    SilenceAlsaErrors();
    snd_mixer_t* h = nullptr;
    if (snd_mixer_open(&h, 0) < 0)
        return nullptr;
    // Attach, register and load must run in this order; elements exist only after the load.
    if (snd_mixer_attach(h, card) < 0 || snd_mixer_selem_register(h, nullptr, nullptr) < 0 ||
        snd_mixer_load(h) < 0) {
        snd_mixer_close(h);
        return nullptr;
    }
    // From here the object owns the handle, so the return below closes it through the destructor,
    // which also stops the watcher.
    std::unique_ptr<TAlsaMixer> m(new TAlsaMixer(h));
    if (!m->Output && m->Capture.empty())
        return nullptr;
    return m;
}

TAlsaMixer::TAlsaMixer(snd_mixer_t* handle) : Handle(handle) {
    // Needs no lock: the watcher starts only afterwards. If the pipe cannot be made there is no
    // watcher, and the mixer works without reporting outside changes.
    FindElements();
    if (pipe(WakePipe) == 0)
        Watcher = std::thread(&TAlsaMixer::Watch, this);
}

TAlsaMixer::~TAlsaMixer() {
    if (Watcher.joinable()) {
        // The byte wakes the watcher from a poll that has no timeout. It must be joined before its
        // descriptors and the handle are closed.
        const char stop = 0;
        (void)!write(WakePipe[1], &stop, 1);
        Watcher.join();
    }
    for (int fd : WakePipe)
        if (fd >= 0)
            close(fd);
    snd_mixer_close(Handle);
}

void TAlsaMixer::Watch() {
    for (;;) {
        std::vector<pollfd> fds(1);
        fds[0] = {WakePipe[0], POLLIN, 0};
        {
            // The descriptors are asked for anew each round. Lock is held only for that and not
            // during poll, which may sleep indefinitely and would block the other calls.
            std::lock_guard g(Lock);
            const int n = snd_mixer_poll_descriptors_count(Handle);
            if (n > 0) {
                fds.resize(1 + n);
                snd_mixer_poll_descriptors(Handle, fds.data() + 1, n);
            }
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stopping comes before any mixer event that arrived with it.
        if (fds[0].revents & POLLIN)
            return;
        {
            std::lock_guard g(Lock);
            // Takes in the pending events and refreshes ALSA's values. Unread events would keep
            // the descriptors ready, and poll would return at once each time.
            snd_mixer_handle_events(Handle);
        }
        NotifyChanged();
    }
}

void TAlsaMixer::FindElements() {
    snd_mixer_elem_t* firstPlayback = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(Handle); e; e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e))
            continue;
        const std::string name = NameOf(e);
        if (snd_mixer_selem_has_playback_volume(e)) {
            if (!firstPlayback)
                firstPlayback = e;
            // The first of the two names in the card's order wins: with Headphone, PCM, Master it
            // is PCM. A card with neither uses its first active element with a playback volume.
            if (!Output && (name == "Master" || name == "PCM"))
                Output = e;
        }
        // Enumerated capture sources are sorted out first so that they never become lines in
        // Capture; of several, the first is kept. An element chosen as Output can still be a
        // capture line as well.
        if (snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e)) {
            if (!SourceEnum)
                SourceEnum = e;
        } else if (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e)) {
            Capture.push_back(e);
        }
    }
    if (!Output)
        Output = firstPlayback;
}

bool TAlsaMixer::GetOutputVolume(uint32_t& value) {
    std::lock_guard g(Lock);
    long lo, hi, v;
    // The left channel stands for the whole element, while setting changes all channels.
    if (!Output || snd_mixer_selem_get_playback_volume_range(Output, &lo, &hi) < 0 ||
        snd_mixer_selem_get_playback_volume(Output, kChannels[0], &v) < 0)
        return false;
    value = ToUnit(v, lo, hi);
    return true;
}

bool TAlsaMixer::SetOutputVolume(uint32_t value) {
    {
        std::lock_guard g(Lock);
        long lo, hi;
        if (!Output || snd_mixer_selem_get_playback_volume_range(Output, &lo, &hi) < 0 ||
            snd_mixer_selem_set_playback_volume_all(Output, FromUnit(value, lo, hi)) < 0)
            return false;
    }
    // Lock ended with the block above, so listeners may read the new value.
    NotifyChanged();
    return true;
}

bool TAlsaMixer::GetOutputMute(bool& muted) {
    std::lock_guard g(Lock);
    int on;
    if (!Output || !snd_mixer_selem_has_playback_switch(Output) ||
        snd_mixer_selem_get_playback_switch(Output, kChannels[0], &on) < 0)
        return false;
    // ALSA's switch is 1 when sound passes, the opposite of muted. Elements without a switch
    // report failure instead of "not muted".
    muted = !on;
    return true;
}

bool TAlsaMixer::SetOutputMute(bool muted) {
    {
        std::lock_guard g(Lock);
        if (!Output || !snd_mixer_selem_has_playback_switch(Output) ||
            snd_mixer_selem_set_playback_switch_all(Output, muted ? 0 : 1) < 0)
            return false;
    }
    NotifyChanged();
    return true;
}

std::vector<TAudioMixer::LINE> TAlsaMixer::InputLines() {
    std::lock_guard g(Lock);
    std::vector<LINE> lines;
    for (snd_mixer_elem_t* e : Capture) {
        const std::string name = NameOf(e);
        const bool hasVolume = snd_mixer_selem_has_capture_volume(e);
        // Only a line with a volume that is not mono has two channels; a line with just a switch
        // counts as one.
        const unsigned channels = hasVolume && !snd_mixer_selem_is_capture_mono(e) ? 2 : 1;
        lines.push_back({name, name.find("Mic") != std::string::npos, hasVolume, channels});
    }
    return lines;
}

std::vector<std::string> TAlsaMixer::SelectorItems() {
    std::lock_guard g(Lock);
    std::vector<std::string> items;
    if (SourceEnum) {
        const int n = snd_mixer_selem_get_enum_items(SourceEnum);
        for (int i = 0; i < n; ++i) {
            // The buffer is zeroed and offered one byte short, so the text stays terminated at up
            // to 63 characters.
            char text[64] = {};
            if (snd_mixer_selem_get_enum_item_name(SourceEnum, i, sizeof text - 1, text) == 0)
                items.push_back(text);
        }
        return items;
    }
    for (snd_mixer_elem_t* e : Capture)
        if (snd_mixer_selem_has_capture_switch(e))
            items.push_back(NameOf(e));
    return items;
}

bool TAlsaMixer::GetSelector(std::vector<bool>& values) {
    std::lock_guard g(Lock);
    values.clear();
    if (SourceEnum) {
        unsigned item = 0;
        if (snd_mixer_selem_get_enum_item(SourceEnum, kChannels[0], &item) < 0)
            return false;
        const int n = snd_mixer_selem_get_enum_items(SourceEnum);
        // Exactly the current item is true: item 2 of 4 gives false, false, true, false.
        for (int i = 0; i < n; ++i)
            values.push_back(static_cast<unsigned>(i) == item);
        return true;
    }
    for (snd_mixer_elem_t* e : Capture) {
        if (!snd_mixer_selem_has_capture_switch(e))
            continue;
        int on = 0;
        if (snd_mixer_selem_get_capture_switch(e, kChannels[0], &on) < 0)
            return false;
        values.push_back(on != 0);
    }
    // With neither a source element nor a capture switch there is no selector to report.
    return !values.empty();
}

bool TAlsaMixer::SetSelector(const std::vector<bool>& values) {
    {
        std::lock_guard g(Lock);
        if (SourceEnum) {
            // An enumerated source holds one choice, so the first true value decides and later
            // ones are ignored. With no true value nothing is changed.
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i])
                    return snd_mixer_selem_set_enum_item(SourceEnum, kChannels[0],
                                                         static_cast<unsigned>(i)) == 0;
            return false;
        }
        size_t i = 0;
        for (snd_mixer_elem_t* e : Capture) {
            if (!snd_mixer_selem_has_capture_switch(e))
                continue;
            // Values pair with the elements that have a switch, not with all lines, so i advances
            // only for those.
            if (i >= values.size() || snd_mixer_selem_set_capture_switch_all(e, values[i]) < 0)
                return false;
            ++i;
        }
    }
    NotifyChanged();
    return true;
}

bool TAlsaMixer::GetLineVolume(size_t index, std::vector<uint32_t>& channels) {
    std::lock_guard g(Lock);
    long lo, hi;
    // The index is checked before Capture is touched; a line with only a switch has no volume to
    // give.
    if (index >= Capture.size() || !snd_mixer_selem_has_capture_volume(Capture[index]) ||
        snd_mixer_selem_get_capture_volume_range(Capture[index], &lo, &hi) < 0)
        return false;
    snd_mixer_elem_t* e = Capture[index];
    const unsigned n = snd_mixer_selem_is_capture_mono(e) ? 1 : 2;
    channels.clear();
    for (unsigned c = 0; c < n; ++c) {
        long v;
        if (snd_mixer_selem_get_capture_volume(e, kChannels[c], &v) < 0)
            return false;
        channels.push_back(ToUnit(v, lo, hi));
    }
    return true;
}

bool TAlsaMixer::SetLineVolume(size_t index, const std::vector<uint32_t>& channels) {
    {
        std::lock_guard g(Lock);
        long lo, hi;
        if (index >= Capture.size() || channels.empty() ||
            !snd_mixer_selem_has_capture_volume(Capture[index]) ||
            snd_mixer_selem_get_capture_volume_range(Capture[index], &lo, &hi) < 0)
            return false;
        snd_mixer_elem_t* e = Capture[index];
        const unsigned n = snd_mixer_selem_is_capture_mono(e) ? 1 : 2;
        for (unsigned c = 0; c < n; ++c)
            if (snd_mixer_selem_set_capture_volume(
                    e, kChannels[c],
                    FromUnit(channels[std::min<size_t>(c, channels.size() - 1)], lo, hi)) < 0)
                return false;
    }
    NotifyChanged();
    return true;
}
