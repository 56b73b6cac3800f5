#include "sound/TChannelCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// Hops of a quarter frame: 2.5 ms, the whole delay of the clean-ups.
constexpr size_t HopsPerFrame = 4;
constexpr double HopMs = 10.0 / HopsPerFrame;

int16_t ToSample(float x) {
    return static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

} // namespace

TChannelCleanup::TChannelCleanup(uint32_t rateHz, bool echo, bool noise, size_t echoTailSamples)
    : FrameSamples(rateHz / 100), Bank(FrameSamples, FrameSamples / HopsPerFrame),
      Raw(Bank.NewAnalysis()), Residual(Bank.NewAnalysis()), Estimate(Bank.NewAnalysis()),
      Out(Bank.NewSynthesis()), Heard(Bank.NewSynthesis()), RawFrame(FrameSamples),
      ResidualFrame(FrameSamples), EstimateFrame(FrameSamples), OutHop(Bank.Hop()),
      HeardHop(Bank.Hop()), RawBins(Bank.Bins()), ResidualBins(Bank.Bins()),
      EstimateBins(Bank.Bins()), Echoed(Bank.Bins()), Scaled(Bank.Bins()),
      EchoGains(Bank.Bins(), 1.0f), NoiseGains(Bank.Bins(), 1.0f) {
    if (echo)
        Echo =
            std::make_unique<TEchoStage>(rateHz, FrameSamples, echoTailSamples, Bank.Bins(), HopMs);
    if (noise)
        Noise = std::make_unique<TNoiseSuppressor>(Bank.Bins(), HopMs);
}

void TChannelCleanup::Process(const int16_t* far, int16_t* mic, float noiseFloor, float noiseDepth,
                              int16_t* heard) {
    const size_t hop = Bank.Hop();
    std::copy(mic, mic + FrameSamples, RawFrame.begin());
    if (Echo)
        Echo->Filter(far, mic, ResidualFrame.data(), EstimateFrame.data());
    const bool path = EchoPath();
    for (size_t at = 0; at < FrameSamples; at += hop) {
        Bank.Push(Raw, RawFrame.data() + at);
        if (Echo) {
            // The suppression follows the residual echo in every hop,
            // path or not, so it knows the room the moment a path shows.
            Bank.Push(Residual, ResidualFrame.data() + at);
            Bank.Push(Estimate, EstimateFrame.data() + at);
            Bank.Analyse(Residual, ResidualBins.data());
            Bank.Analyse(Estimate, EstimateBins.data());
            Echo->Gains(ResidualBins.data(), EstimateBins.data(), EchoGains.data());
        }
        if (!path && !Noise) {
            Bank.Pass(Out, Raw, OutHop.data());
        } else {
            // Noise suppression comes after the echo's, as it would in a
            // chain of the two: the residual echo left in a band is taken
            // for noise where it is as low as the room's background.
            const Bin* bins = RawBins.data(); // what goes back to samples
            if (path) {
                for (size_t k = 0; k < Bank.Bins(); ++k)
                    Echoed[k] = ResidualBins[k] * EchoGains[k];
                bins = Echoed.data();
            } else {
                Bank.Analyse(Raw, RawBins.data());
            }
            if (Noise) {
                Noise->Gains(bins, noiseFloor, NoiseGains.data());
                for (size_t k = 0; k < Bank.Bins(); ++k)
                    Scaled[k] = bins[k] * (1.0f - noiseDepth * (1.0f - NoiseGains[k]));
                bins = Scaled.data();
            }
            Bank.Synthesise(Out, bins, OutHop.data());
            if (Noise && heard) {
                if (path)
                    Bank.Synthesise(Heard, Echoed.data(), HeardHop.data());
                else
                    Bank.Pass(Heard, Raw, HeardHop.data());
            }
        }
        for (size_t i = 0; i < hop; ++i)
            mic[at + i] = ToSample(OutHop[i]);
        if (Noise && heard)
            for (size_t i = 0; i < hop; ++i)
                heard[at + i] = ToSample(HeardHop[i]);
    }
}
