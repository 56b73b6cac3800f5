#pragma once
// Which ALSA PCMs a user can choose, in the order the lists show them:
// the system default first (PipeWire or PulseAudio where they run, else the
// first card), then each card by its name, then whatever else really plays
// and records the program's sound. Left out: "null", the rate converters,
// the channel up/down-mixers, the dmix/dsnoop internals and raw hw devices
// (the cards stand for them), and plugins whose server is absent.
#include <functional>
#include <string>
#include <vector>

struct TAlsaHint {
    std::string Id;          // what snd_pcm_open takes
    std::string Description; // may have several lines
    std::string Io;          // "Input", "Output" or empty for both
};

class TAlsaDeviceList {
public:
    struct DEVICE {
        std::string Id;
        std::string Name;
    };
    // Whether `id` opens in that direction and takes 8 kHz 8-bit mono.
    using TOpens = std::function<bool(const std::string& id, bool capture)>;
    // Whether a plugin's server runs ("jack", "oss", "pipewire"); asked
    // before opening, since a plugin without its server may try to start
    // one or complain.
    using TServerRuns = std::function<bool(const std::string& plugin)>;

    static std::vector<DEVICE> Choose(const std::vector<TAlsaHint>& hints, bool capture,
                                      const TOpens& opens, const TServerRuns& serverRuns);

    // The hints of the ALSA configuration, in its order.
    static std::vector<TAlsaHint> ReadHints();
    // The real checks behind TOpens and TServerRuns.
    static bool Opens(const std::string& id, bool capture);
    static bool ServerRuns(const std::string& plugin);
};
