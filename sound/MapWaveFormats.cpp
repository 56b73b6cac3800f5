#include "sound/MapWaveFormats.h"

#include "sound/QualityFlags.h"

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
