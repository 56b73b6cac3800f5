/*
 * Checks the simulated room that feeds played sound and background noise back into a virtual
 * microphone. The tests make signals as 16-bit samples, turn them into bytes for Played, let Heard
 * mix the result into a microphone buffer, and turn that back into samples to measure it. Both
 * calls take a time, and the distance between these times decides which part of the played sound
 * is heard. Noise comes from a WAV file that must be loaded before NoiseFor prepares it for a
 * format. The last test covers the command line options that fill the room's settings.
 */
#include "platform/audio/TVirtualOutputStream.h"
#include "platform/audio/TVirtualRoom.h"
#include "platform/audio/TVirtualSoundCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace {

using Clock = TVirtualRoom::Clock;
using std::chrono::milliseconds;

// At 8000 samples a second one millisecond is 8 samples or 16 bytes; the sample counts in the
// tests below rest on this.
const TWaveFormat Mono16 = TWaveFormat::Pcm(8000, 16, 1);

// Stores the low byte first, as PCM data in WAV files has it: 0x1234 becomes 34 12.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return out;
}

// The reverse of Bytes16. An odd byte at the end is dropped.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

// Needs at least one sample, since the sum is divided by their number.
double Rms(const std::vector<int16_t>& x) {
    double p = 0;
    for (int16_t s : x)
        p += double(s) * s;
    return std::sqrt(p / x.size());
}

// One second of noise, the kind of signal an echo path must carry intact.
std::vector<int16_t> Noise(unsigned seed, double rms) {
    // A fixed seed gives the same noise on each run, so the tolerances below do not fail by
    // chance.
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0, rms);
    std::vector<int16_t> x(8000);
    for (auto& s : x)
        s = static_cast<int16_t>(std::clamp(d(gen), -32000.0, 32000.0));
    return x;
}

TEST(VirtualRoom, EchoComesBackDelayedAndAttenuated) {
    TVirtualRoomConfig config;
    ASSERT_TRUE(TVirtualRoom::ParseEcho("60:-6", config));
    TVirtualRoom room(config);
    const auto played = Noise(1, 4000);
    const auto t0 = Clock::now() + milliseconds(100);
    const auto bytes = Bytes16(played);
    room.Played(t0, Mono16, bytes.data(), bytes.size());

    // A silent microphone block that starts when the sound started: its
    // first 60 ms are quiet, then the played sound follows at half size.
    std::vector<uint8_t> heard(bytes.size(), 0);
    TVirtualRoom::TNoise none;
    room.Heard(t0, Mono16, heard.data(), heard.size(), none);
    const auto got = Samples16(heard);
    // 60 ms at 8 samples per millisecond.
    const size_t delay = 480;
    // Two samples before the edge are left out, and the loops below start one after it, so that
    // rounding of the delay by a sample does not matter here.
    EXPECT_LT(Rms({got.begin(), got.begin() + delay - 2}), 1.0);
    double num = 0, den = 0, err = 0;
    for (size_t i = delay + 1; i < got.size(); ++i) {
        num += double(got[i]) * played[i - delay];
        den += double(played[i - delay]) * played[i - delay];
    }
    // The least-squares gain: the factor that brings the delayed original closest to what was
    // heard. Using it for the error below separates a wrong level from a distorted or foreign
    // signal.
    const double gain = num / den;
    for (size_t i = delay + 1; i < got.size(); ++i)
        err += std::pow(got[i] - gain * played[i - delay], 2);
    // -6 dB is a factor of 10^(-0.3), about 0.501.
    EXPECT_NEAR(gain, std::pow(10.0, -6.0 / 20), 0.02);
    // What is left beside the scaled copy is rounding, not another signal.
    EXPECT_LT(std::sqrt(err / (got.size() - delay)) / (gain * 4000), 0.01);
}

