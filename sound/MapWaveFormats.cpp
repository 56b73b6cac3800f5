/*
 * Finds the rates an output device accepts by asking it about one format per rate index. The
 * overloads for a backend wrap it in a query adapter and run the same code.
 */
#include "sound/MapWaveFormats.h"

#include "platform/audio/TAudioDevice.h"
#include "sound/QualityFlags.h"

namespace {

// Holds a reference, so the backend must outlive it.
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

bool PlaysRate(const TWaveOutQuery& device, uint8_t rateIndex) {
    TWaveFormat probe;
    probe.SetChannels(1);
    probe.SetSamplesPerSec(RateHz(rateIndex));
    probe.SetBitsPerSample(8);
    return device.SupportsFormat(probe);
}

bool PlaysRate(TAudioBackend& card, uint8_t rateIndex) {
    return PlaysRate(TBackendQuery(card), rateIndex);
}

TMapWaveFormats BuildMapWaveFormats(const TWaveOutQuery& device) {
    TMapWaveFormats map;
    for (uint8_t index = 0; index < QualityFlags::RateCount; ++index)
        if (PlaysRate(device, index))
            map.emplace(index, RateText(index));
    return map;
}

TMapWaveFormats BuildMapWaveFormats(TAudioBackend& card) {
    return BuildMapWaveFormats(TBackendQuery(card));
}
