#include "CodecFixtures.h"
#include "sound/TVoiceProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t StreamRateHz = 8000;
constexpr size_t BlockSamples = 1920; // one talk block, 240 ms

std::vector<int16_t> Looped(const std::vector<int16_t>& pcm, size_t samples) {
    std::vector<int16_t> out(samples);
    for (size_t i = 0; i < samples; ++i)
        out[i] = pcm[i % pcm.size()];
    return out;
}

double Energy(const std::vector<int16_t>& pcm, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < pcm.size(); ++i)
        sum += double(pcm[i]) * pcm[i];
    return sum;
}

// Correlation of 20 ms energy envelopes, the measure of "the same speech"
// that forgives the small phase changes the processing makes.
double EnvelopeCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                           size_t from) {
    std::vector<double> ea, eb;
    for (size_t at = from; at + 160 <= std::min(a.size(), b.size()); at += 160) {
        ea.push_back(std::sqrt(Energy(a, at, at + 160)));
        eb.push_back(std::sqrt(Energy(b, at, at + 160)));
    }
    double ma = 0, mb = 0;
    for (size_t i = 0; i < ea.size(); ++i) {
        ma += ea[i] / ea.size();
        mb += eb[i] / eb.size();
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < ea.size(); ++i) {
        sab += (ea[i] - ma) * (eb[i] - mb);
        saa += (ea[i] - ma) * (ea[i] - ma);
        sbb += (eb[i] - mb) * (eb[i] - mb);
    }
    return sab / std::sqrt(saa * sbb + 1e-9);
}

double Db(double ratio) {
    return 10 * std::log10(ratio);
}

// Runs the near end through the processor block by block on a clock of its
// own, as a call does: each far block is played as its period begins, the
// near block is captured when its period ends.
// `pieces` cuts each far block into pieces of these many samples, as the
// playout hands the device what it has when it is due.
std::vector<int16_t> Process(TVoiceProcessor& p, const std::vector<int16_t>& far,
                             const std::vector<int16_t>& near,
                             const std::vector<size_t>& pieces = {BlockSamples}) {
    std::vector<int16_t> out = near;
    const auto period = std::chrono::milliseconds(BlockSamples * 1000 / StreamRateHz);
    TVoiceProcessor::Clock::time_point now{};
    p.SetClock([&now] { return now; });
    for (size_t at = 0; at + BlockSamples <= near.size(); at += BlockSamples) {
        for (size_t done = 0, i = 0; done < BlockSamples; done += pieces[i++ % pieces.size()]) {
            const size_t n = std::min(pieces[i % pieces.size()], BlockSamples - done);
            p.Played(reinterpret_cast<const uint8_t*>(far.data() + at + done), n * 2);
        }
        now += period;
        p.Captured(reinterpret_cast<uint8_t*>(out.data() + at), BlockSamples * 2);
    }
    p.SetClock(nullptr);
    return out;
}

} // namespace

// The far end's speech comes back into the microphone 60 ms later at -6 dB,
// as from a laptop's speaker; after the canceller has learnt the path, what
// leaves is far below what came in.
TEST(VoiceProcessor, CancelsTheEchoOfWhatWasPlayed) {
    const auto far = Looped(codec_fixtures::Speech(), StreamRateHz * 12);
    std::vector<int16_t> near(far.size());
    const size_t delay = StreamRateHz * 60 / 1000;
    for (size_t i = delay; i < near.size(); ++i)
        near[i] = static_cast<int16_t>(far[i - delay] / 2);

    // Whole blocks, and pieces of any length whose frames straddle them.
    for (const std::vector<size_t>& pieces :
         {std::vector<size_t>{BlockSamples}, std::vector<size_t>{333, 47, 1001, 539}}) {
        TVoiceProcessor p;
        ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, {true, false, false}));
        const auto out = Process(p, far, near, pieces);
        const size_t settled = StreamRateHz * 4;
        const double erle =
            Db(Energy(near, settled, near.size()) / (Energy(out, settled, out.size()) + 1));
        std::printf("echo return loss enhancement %.1f dB (%zu pieces a block)\n", erle,
                    pieces.size());
        EXPECT_GE(erle, 20.0);
    }
}

