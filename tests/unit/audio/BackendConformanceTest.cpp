// What every backend of the registry must do, run on each of them with
// the benches their own test files register (ConformanceBench.h): the
// virtual card on WAV files, ALSA through a PulseAudio server of the
// test's own, the PulseAudio backend on PulseAudio and on PipeWire. A
// backend that registers no bench fails this suite.
#include "ConformanceBench.h"
#include "platform/audio/TAudioBackendRegistry.h"
#include "platform/audio/TAudioMixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <set>

namespace {

// The suite's parameters: for every backend of the registry, each bench
// its test file registered, or its own name when there is none (the bench
// is then missing, and the suite says so).
std::vector<std::string> BackendNames() {
    std::vector<std::string> names;
    for (const auto& backend : TAudioBackendRegistry::Entries()) {
        bool benched = false;
        for (const auto& bench : ConformanceBenches::Entries())
            if (bench.Backend == backend.Name) {
                names.push_back(bench.Name);
                benched = true;
            }
        if (!benched)
            names.push_back(backend.Name);
    }
    return names;
}

std::unique_ptr<TConformanceBench> BenchFor(const std::string& name) {
    for (const auto& bench : ConformanceBenches::Entries())
        if (bench.Name == name)
            return bench.Make();
    return nullptr;
}

// Runs `body` on another thread; false when it has not returned in time, so
// that a hanging stream fails the test instead of hanging it.
bool Returns(std::function<void()> body) {
    auto done = std::async(std::launch::async, std::move(body));
    return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

class Conformance : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Bench = BenchFor(GetParam());
        ASSERT_TRUE(Bench)
            << "the backend \"" << GetParam()
            << "\" registers no bench (a TConformanceBenchRegistration in its test file)";
        if (!Bench->Problem().empty())
            GTEST_SKIP() << Bench->Problem();
        Backend = Bench->Make();
        ASSERT_TRUE(Backend);
    }

    std::unique_ptr<TConformanceBench> Bench;
    std::unique_ptr<TAudioBackend> Backend;
};

const TWaveFormat Basic = TWaveFormat::Pcm(8000, 8, 1);

// How far the loudest sample of a block is from silence.
int SilenceDeviation8(const std::vector<uint8_t>& data) {
    int worst = 0;
    for (uint8_t b : data)
        worst = std::max(worst, std::abs(int(b) - 128));
    return worst;
}

int SilenceDeviation16(const std::vector<uint8_t>& data) {
    int worst = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        worst = std::max(worst, std::abs(int(int16_t(data[i] | data[i + 1] << 8))));
    return worst;
}

TEST_P(Conformance, ListsReadableDevicesInAStableOrder) {
    const auto outputs = Backend->OutputDeviceNames(), inputs = Backend->InputDeviceNames();
    ASSERT_FALSE(outputs.empty());
    ASSERT_FALSE(inputs.empty());
    for (const auto* list : {&outputs, &inputs}) {
        EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
        for (const auto& name : *list) {
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(name.find('\n'), std::string::npos) << name;
            EXPECT_EQ(name.find("null"), std::string::npos) << name;
        }
    }
    const auto again = Bench->Make();
    EXPECT_EQ(again->OutputDeviceNames(), outputs);
    EXPECT_EQ(again->InputDeviceNames(), inputs);
}

TEST_P(Conformance, PlaysEveryFormatItSaysTheDefaultTakes) {
    EXPECT_TRUE(Backend->SupportsOutputFormat(Basic));
    for (const TWaveFormat& f : {Basic, TWaveFormat::Pcm(11025, 16, 1),
                                 TWaveFormat::Pcm(22050, 8, 2), TWaveFormat::Pcm(44100, 16, 2)}) {
        if (!Backend->SupportsOutputFormat(f))
            continue;
        SCOPED_TRACE(f.SamplesPerSec);
        const size_t block = f.SamplesPerSec / 20 * f.BlockAlign; // 50 ms
        std::unique_ptr<TAudioOutputStream> out;
        ASSERT_EQ(Backend->OpenOutput(0, f, block, out), AudioOk);
        std::vector<uint8_t> data(block, f.BitsPerSample == 8 ? 128 : 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out->Write(data.data(), data.size()), AudioOk);
            EXPECT_TRUE(out->WaitForFreeBlock(20000));
        }
        EXPECT_TRUE(out->WaitAllDone(20000));
    }
}

TEST_P(Conformance, RecordsWholeBlocksOfSilenceThatReadAsSilence) {
    for (const TWaveFormat& f : {Basic, TWaveFormat::Pcm(44100, 16, 2)}) {
        SCOPED_TRACE(f.SamplesPerSec);
        const size_t block = 640 * f.BlockAlign;
        std::unique_ptr<TAudioInputStream> in;
        ASSERT_EQ(Backend->OpenInput(0, f, block, in), AudioOk);
        std::vector<uint8_t> data(block);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(in->Read(data.data(), data.size(), 20000), static_cast<int>(block));
            // A silent room is the middle of the range, never its bottom:
            // zero bytes at 8 bits would show as a full-scale level.
            const int worst =
                f.BitsPerSample == 8 ? SilenceDeviation8(data) : SilenceDeviation16(data);
            EXPECT_LE(worst, f.BitsPerSample == 8 ? 2 : 512);
        }
    }
}

