#include "sound/TFarEndLine.h"

#include <algorithm>

void TFarEndLine::Reset(size_t capacity) {
    Ring.assign(std::max<size_t>(capacity, 1), 0);
    Written = 0;
}

void TFarEndLine::Write(int64_t at, const int16_t* samples, size_t count) {
    const auto size = static_cast<int64_t>(Ring.size());
    // A stretch that nobody played between the last piece and this one is
    // silence, not what the ring held a lap ago.
    for (int64_t i = std::max(Written, at - size); i < at; ++i)
        Ring[static_cast<size_t>(i % size)] = 0;
    for (size_t k = 0; k < count; ++k) {
        const int64_t i = at + static_cast<int64_t>(k);
        if (i >= 0)
            Ring[static_cast<size_t>(i % size)] = samples[k];
    }
    Written = std::max(Written, at + static_cast<int64_t>(count));
}

void TFarEndLine::Read(int64_t at, int16_t* samples, size_t count) const {
    const auto size = static_cast<int64_t>(Ring.size());
    for (size_t k = 0; k < count; ++k) {
        const int64_t i = at + static_cast<int64_t>(k);
        samples[k] = (i >= 0 && i < Written && i >= Written - size)
                         ? Ring[static_cast<size_t>(i % size)]
                         : int16_t{0};
    }
}
