/*
 * Turns configured WAV paths into playback and capture streams, and fills that configuration from
 * command-line arguments. ParseOption runs once per argument before the card is built; the
 * constructor then makes at most one room, and every stream gets the same pointer to it, which is
 * how playback reaches capture. An open output keeps its path in a list under the lock, and the
 * stream's close callback takes it out again, so two open streams of the card do not get the same
 * path.
 */
#include "platform/audio/TVirtualSoundCard.h"

#include "platform/audio/TMemoryMixer.h"
#include "platform/audio/TVirtualInputStream.h"
#include "platform/audio/TVirtualOutputStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

// The mixer stays null when the configuration asks for none, and Mixer then returns null; likewise
// Room stays null with neither echo nor noise.
TVirtualSoundCard::TVirtualSoundCard(TVirtualCardConfig config)
    : Config(std::move(config)), MemoryMixer(Config.NoMixer ? nullptr : new TMemoryMixer) {
    if (Config.Room.Any()) {
        Room = std::make_shared<TVirtualRoom>(Config.Room);
        // A noise file that cannot be read leaves the room quiet, as a
        // missing microphone file leaves its device without sound.
        Room->Load();
    }
}

// Defined here because the header only declares TMemoryMixer, and its unique_ptr needs the full
// type to delete it.
TVirtualSoundCard::~TVirtualSoundCard() = default;

// Names count from 1 while the open calls count from 0: index 0 with the path out/a.wav shows as
// "Virtual output 1 (a.wav)".
std::vector<std::string> TVirtualSoundCard::OutputDeviceNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Config.Outputs.size(); ++i)
        names.push_back("Virtual output " + std::to_string(i + 1) + " (" +
                        std::filesystem::path(Config.Outputs[i]).filename().string() + ")");
    return names;
}

std::vector<std::string> TVirtualSoundCard::InputDeviceNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < Config.Inputs.size(); ++i) {
        const std::string& path = Config.Inputs[i].Path;
        names.push_back("Virtual input " + std::to_string(i + 1) + " (" +
                        (path.empty() ? std::string("silence")
                                      : std::filesystem::path(path).filename().string()) +
                        ")");
    }
    return names;
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 needs a block align of
// 4 and 176400 bytes per second. That also rules out the zero values that later divisions could
// not take.
bool TVirtualSoundCard::Accepts(const TWaveFormat& f) const {
    const bool pcm = f.FormatTag == 1 && (f.BitsPerSample == 8 || f.BitsPerSample == 16) &&
                     (f.Channels == 1 || f.Channels == 2) && f.SamplesPerSec >= 1000 &&
                     f.SamplesPerSec <= 192000 &&
                     f.BlockAlign == f.BitsPerSample / 8 * f.Channels &&
                     f.AvgBytesPerSec == f.BlockAlign * f.SamplesPerSec;
    // Both open calls come through here, so a refused rate is refused for capture as well as
    // playback.
    return pcm && std::find(Config.RefusedRates.begin(), Config.RefusedRates.end(),
                            f.SamplesPerSec) == Config.RefusedRates.end();
}

bool TVirtualSoundCard::SupportsOutputFormat(const TWaveFormat& format) {
    return !Config.Outputs.empty() && Accepts(format);
}

// Reserves nothing: an open in between can take the path. The lock is taken here and not in
// FreePath, because OpenOutput calls that one with the mutex already held and it is not recursive.
std::string TVirtualSoundCard::OutputPathFor(unsigned index) {
    std::lock_guard g(Lock);
    return FreePath(index);
}

std::string TVirtualSoundCard::FreePath(unsigned index) const {
    if (index >= Config.Outputs.size())
        return {};
    const std::filesystem::path base(Config.Outputs[index]);
    std::string path = base.string();
    // With a.wav and a-2.wav open this gives a-3.wav, and a number is used again once its stream
    // closes. Only this card's open streams count; a file merely present on disk is chosen and
    // then truncated by OpenOutput.
    for (int n = 2; std::find(OpenPaths.begin(), OpenPaths.end(), path) != OpenPaths.end(); ++n)
        path = (base.parent_path() /
                (base.stem().string() + "-" + std::to_string(n) + base.extension().string()))
                   .string();
    return path;
}