TEST_P(Conformance, PlaysTwoStreamsAtOnce) {
    // An event sound rings while a call plays on the same device.
    std::unique_ptr<TAudioOutputStream> call, ring;
    ASSERT_EQ(Backend->OpenOutput(0, Basic, 640, call), AudioOk);
    ASSERT_EQ(Backend->OpenOutput(0, TWaveFormat::Pcm(22050, 16, 2), 4410, ring), AudioOk);
    const std::vector<uint8_t> a(640, 128), b(4410, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(call->Write(a.data(), a.size()), AudioOk);
        EXPECT_EQ(ring->Write(b.data(), b.size()), AudioOk);
        EXPECT_TRUE(call->WaitForFreeBlock(20000));
        EXPECT_TRUE(ring->WaitForFreeBlock(20000));
    }
    EXPECT_TRUE(call->WaitAllDone(20000));
    EXPECT_TRUE(ring->WaitAllDone(20000));
}

TEST_P(Conformance, ResetDropsQueuedBlocksAndClosesAtOnce) {
    std::unique_ptr<TAudioOutputStream> out;
    const size_t second = 8000; // one second of the basic format
    ASSERT_EQ(Backend->OpenOutput(0, Basic, second, out), AudioOk);
    const std::vector<uint8_t> data(second, 128);
    EXPECT_EQ(out->Write(data.data(), data.size()), AudioOk);
    EXPECT_EQ(out->Write(data.data(), data.size()), AudioOk);
    EXPECT_TRUE(Returns([&] {
        out->Reset();
        out.reset();
    }));
}

TEST_P(Conformance, TellsHowMuchIsLeftToPlayOrThatItCannot) {
    // A backend may not know; one that does never counts more than was
    // written, and nothing once everything has played.
    std::unique_ptr<TAudioOutputStream> out;
    const size_t second = 8000; // one second of the basic format
    ASSERT_EQ(Backend->OpenOutput(0, Basic, second, out), AudioOk);
    const auto before = out->QueuedFrames();
    if (before)
        EXPECT_EQ(*before, 0u);
    const std::vector<uint8_t> data(second, 128);
    uint64_t written = 0;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(out->Write(data.data(), data.size()), AudioOk);
        written += second;
        if (const auto queued = out->QueuedFrames())
            EXPECT_LE(*queued, written);
    }
    ASSERT_TRUE(out->WaitAllDone(20000));
    const auto after = out->QueuedFrames();
    if (before)
        ASSERT_TRUE(after.has_value());
    if (after)
        EXPECT_EQ(*after, 0u);
}

TEST_P(Conformance, RefusesDevicesAndFormatsItDoesNotHave) {
    const auto outputs = static_cast<unsigned>(Backend->OutputDeviceNames().size());
    const auto inputs = static_cast<unsigned>(Backend->InputDeviceNames().size());
    std::unique_ptr<TAudioOutputStream> out;
    std::unique_ptr<TAudioInputStream> in;
    EXPECT_EQ(Backend->OpenOutput(outputs, Basic, 640, out), AudioBadDeviceId);
    EXPECT_EQ(Backend->OpenInput(inputs, Basic, 640, in), AudioBadDeviceId);
    TWaveFormat odd = Basic;
    odd.FormatTag = 0x31; // a coded format: the engine only plays PCM
    EXPECT_EQ(Backend->OpenOutput(0, odd, 640, out), AudioBadFormat);
    EXPECT_EQ(Backend->OpenInput(0, odd, 640, in), AudioBadFormat);
    EXPECT_FALSE(out);
    EXPECT_FALSE(in);
}

TEST_P(Conformance, MixerKeepsWhatIsSet) {
    TAudioMixer* mixer = Backend->Mixer();
    if (!mixer)
        GTEST_SKIP() << "no mixer";
    for (uint32_t v : {0x4000u, 0xC000u}) {
        ASSERT_TRUE(mixer->SetOutputVolume(v));
        uint32_t got = 0;
        ASSERT_TRUE(mixer->GetOutputVolume(got));
        EXPECT_NEAR(static_cast<double>(got), v, 0x10000 / 50.0); // hardware steps round
    }
    for (bool muted : {true, false}) {
        ASSERT_TRUE(mixer->SetOutputMute(muted));
        bool got = !muted;
        ASSERT_TRUE(mixer->GetOutputMute(got));
        EXPECT_EQ(got, muted);
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, Conformance, ::testing::ValuesIn(BackendNames()),
                         [](const auto& info) { return info.param; });

TEST(Registry, HasTheVirtualCardAndPutsTheMachinesSoundFirst) {
    const auto names = BackendNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "virtual");
    // A sound server where one answers, else ALSA's devices.
#ifdef QV_HAVE_PULSE
    EXPECT_EQ(names.front(), "pulse");
#elif defined(QV_HAVE_ALSA)
    EXPECT_EQ(names.front(), "alsa");
#endif
}

} // namespace
