#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the speaker plays, as mono samples numbered by the moment each one
// sounds (sample n sounds n sample periods after the stream's start), so the
// canceller can take the stretch that sounded while a microphone frame was
// heard. Where nothing was played, or it is too long ago, the line is silent.
class TFarEndLine {
public:
    void Reset(size_t capacity);
    void Write(int64_t at, const int16_t* samples, size_t count);
    void Read(int64_t at, int16_t* samples, size_t count) const;

private:
    std::vector<int16_t> Ring;
    int64_t Written = 0; // samples below this index are held, the last Ring.size() of them
};
