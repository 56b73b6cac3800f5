// What the two level meters show in each activity of ours: the levels the
// voice streams measured, or an empty meter where that direction carries
// no audio.
#pragma once

#include "net/ManagerState.h"
#include "sound/TLevelMeter.h"

#include <cstdint>

namespace LevelMeter {

// The level shown on the input and output meters for a ManagerState: 127
// (empty) where that direction carries no audio.
uint8_t InputLevelFor(ManagerState managerState, uint8_t inLevel);
uint8_t OutputLevelFor(ManagerState managerState, uint8_t outLevel);

} // namespace LevelMeter
