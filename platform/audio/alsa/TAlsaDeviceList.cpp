/*
 * Reduces the many PCM names ALSA reports to a short list for the user: the default first, then
 * one entry per card, then other devices that open. Choose decides from the hints it is given and
 * asks two callbacks whether a device opens and whether a server runs, so its rules need no sound
 * system. ReadHints, Opens and ServerRuns get the same kinds of facts from the machine itself.
 */
#include "platform/audio/alsa/TAlsaDeviceList.h"

#include "platform/audio/alsa/TAlsaPcm.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include <unistd.h>

namespace {

using DEVICE = TAlsaDeviceList::DEVICE;

// Plugins that only convert or spread what another device plays, or are
// the insides of a card's default: never a choice of their own.
const std::set<std::string> Internal = {"null",
                                        "lavrate",
                                        "lavrate_fast",
                                        "lavrate_faster",
                                        "lavrate_high",
                                        "lavrate_higher",
                                        "samplerate",
                                        "samplerate_best",
                                        "samplerate_linear",
                                        "samplerate_medium",
                                        "samplerate_order",
                                        "speexrate",
                                        "speexrate_best",
                                        "speexrate_medium",
                                        "speex",
                                        "upmix",
                                        "vdownmix",
                                        "dmix",
                                        "dsnoop",
                                        "hw",
                                        "plughw",
                                        "usbstream",
                                        "a52",
                                        "default",
                                        "sysdefault"};

// Plugins that reach a server of their own.
const std::set<std::string> Served = {"jack", "oss", "pipewire"};

// "plughw:CARD=PCH,DEV=0" gives "plughw"; a name without a colon is returned whole.
std::string PluginOf(const std::string& id) {
    return id.substr(0, id.find(':'));
}

// "CARD=PCH,DEV=0" -> "PCH"; empty when the name carries no card.
std::string CardOf(const std::string& id) {
    const auto at = id.find("CARD=");
    if (at == std::string::npos)
        return {};
    const auto end = id.find(',', at);
    // The 5 is the length of "CARD=". In "hw:CARD=PCH,DEV=0" the key is at 3 and the comma at 11,
    // which leaves 3 characters, "PCH".
    return id.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Keeps every line where FirstLine drops the rest: two lines "A" and "B" become "A, B". The
// inserted text has no newline, so the loop ends.
std::string OneLine(std::string text) {
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n'))
        text.replace(at, 1, ", ");
    return text;
}

// ALSA leaves the direction out for a device that goes both ways, so an empty one fits either
// list.
bool Goes(const TAlsaHint& h, bool capture) {
    return h.Io.empty() || h.Io == (capture ? "Input" : "Output");
}

// The result points into `hints` and holds only while that vector is unchanged; null means no such
// name.
const TAlsaHint* FindHint(const std::vector<TAlsaHint>& hints, const std::string& id) {
    for (const auto& h : hints)
        if (h.Id == id)
            return &h;
    return nullptr;
}

// A card's own default, or failing that its first device through the plug
// converter, so that any format plays.
DEVICE CardDevice(const std::vector<TAlsaHint>& hints, const std::string& card) {
    // A hint without a description is passed over, since it would give the user an empty name. If
    // neither candidate serves, the card's own short name is shown.
    for (const std::string& id : {"sysdefault:CARD=" + card, "plughw:CARD=" + card + ",DEV=0"})
        if (const TAlsaHint* h = FindHint(hints, id); h && !h->Description.empty())
            return {id, FirstLine(h->Description)};
    return {"sysdefault:CARD=" + card, card};
}

// The text comes from the default's own hint or else from the first card, so a card called "HDA
// Intel" gives "System default: HDA Intel". With neither, the plain name is used.
DEVICE DefaultDevice(const std::vector<TAlsaHint>& hints, const std::vector<DEVICE>& cards) {
    const TAlsaHint* h = FindHint(hints, "default");
    const std::string behind = h && !h->Description.empty() ? FirstLine(h->Description)
                               : cards.empty()              ? std::string()
                                                            : cards.front().Name;
    return {"default", behind.empty() ? "System default" : "System default: " + behind};
}

// The first entry with an id wins, name included. A card hinted as hw, plughw and sysdefault gives
// the same id each time through CardDevice and so ends up as one entry.
void AddUnique(std::vector<DEVICE>& list, DEVICE d) {
    for (const auto& have : list)
        if (have.Id == d.Id)
            return;
    list.push_back(std::move(d));
}

// Several devices can share one description; the ALSA name tells them apart.
void Disambiguate(std::vector<DEVICE>& list) {
    // The names are copied before any is changed. Counting in the list itself would tag the first
    // of two equal names and then find the second one unique and leave it bare.
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back(d.Name);
    for (auto& d : list)
        if (std::count(names.begin(), names.end(), d.Name) > 1)
            d.Name += " [" + d.Id + "]";
}

} // namespace

std::vector<DEVICE> TAlsaDeviceList::Choose(const std::vector<TAlsaHint>& hints, bool capture,
                                            const TOpens& opens, const TServerRuns& serverRuns) {
    std::vector<DEVICE> cards, others;
    for (const auto& h : hints) {
        if (!Goes(h, capture))
            continue;
        const std::string card = CardOf(h.Id), plugin = PluginOf(h.Id);
        // Cards are listed without a trial open, so one that is busy still appears. Other names
        // that carry a card, such as "front:CARD=PCH", go on to the tests below.
        if (!card.empty() && (plugin == "sysdefault" || plugin == "hw" || plugin == "plughw")) {
            AddUnique(cards, CardDevice(hints, card));
            continue;
        }
        // Card-bound hw, plughw and sysdefault names were taken above, so this drops them only
        // when they name no card. Testing the server first avoids opening a plugin whose server is
        // absent.
        if (Internal.count(plugin) || (Served.count(plugin) && !serverRuns(plugin)))
            continue;
        if (opens(h.Id, capture))
            AddUnique(others, {h.Id, OneLine(h.Description.empty() ? h.Id : h.Description)});
    }
    std::vector<DEVICE> list;
    // With no card and no server behind it, the default plays nowhere.
    if (!cards.empty() || opens("default", capture))
        list.push_back(DefaultDevice(hints, cards));
    // Has to follow the default entry, which reads the first card's name; these loops move the
    // strings away.
    for (auto& d : cards)
        AddUnique(list, std::move(d));
    for (auto& d : others)
        AddUnique(list, std::move(d));
    // Comes last because equal names can meet across the groups, for example a card and a plugin
    // with the same description.
    Disambiguate(list);
    return list;
}

std::vector<TAlsaHint> TAlsaDeviceList::ReadHints() {
    SilenceAlsaErrors();
    std::vector<TAlsaHint> hints;
    void** raw = nullptr;
    // Card -1 asks for all cards. A failure gives an empty list, the same as a machine without
    // devices.
    if (snd_device_name_hint(-1, "pcm", &raw) < 0 || !raw)
        return hints;
    // ALSA returns an allocated string that the caller must free, or null when the hint lacks the
    // field; null becomes an empty string, which Goes takes as both directions for IOID.
    const auto text = [](void* hint, const char* what) {
        char* t = snd_device_name_get_hint(hint, what);
        std::string s = t ? t : "";
        std::free(t);
        return s;
    };
    // The array ends with a null pointer. An entry without a name is skipped, as there would be
    // nothing to open it by.
    for (void** h = raw; *h; ++h) {
        TAlsaHint hint{text(*h, "NAME"), text(*h, "DESC"), text(*h, "IOID")};
        if (!hint.Id.empty())
            hints.push_back(std::move(hint));
    }
    // The strings have been copied by now, so the hints can outlive ALSA's array.
    snd_device_name_free_hint(raw);
    return hints;
}

// A device counts only if it also takes 8-bit mono at 8000 Hz, so one that opens but offers just
// 48000 Hz stereo is refused. Non-blocking mode makes a busy device answer false instead of
// holding up the list.
bool TAlsaDeviceList::Opens(const std::string& id, bool capture) {
    SilenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, id.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                    snd_pcm_hw_params_test_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                    snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_U8) == 0 &&
                    snd_pcm_hw_params_test_channels(pcm, hw, 1) == 0 &&
                    snd_pcm_hw_params_test_rate(pcm, hw, 8000, 0) == 0;
    snd_pcm_close(pcm);
    return ok;
}