// A conversation: the two ends take turns of four seconds, the far end's
// turns echoing back at -6 dB. The echo goes, the near end's own speech
// stays as it was spoken.
TEST(VoiceProcessor, KeepsTheNearEndsSpeechWhileCancelling) {
    const auto speech = Looped(codec_fixtures::Speech(), StreamRateHz * 16);
    auto reversed = speech; // speech-like, but not the far end's words
    std::reverse(reversed.begin(), reversed.end());
    std::vector<int16_t> far(speech.size()), own(speech.size()), near(speech.size());
    const size_t turn = StreamRateHz * 4;
    for (size_t i = 0; i < speech.size(); ++i) {
        const bool nearTurn = (i / turn) % 2;
        (nearTurn ? own : far)[i] = nearTurn ? reversed[i] : speech[i];
    }
    const size_t delay = StreamRateHz * 60 / 1000;
    for (size_t i = 0; i < near.size(); ++i)
        near[i] = static_cast<int16_t>(own[i] + (i >= delay ? far[i - delay] / 2 : 0));
    TVoiceProcessor p;
    ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, {true, true, true}));
    const auto out = Process(p, far, near);
    const double correlation = EnvelopeCorrelation(own, out, StreamRateHz * 2);
    std::printf("near-end speech envelope correlation %.3f (unprocessed %.3f)\n", correlation,
                EnvelopeCorrelation(own, near, StreamRateHz * 2));
    EXPECT_GE(correlation, 0.9);
}

// Speech with white noise at 10 dB SNR: the pauses lose much of the noise,
// also where the microphone drops a block now and then (a loaded machine):
// its silence does not make the room a quiet one.
TEST(VoiceProcessor, SuppressesSteadyNoise) {
    const auto speech = Looped(codec_fixtures::Speech(), StreamRateHz * 12);
    for (const bool dropouts : {false, true}) {
        std::mt19937 gen(3);
        const double speechRms = std::sqrt(Energy(speech, 0, speech.size()) / speech.size());
        std::normal_distribution<double> noise(0, speechRms / std::sqrt(10.0));
        std::vector<int16_t> noisy(speech.size());
        for (size_t i = 0; i < speech.size(); ++i) {
            const bool dropped = dropouts && i % (BlockSamples * 12) < BlockSamples;
            const double n = noise(gen);
            noisy[i] =
                dropped ? 0 : static_cast<int16_t>(std::clamp(speech[i] + n, -32768.0, 32767.0));
        }
        TVoiceProcessor p;
        ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, {false, true, false}));
        const std::vector<int16_t> silence(noisy.size());
        const auto out = Process(p, silence, noisy);
        // Pauses: 20 ms windows where the clean speech is near silent.
        double before = 0, after = 0;
        const size_t window = StreamRateHz / 50;
        for (size_t at = StreamRateHz * 2; at + window <= speech.size(); at += window) {
            if (Energy(speech, at, at + window) / window > speechRms * speechRms / 1000)
                continue;
            before += Energy(noisy, at, at + window);
            after += Energy(out, at, at + window);
        }
        ASSERT_GT(before, 0);
        std::printf("noise in pauses reduced by %.1f dB%s\n", Db(before / (after + 1)),
                    dropouts ? " (with dropouts)" : "");
        EXPECT_GE(Db(before / (after + 1)), 10.0) << (dropouts ? "with dropouts" : "");
    }
}

TEST(VoiceProcessor, LeavesBlocksAloneWhereItCannotWork) {
    TVoiceProcessor p;
    EXPECT_FALSE(p.Start(11025, 1, 16, 240, {}));
    EXPECT_FALSE(p.Start(8000, 1, 16, 240, {false, false, false}));
    EXPECT_FALSE(p.Active());
    auto block = codec_fixtures::Noise(BlockSamples);
    const auto before = block;
    p.Captured(reinterpret_cast<uint8_t*>(block.data()), BlockSamples * 2);
    EXPECT_EQ(block, before);
    EXPECT_TRUE(TVoiceProcessor::Supports(16000));
    EXPECT_FALSE(TVoiceProcessor::Supports(44100));
}

