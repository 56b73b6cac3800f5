#include "sound/MapWaveFormats.h"

#include "platform/audio/TAudioDevice.h"
#include "sound/QualityFlags.h"

namespace {

class TBackendQuery : public TWaveOutQuery {
public:
    explicit TBackendQuery(TAudioBackend& card) : Card(card) {}
    bool SupportsFormat(const TWaveFormat& format) const override {
        return Card.SupportsOutputFormat(format);
    }

private:
    TAudioBackend& Card;
};

} // namespace

TMapWaveFormats BuildMapWaveFormats(const TWaveOutQuery& device) {
    TMapWaveFormats map;
    for (uint8_t index = 0; index < QualityFlags::RateCount; ++index) {
        TWaveFormat probe;
        probe.SetChannels(1);
        probe.SetSamplesPerSec(RateHz(index));
        probe.SetBitsPerSample(8);
        if (device.SupportsFormat(probe))
            map.emplace(index, RateText(index));
    }
    return map;
}

TMapWaveFormats BuildMapWaveFormats(TAudioBackend& card) {
    return BuildMapWaveFormats(TBackendQuery(card));
}
