#pragma once
// A sound card made of WAV files, for machines without one: every input
// device captures from a WAV file (looping, or ending when the file ends)
// and every output device plays into a WAV file. Both are paced by the
// monotonic clock, so that streams see blocks at the rate hardware would
// give them. The mixer is kept in memory.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TAudioMixer.h"
#include "platform/audio/TVirtualRoom.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TVirtualCardConfig {
    struct INPUT {
        std::string Path; // empty: a microphone in a silent room
        bool Loop = false;
    };
    std::vector<INPUT> Inputs;
    std::vector<std::string> Outputs;
    // Rates the card refuses, to let a test see an unsupported format.
    std::vector<uint32_t> RefusedRates;
    bool NoMixer = false;
    // Echo and background noise between the speakers and the microphones.
    TVirtualRoomConfig Room = {};
    // How far the card's clock is off its nominal rate, in parts per
    // million (positive: fast), for playback and capture alike.
    double ClockPpm = 0;
    static constexpr double MaxClockPpm = 100000;
};

class TMemoryMixer;

class TVirtualSoundCard : public TAudioBackend {
public:
    explicit TVirtualSoundCard(TVirtualCardConfig config);
    ~TVirtualSoundCard() override;

    std::vector<std::string> OutputDeviceNames() override;
    std::vector<std::string> InputDeviceNames() override;
    int OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                   std::unique_ptr<TAudioOutputStream>& out) override;
    int OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                  std::unique_ptr<TAudioInputStream>& out) override;
    bool SupportsOutputFormat(const TWaveFormat& format) override;
    TAudioMixer* Mixer() override;

    // The file an output stream opened now on device `index` would write:
    // the device's own file, or, while that one is in use by another
    // stream, the same name with "-2", "-3" ... before the extension.
    std::string OutputPathFor(unsigned index);

    // Handles one command-line argument of the form --virtual-in=FILE,
    // --virtual-in-loop=FILE, --virtual-out=FILE, --virtual-refuse-rate=HZ
    // (a rate the card will not play), --virtual-echo=DELAY_MS:GAIN_DB or
    // --virtual-noise=FILE:LEVEL_DB (the room), --virtual-clock=PPM (the
    // card's clock off nominal); false when it is none or its value cannot
    // be read.
    static bool ParseOption(const std::string& arg, TVirtualCardConfig& config);

private:
    friend class TVirtualOutputStream;
    bool Accepts(const TWaveFormat& format) const;
    std::string FreePath(unsigned index) const;
    void Release(const std::string& path);

    TVirtualCardConfig Config;
    std::unique_ptr<TMemoryMixer> MemoryMixer;
    // Shared with the streams, which may end after the card.
    std::shared_ptr<TVirtualRoom> Room;
    std::mutex Lock; // open output files, streams close on their own threads
    std::vector<std::string> OpenPaths;
};
