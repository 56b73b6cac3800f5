// The virtual card's bench of the backend conformance suite (its own tests
// are in the sound tests): WAV files for a microphone and a speaker.
#include "../sound/SoundTestUtil.h"
#include "ConformanceBench.h"
#include "platform/audio/TVirtualSoundCard.h"

namespace {

class TVirtualBench : public TConformanceBench {
public:
    std::unique_ptr<TAudioBackend> Make() override {
        return std::make_unique<TVirtualSoundCard>(
            TVirtualCardConfig{{{"", false}}, {Dir.File("out.wav")}, {}, false});
    }

private:
    soundtest::TempDir Dir;
};

const TConformanceBenchRegistration Bench("virtual", "virtual",
                                          [] { return std::make_unique<TVirtualBench>(); });

} // namespace