TEST(VirtualRoom, EchoesOfTwoSpeakersAddAndOldSoundIsForgotten) {
    TVirtualRoomConfig config;
    // No delay and 0 dB, a factor of 1, so the expected sum can be read straight from the sample
    // values.
    ASSERT_TRUE(TVirtualRoom::ParseEcho("0:0", config));
    TVirtualRoom room(config);
    const auto t0 = Clock::now();
    const auto a = Bytes16(std::vector<int16_t>(800, 1000));
    const auto b = Bytes16(std::vector<int16_t>(800, 2000));
    room.Played(t0, Mono16, a.data(), a.size());
    room.Played(t0, Mono16, b.data(), b.size());
    std::vector<uint8_t> mic(a.size(), 0);
    TVirtualRoom::TNoise none;
    // 10 ms into the sound is sample 80 of 800, and 400 bytes are 200 samples, so the block lies
    // wholly inside both sounds. Each sample should be 1000 + 2000 = 3000.
    room.Heard(t0 + milliseconds(10), Mono16, mic.data(), 400, none);
    EXPECT_NEAR(Samples16(mic)[10], 3000, 2);
    // Far past what the room remembers: nothing comes back.
    std::fill(mic.begin(), mic.end(), 0);
    const auto later = Bytes16(std::vector<int16_t>(80, 0));
    // The later block is silent itself; it only moves the room's time on. If the old sound were
    // still held, hearing at t0 again would give 3000 instead of 0.
    room.Played(t0 + milliseconds(6000), Mono16, later.data(), later.size());
    room.Heard(t0, Mono16, mic.data(), 400, none);
    EXPECT_EQ(Samples16(mic)[10], 0);
}

TEST(VirtualRoom, NoiseLoopsAtItsLevelInEveryFormat) {
    const auto dir = std::filesystem::temp_directory_path() / "qv_room_noise";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "fan.wav").string();
    {
        const auto data = Bytes16(Noise(2, 9000));
        std::FILE* f = std::fopen(path.c_str(), "w+b");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(
            TVirtualOutputStream::WriteHeader(f, Mono16, static_cast<uint32_t>(data.size())));
        std::fwrite(data.data(), 1, data.size(), f);
        // Closing also flushes the buffered data, which Load needs to find when it opens the file
        // by its path.
        std::fclose(f);
    }
    TVirtualRoomConfig config;
    ASSERT_TRUE(TVirtualRoom::ParseNoise(path + ":-30", config));
    TVirtualRoom room(config);
    ASSERT_TRUE(room.Load());
    // The second format differs from the file in rate and channels, so the noise has to be
    // converted and still keep its level.
    for (const TWaveFormat& f : {Mono16, TWaveFormat::Pcm(16000, 16, 2)}) {
        auto noise = room.NoiseFor(f);
        ASSERT_FALSE(noise.Samples.empty());
        // Three blocks: the last runs past the end of the file and wraps.
        std::vector<uint8_t> mic(noise.Samples.size() * 2 * 3 / 2, 0);
        const auto t = Clock::now();
        // One noise object serves the three blocks, so that the loop goes on from block to block.
        for (size_t at = 0; at < mic.size(); at += mic.size() / 3)
            room.Heard(t, f, mic.data() + at, mic.size() / 3, noise);
        // The level is measured against full scale, 32768, and is not a change relative to the
        // file. The file's own level is near -11 dB (9000 of 32768); lowering that by 30 dB would
        // give about -41 and fail.
        EXPECT_NEAR(20 * std::log10(Rms(Samples16(mic)) / 32768), -30, 0.3) << f.SamplesPerSec;
    }
    std::filesystem::remove_all(dir);
}

TEST(VirtualRoom, OptionsOfTheRoom) {
    // A refused option has a missing part, text after the number, a negative delay or one that is
    // too long. A colon inside the noise path is allowed.
    struct CASE {
        const char* Arg;
        bool Taken;
    } cases[] = {
        {"--virtual-echo=60:-6", true},      {"--virtual-echo=0:0", true},
        {"--virtual-echo=60", false},        {"--virtual-echo=x:-6", false},
        {"--virtual-echo=60:-6dB", false},   {"--virtual-echo=-5:-6", false},
        {"--virtual-echo=9000:-6", false},   {"--virtual-noise=a:b.wav:-20", true},
        {"--virtual-noise=fan.wav", false},  {"--virtual-noise=:-20", false},
        {"--virtual-noise=fan.wav:", false},
    };
    for (const CASE& c : cases) {
        TVirtualCardConfig config;
        EXPECT_EQ(TVirtualSoundCard::ParseOption(c.Arg, config), c.Taken) << c.Arg;
    }
    TVirtualCardConfig config;
    // The last colon separates the level, which leaves "a:b.wav" as the path.
    ASSERT_TRUE(TVirtualSoundCard::ParseOption("--virtual-noise=a:b.wav:-20.5", config));
    EXPECT_EQ(config.Room.NoisePath, "a:b.wav");
    EXPECT_DOUBLE_EQ(config.Room.NoiseLevelDb, -20.5);
    ASSERT_TRUE(TVirtualSoundCard::ParseOption("--virtual-echo=60:-6", config));
    EXPECT_EQ(config.Room.EchoDelayMs, 60u);
    EXPECT_DOUBLE_EQ(config.Room.EchoGainDb, -6);
}

} // namespace
