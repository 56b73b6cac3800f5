#pragma once

#include "sound/TWaveOutQuery.h"

class TAudioBackend;

#include <cstdint>
#include <map>
#include <string>

// Rate index to its display text, for the rates the output device can play.
using TMapWaveFormats = std::map<uint16_t, std::string>;

// Whether the device plays 8-bit mono PCM at one rate index.
bool PlaysRate(const TWaveOutQuery& device, uint8_t rateIndex);
bool PlaysRate(TAudioBackend& card, uint8_t rateIndex);
// Probes every rate index with 8-bit mono PCM, in order.
TMapWaveFormats BuildMapWaveFormats(const TWaveOutQuery& device);
// The same on the default output of a sound card backend.
TMapWaveFormats BuildMapWaveFormats(TAudioBackend& card);
