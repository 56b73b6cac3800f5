#pragma once
// Blocks of 8-bit samples on a device opened at 16 bits. A sound server
// fills a gap in a stream with zero bytes, and in unsigned 8-bit a zero byte
// is full scale: a device that takes signed 16-bit is always opened so,
// and the blocks are widened on the way out and narrowed on the way in.
#include <cstddef>
#include <cstdint>

// Unsigned 8-bit around 128 to signed 16-bit: exact, so narrowing gives
// every sample back.
void WidenSamples(const uint8_t* in, size_t samples, int16_t* out);
// Signed 16-bit to unsigned 8-bit, rounded to the nearest step.
void NarrowSamples(const int16_t* in, size_t samples, uint8_t* out);
