// The virtual card as a backend of the registry: chosen by its options, or
// by --audio=virtual (then with no devices unless options give some).
#include "platform/audio/AudioBackendRegistration.h"
#include "platform/audio/TVirtualSoundCard.h"

namespace {

std::unique_ptr<TAudioBackend> MakeVirtualCard(const std::vector<std::string>& options) {
    TVirtualCardConfig config;
    for (const auto& o : options)
        TVirtualSoundCard::ParseOption(o, config);
    return std::make_unique<TVirtualSoundCard>(std::move(config));
}

std::string CheckVirtualOption(const std::string& option) {
    TVirtualCardConfig probe;
    return TVirtualSoundCard::ParseOption(option, probe) ? std::string()
                                                         : "unknown option " + option;
}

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
    "                the virtual card plays no sound at HZ (to try a peer without it)\n",
    CheckVirtualOption,
    MakeVirtualCard,
});

} // namespace