// Looks for the files a server leaves, without connecting, so a socket left behind still counts as
// running. The user id is part of the JACK names, so another user's server is not found.
bool TAlsaDeviceList::ServerRuns(const std::string& plugin) {
    const std::string uid = std::to_string(getuid());
    if (plugin == "jack") // the sockets of jackd (JACK 2, then JACK 1)
        return access(("/dev/shm/jack_default_" + uid + "_0").c_str(), F_OK) == 0 ||
               access(("/dev/shm/jack-" + uid).c_str(), F_OK) == 0;
    if (plugin == "oss")
        return access("/dev/dsp", F_OK) == 0;
    if (plugin == "pipewire") {
        const char* remote = std::getenv("PIPEWIRE_REMOTE");
        const char* dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
        // An empty variable is treated like an unset one, and the general runtime directory takes
        // over.
        if (!dir || !*dir)
            dir = std::getenv("XDG_RUNTIME_DIR");
        // A remote that is named is taken at its word without a check. Otherwise a runtime
        // directory of /run/user/1000 means looking for /run/user/1000/pipewire-0, and with no
        // directory at all the answer is false.
        return (remote && *remote) ||
               (dir && access((std::string(dir) + "/pipewire-0").c_str(), F_OK) == 0);
    }
    // A plugin without a rule counts as running. Choose asks only about the names in Served, and
    // each of those has its rule above.
    return true;
}