// Where nothing of the far end comes back (a headset), the canceller leaves
// the microphone as it came, only a quarter frame late; where the far end's
// echo does come back, a near talker who speaks over it keeps its level.
TEST(VoiceProcessor, KeepsANearTalkerWhoSpeaksOverTheFarEnd) {
    const auto speech = Looped(codec_fixtures::Speech(), StreamRateHz * 12);
    auto far = speech;
    std::reverse(far.begin(), far.end()); // talks all the time, words of its own
    const size_t delay = StreamRateHz * 60 / 1000;
    const size_t late = StreamRateHz * 25 / 10000;
    for (const bool echo : {false, true}) {
        std::vector<int16_t> near(speech.size());
        for (size_t i = 0; i < near.size(); ++i)
            near[i] =
                static_cast<int16_t>(speech[i] + (echo && i >= delay ? far[i - delay] / 2 : 0));
        TVoiceProcessor p;
        ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, {true, false, false}));
        const auto out = Process(p, far, near);
        if (!echo) {
            const size_t whole = out.size() / BlockSamples * BlockSamples;
            EXPECT_TRUE(std::equal(near.begin(), near.begin() + whole - late, out.begin() + late));
            continue;
        }
        // The near talker's level, 20 ms by 20 ms, where it speaks.
        std::vector<double> levels;
        const double loud = Energy(speech, 0, speech.size()) / speech.size() * 160;
        for (size_t at = StreamRateHz * 3; at + 160 + late <= out.size(); at += 160)
            if (Energy(speech, at, at + 160) > loud / 30)
                levels.push_back(Db((Energy(out, at + late, at + late + 160) + 1) /
                                    Energy(speech, at, at + 160)));
        ASSERT_GT(levels.size(), 100u);
        std::sort(levels.begin(), levels.end());
        const double median = levels[levels.size() / 2];
        std::printf("near talker over the echo: median %.1f dB\n", median);
        EXPECT_GE(median, -3.0);
    }
}

// A talker in a room without any background (a headset in a quiet room):
// noise suppression has nothing to take away, and once it knows the room it
// leaves the talker's every syllable as spoken, the soft ones after each
// pause too.
TEST(VoiceProcessor, LeavesATalkerAloneWhereTheRoomIsSilent) {
    const auto speech = Looped(codec_fixtures::Speech(), StreamRateHz * 16);
    std::vector<int16_t> near(speech.size());
    const size_t turn = StreamRateHz * 5, pause = StreamRateHz * 3 / 2;
    for (size_t i = 0; i < near.size(); ++i)
        near[i] = i % turn < turn - pause ? speech[i] : 0;
    TVoiceProcessor p;
    ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, {false, true, false}));
    const std::vector<int16_t> silence(near.size());
    const auto out = Process(p, silence, near);
    const size_t late = StreamRateHz * 25 / 10000; // a quarter frame, as the clean-ups hold it
    const double loud = Energy(near, 0, near.size()) / near.size() * 160;
    double worst = 0;
    size_t frames = 0;
    for (size_t at = StreamRateHz * 10; at + 160 + late <= out.size(); at += 160) {
        if (Energy(near, at, at + 160) < loud / 100)
            continue;
        ++frames;
        worst = std::min(
            worst, Db((Energy(out, at + late, at + late + 160) + 1) / Energy(near, at, at + 160)));
    }
    ASSERT_GT(frames, 50u);
    std::printf("talker in a silent room: worst frame %.1f dB\n", worst);
    EXPECT_GE(worst, -1.0);
}

// Whatever is chosen, the clean-ups hold the microphone back by a quarter of
// their 10 ms frame and no more: the voice is found that late in what
// leaves, and nowhere near as well at any other lag.
TEST(VoiceProcessor, HoldsTheVoiceBackByAQuarterFrame) {
    const auto speech = Looped(codec_fixtures::Speech(), StreamRateHz * 8);
    std::mt19937 gen(5);
    std::normal_distribution<double> hiss(0, 100);
    std::vector<int16_t> near(speech.size());
    for (size_t i = 0; i < near.size(); ++i)
        near[i] = static_cast<int16_t>(std::clamp(speech[i] + hiss(gen), -32768.0, 32767.0));
    const std::vector<int16_t> silence(near.size());
    const TVoiceProcessing choices[] = {
        {true, false, false}, {false, true, false}, {true, true, true}};
    for (const TVoiceProcessing& choice : choices) {
        TVoiceProcessor p;
        ASSERT_TRUE(p.Start(StreamRateHz, 1, 16, 240, choice));
        const auto out = Process(p, silence, near);
        const size_t from = StreamRateHz * 4, to = out.size() - BlockSamples;
        std::vector<double> score;
        for (size_t lag = 0; lag < StreamRateHz / 100; ++lag) {
            double sum = 0, energy = 0;
            for (size_t i = from; i < to; ++i) {
                sum += double(out[i + lag]) * near[i];
                energy += double(out[i + lag]) * out[i + lag];
            }
            score.push_back(sum / std::sqrt(energy * Energy(near, from, to) + 1));
        }
        const auto best = std::max_element(score.begin(), score.end());
        EXPECT_EQ(static_cast<size_t>(best - score.begin()), StreamRateHz * 25 / 10000)
            << choice.EchoCancellation << choice.NoiseSuppression << choice.AutomaticGain;
        EXPECT_GT(*best, 0.9);
    }
}
