#pragma once
// Silence for an output stream that has nothing to play. A device left
// without audio is not silent behind a sound server: the server fills the
// gap, and what it fills with is its own choice. So a stream is fed
// silence whenever it waits, and ends on silence.
#include "platform/audio/TAudioDevice.h"

#include <cstddef>
#include <cstdint>

// `length` bytes of silence in format f (128 for 8 bits, else 0).
void FillSilence(uint8_t* data, size_t length, const TWaveFormat& f);

// Lets what was written play out with silence behind it, so that closing
// the stream next drops only silence; false on timeout. A device that
// cannot tell its queue plays the silence too.
bool DrainThroughSilence(TAudioOutputStream& out, const TWaveFormat& f, uint32_t timeoutMs);
