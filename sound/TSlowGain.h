#pragma once

#include <cstddef>
#include <cstdint>

// The microphone's automatic gain: a quiet talker is brought up towards a
// speaking level, a talker already there is left alone, and the gain moves
// by at most 2 dB a second, so it never reshapes speech (a fast gain
// lifts the noise between words and flattens the talker's own loudness);
// only over the first second of speech does it move faster, so that a
// call does not start quieter than it goes on.
// A frame that the gain would clip is lowered as a whole.
class TSlowGain {
public:
    // One frame of interleaved samples, in place; `heard` is the same frame
    // before noise suppression, which tells speech from the background (the
    // suppressor's leftovers of a steady noise come and go like syllables).
    void Frame(const int16_t* heard, int16_t* samples, size_t count);
    double GainDb() const;

private:
    double Level = 0;    // mean square of recent speech frames; 0 before any
    double Noise = 0;    // the background's mean square, followed slowly
    double Gain = 1.0;   // as applied at the end of the last frame
    int SinceSpeech = 0; // frames since speech was first heard, counted to a second
};
