// The virtual card as a backend of the registry: chosen by its options, or
// by --audio=virtual (then with no devices unless options give some).
#include "platform/audio/AudioBackendRegistration.h"
#include "platform/audio/TVirtualSoundCard.h"

namespace {

// Options are applied one after another to the same config, so their order carries through to it,
// and an empty list leaves the config at its defaults. The result of ParseOption is not looked at
// here: a refused option raises no error at this point, and the wording for it comes from
// CheckVirtualOption.
std::unique_ptr<TAudioBackend> MakeVirtualCard(const std::vector<std::string>& options) {
    TVirtualCardConfig config;
    for (const auto& o : options)
        TVirtualSoundCard::ParseOption(o, config);
    return std::make_unique<TVirtualSoundCard>(std::move(config));
}

// Runs the same parser as MakeVirtualCard on a throwaway config, so both accept the same options.
// An empty result means accepted; any other text is the message. Each option is tried alone,
// without the ones before it.
std::string CheckVirtualOption(const std::string& option) {
    TVirtualCardConfig probe;
    if (TVirtualSoundCard::ParseOption(option, probe))
        return {};
    // The room's options are known; what follows the = is not readable.
    if (option.rfind("--virtual-echo=", 0) == 0)
        return "--virtual-echo takes DELAY_MS:GAIN_DB (0 to 3000 ms), not " + option.substr(15);
    // rfind with position 0 tests for a prefix only. The prefix has 16 characters, so a refused
    // "--virtual-noise=fan.wav" is reported as "not fan.wav"; a changed prefix needs a changed
    // substr offset.
    if (option.rfind("--virtual-noise=", 0) == 0)
        return "--virtual-noise takes WAV:LEVEL_DB, not " + option.substr(16);
    if (option.rfind("--virtual-clock=", 0) == 0)
        return "--virtual-clock takes PPM (-100000 to 100000), not " + option.substr(16);
    return "unknown option " + option;
}

// Constructed during static initialisation; no other code here refers to it by name.
const TAudioBackendRegistration Registration({
    "virtual",
    "a sound card made of WAV files (for tests and machines without sound)",
    0,
    "--virtual-",
    "  --virtual-in=WAV, --virtual-in-loop=WAV, --virtual-out=WAV\n"
    "                use a sound card made of WAV files instead of the machine's\n"
    "                (one input or output device per option, in order): capture\n"
    "                from WAV (once, or looping; empty: silence), play into WAV\n"
    "  --virtual-refuse-rate=HZ\n"
    "                the virtual card plays no sound at HZ (to try a peer without it)\n"
    "  --virtual-echo=DELAY_MS:GAIN_DB\n"
    "                the virtual room: what the speakers play comes back into the\n"
    "                microphones after DELAY_MS at GAIN_DB (e.g. 60:-6)\n"
    "  --virtual-noise=WAV:LEVEL_DB\n"
    "                the virtual room: WAV loops into the microphones with its RMS\n"
    "                at LEVEL_DB against full scale (e.g. fan.wav:-30)\n"
    "  --virtual-clock=PPM\n"
    "                the virtual card's clock runs PPM parts per million off its\n"
    "                nominal rate, playing and recording (positive: fast)\n",
    CheckVirtualOption,
    MakeVirtualCard,
});

} // namespace
