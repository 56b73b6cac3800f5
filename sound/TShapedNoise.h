#pragma once
// Noise with the spectral envelope and the level of a stretch of audio: a
// linear predictor is fitted to each channel, and white noise through its
// synthesis filter sounds like the voice's breath and hiss without its
// pitch. A long gap in received voice is filled with it, so the gap does
// not turn into a buzz of the same few milliseconds over and over.
// Samples are 16-bit, channels interleaved; every channel is driven by the
// same excitation, so a stereo picture stays where it was.
#include <cstddef>
#include <cstdint>
#include <vector>

class TShapedNoise {
public:
    // `maxFrames`: the longest stretch Learn will be given, so that learning
    // allocates nothing on the audio thread.
    void Configure(uint32_t rate, uint16_t channels, size_t maxFrames = 0);
    // Fits the envelope to `count` frames and the level to the power of
    // their last `levelFrames` frames; the noise starts afresh. Silence
    // gives silence.
    void Learn(const int16_t* frames, size_t count, size_t levelFrames);
    // The next frame of noise, one value per channel.
    void NextFrame(double* out);
    size_t Order() const { return Taps; }

private:
    void FitChannel(const int16_t* frames, size_t count, size_t levelFrames, uint16_t channel);
    double ImpulseEnergy(const double* a);
    double Excitation();

    uint32_t Rate = 8000;
    uint16_t Channels = 1;
    size_t Taps = 10;
    std::vector<double> Coeffs; // Taps per channel: A(z) = 1 + sum a[k] z^-(k+1)
    std::vector<double> Memory; // the last Taps outputs per channel, newest first
    std::vector<double> Gains;  // per channel, for unit-variance excitation
    // Scratch of the fit, kept so that a gap allocates nothing.
    std::vector<double> Work;
    std::vector<double> Windowed;
    std::vector<double> Autocorrelation;
    std::vector<double> Impulse;
    uint32_t Seed = 0x2545F491u;
};