void TVirtualSoundCard::Release(const std::string& path) {
    std::lock_guard g(Lock);
    auto it = std::find(OpenPaths.begin(), OpenPaths.end(), path);
    if (it != OpenPaths.end())
        OpenPaths.erase(it);
}

int TVirtualSoundCard::OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                                  std::unique_ptr<TAudioOutputStream>& out) {
    if (index >= Config.Outputs.size())
        return AudioBadDeviceId;
    if (!Accepts(format) || blockBytes == 0)
        return AudioBadFormat;
    std::string path;
    std::FILE* file;
    {
        // Choosing, opening and recording the path form one step under the lock, or two threads
        // could pick the same file. The path is recorded after fopen succeeds, so a failed open
        // holds no name.
        std::lock_guard g(Lock);
        path = FreePath(index);
        file = std::fopen(path.c_str(), "w+b");
        if (!file)
            return AudioNoDriver;
        OpenPaths.push_back(path);
    }
    out = std::make_unique<TVirtualOutputStream>(
        file, format, [this, path] { Release(path); }, Room, Config.ClockPpm);
    return AudioOk;
}

int TVirtualSoundCard::OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                                 std::unique_ptr<TAudioInputStream>& out) {
    if (index >= Config.Inputs.size())
        return AudioBadDeviceId;
    if (!Accepts(format) || blockBytes == 0)
        return AudioBadFormat;
    const TVirtualCardConfig::INPUT& input = Config.Inputs[index];
    // The file is read anew at each open and converted as a whole to the stream's format. An empty
    // path skips the load, leaves the clip empty and is passed on as a flag of its own.
    TPcmClip clip;
    if (!input.Path.empty() && !clip.Load(input.Path))
        return AudioNoDriver;
    TPcmClip converted = clip.ConvertedTo(format);
    out = std::make_unique<TVirtualInputStream>(std::move(converted), input.Loop, blockBytes,
                                                input.Path.empty(), Room, Config.ClockPpm);
    return AudioOk;
}

TAudioMixer* TVirtualSoundCard::Mixer() {
    return MemoryMixer.get();
}

bool TVirtualSoundCard::ParseOption(const std::string& arg, TVirtualCardConfig& config) {
    const auto value = [&](const std::string& prefix, std::string& rest) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The prefixes end in "=", which keeps "--virtual-in=" from matching
        // "--virtual-in-loop=a.wav".
        if (arg.rfind(prefix, 0) != 0)
            return false;
        rest = arg.substr(prefix.size());
        return true;
    };
    std::string rest;
    if (value("--virtual-in-loop=", rest))
        config.Inputs.push_back({rest, true});
    else if (value("--virtual-in=", rest))
        config.Inputs.push_back({rest, false});
    else if (value("--virtual-out=", rest))
        config.Outputs.push_back(rest);
    else if (value("--virtual-echo=", rest))
        return TVirtualRoom::ParseEcho(rest, config.Room);
    else if (value("--virtual-noise=", rest))
        return TVirtualRoom::ParseNoise(rest, config.Room);
    else if (value("--virtual-clock=", rest)) {
        char* end = nullptr;
        const double ppm = std::strtod(rest.c_str(), &end);
        // The comparison is negated so that NaN, which fails every comparison, is refused too. The
        // empty value needs its own test because strtod would leave it as a valid-looking 0.
        if (rest.empty() || *end != '\0' || !(std::abs(ppm) <= TVirtualCardConfig::MaxClockPpm))
            return false;
        config.ClockPpm = ppm;
    } else if (value("--virtual-refuse-rate=", rest))
        config.RefusedRates.push_back(
            static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10)));
    else
        return false;
    return true;
}
