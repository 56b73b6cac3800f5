// The ALSA backend on a machine whose only PCM is "null": enumeration with
// readable names, both directions opened, and silence on stderr.
#include "platform/audio/TAlsaBackend.h"
#include "sound/SoundErrors.h"
#include "sound/TBaseSound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects what the code under test writes to stderr.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so output from C libraries is caught as well as the program's
    // own. The flush comes first so that text buffered earlier still goes to the real stderr.
    StderrCapture() {
        std::fflush(stderr);
        Saved = dup(2);
        File = std::tmpfile();
        dup2(fileno(File), 2);
    }
    // Puts stderr back and returns what was collected. Call it once per object, since it closes
    // both the saved descriptor and the temporary file.
    std::string Text() {
        std::fflush(stderr);
        dup2(Saved, 2);
        close(Saved);
        std::rewind(File);
        std::string text;
        // The character is kept in an int so that a 0xFF byte is not mistaken for EOF.
        for (int c; (c = std::fgetc(File)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(File);
        return text;
    }

private:
    int Saved;
    std::FILE* File;
};

// The position found is also the device number that OpenOutput and OpenInput take; -1 means the id
// is not listed.
int IndexOf(const std::vector<TAlsaBackend::DEVICE>& list, const std::string& id) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(Alsa, EnumeratesReadableNamesInAStableOrderWithoutNoise) {
    // Capture begins before the backends exist, so anything printed while they are constructed
    // counts as noise too.
    StderrCapture err;
    TAlsaBackend first, second;
    const auto outputs = first.OutputDeviceNames();
    const auto inputs = first.InputDeviceNames();
    EXPECT_EQ(outputs, second.OutputDeviceNames());
    EXPECT_EQ(inputs, second.InputDeviceNames());
    // Failures are results, not lines on the terminal.
    std::unique_ptr<TAudioOutputStream> out;
    // The results are ignored on purpose: whether "default" opens depends on the machine, but
    // neither a success nor a failure may print anything.
    TAlsaBackend::OpenOutputById("default", TWaveFormat::Pcm(8000, 8, 1), 640, out);
    TAlsaBackend::OpenOutputById("no-such-device", TWaveFormat::Pcm(8000, 8, 1), 640, out);
    first.Mixer();
    EXPECT_EQ(err.Text(), "");
    for (const auto& name : outputs) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find('\n'), std::string::npos) << name;
    }
    if (IndexOf(first.Outputs(), "null") < 0)
        GTEST_SKIP() << "ALSA offers no null device here";
    EXPECT_GE(IndexOf(first.Inputs(), "null"), 0);
}

TEST(Alsa, OpensNullForBothDirections) {
    TAlsaBackend alsa;
    const int out = IndexOf(alsa.Outputs(), "null"), in = IndexOf(alsa.Inputs(), "null");
    if (out < 0 || in < 0)
        GTEST_SKIP() << "ALSA offers no null device here";
    for (const TWaveFormat& f : {TWaveFormat::Pcm(8000, 8, 1), TWaveFormat::Pcm(44100, 16, 2)}) {
        // The block is 640 frames in bytes: 640 for 8-bit mono, 2560 for 16-bit stereo with its
        // 4-byte frames.
        const size_t block = 640 * f.BlockAlign;
        std::unique_ptr<TAudioOutputStream> play;
        ASSERT_EQ(alsa.OpenOutput(out, f, block, play), AudioOk);
        std::vector<uint8_t> data(block, 128);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(play->Write(data.data(), data.size()), AudioOk);
            play->WaitForFreeBlock(1000);
        }
        EXPECT_TRUE(play->WaitAllDone(5000));
        play->Reset();

        std::unique_ptr<TAudioInputStream> rec;
        ASSERT_EQ(alsa.OpenInput(in, f, block, rec), AudioOk);
        // A read has to deliver the complete block; a shorter count fails even though it is no
        // error code.
        EXPECT_EQ(rec->Read(data.data(), data.size(), 5000), static_cast<int>(block));
    }
    std::unique_ptr<TAudioOutputStream> none;
    // Valid numbers run from 0 to size - 1, so the size itself is the first one out of range.
    EXPECT_EQ(alsa.OpenOutput(static_cast<unsigned>(alsa.Outputs().size()),
                              TWaveFormat::Pcm(8000, 8, 1), 640, none),
              AudioBadDeviceId);
}

TEST(Alsa, APlaybackLoopOnNullStopsOnItsFlag) {
    TAlsaBackend alsa;
    const int out = IndexOf(alsa.Outputs(), "null");
    if (out < 0)
        GTEST_SKIP() << "ALSA offers no null device here";
    TBaseSound engine;
    engine.SetBackend(&alsa);
    engine.BlockSize = 640;
    int blocks = 0;
    // The callback raises PlayStop while it fills the fifth block. The loop must then finish
    // without asking for a sixth, report no error, and have cleared the flag by the time it
    // returns, ready for the next run.
    const std::string error =
        engine.PlayLoop(out, TWaveFormat::Pcm(8000, 8, 1), [&](uint8_t* b, uint32_t n) {
            std::fill(b, b + n, 128);
            if (++blocks == 5)
                engine.PlayStop = true;
        });
    EXPECT_EQ(error, "");
    EXPECT_EQ(blocks, 5);
    EXPECT_FALSE(engine.PlayStop);
}

TEST(Alsa, WithoutACardTheMixerIsMissing) {
    // The kernel's ALSA support provides this file, so the test goes on only where it is absent.
    if (access("/proc/asound/cards", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sound card";
    TAlsaBackend alsa;
    TBaseSound engine;
    engine.SetBackend(&alsa);
    EXPECT_EQ(engine.OpenMixer(), SoundErrors::NoMixers);
    uint32_t v;
    // Without a mixer the call reports false; v is never read, so it needs no starting value.
    EXPECT_FALSE(engine.GetOutputVolume(v));
}
