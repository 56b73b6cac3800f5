// The PulseAudio backend on real servers, PulseAudio and PipeWire: a
// device plugged in while a call plays shows in the list by its own name,
// the mixer acts on the device chosen, and a call whose device goes away
// plays on on the default one.
#ifdef QV_HAVE_PULSE
#include "../sound/SoundTestUtil.h"
#include "ConformanceBench.h"
#include "TPulseServer.h"
#include "platform/audio/TAudioBackendChoice.h"
#include "platform/audio/TAudioMixer.h"
#include "platform/audio/pulse/TPulseBackend.h"
#include "platform/audio/pulse/TPulseDeviceNames.h"
#include "platform/audio/pulse/TPulseMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

namespace {

// The conformance suite's benches: the server's protocol has two servers
// behind it on a desktop.
const TConformanceBenchRegistration ConformanceOnPulseAudio("pulse", "pulse", [] {
    return std::make_unique<TServerBench>("pulse");
});
const TConformanceBenchRegistration ConformanceOnPipeWire("pulse", "pulse_on_pipewire", [] {
    return std::make_unique<TServerBench>("pulse", TPulseServer::TKind::PipeWire);
});

// A call's playback: 20 ms pieces, written as fast as the device takes them.
class TCall {
public:
    TCall(TAudioBackend& backend, unsigned device) {
        Opened = backend.OpenOutput(device, Format, Piece, Out);
        if (Opened == AudioOk)
            Player = std::thread([this] {
                std::vector<uint8_t> tone(Piece);
                for (size_t i = 0; i < tone.size(); ++i)
                    tone[i] = static_cast<uint8_t>(128 + (i % 16 < 8 ? 20 : -20));
                while (!Stop) {
                    if (Out->Write(tone.data(), tone.size()) != AudioOk)
                        ++Failures;
                    else
                        ++Written;
                    Out->WaitForFreeBlock(2000);
                }
            });
    }
    ~TCall() {
        Stop = true;
        if (Player.joinable())
            Player.join();
    }
    // Waits until `more` further pieces have been written.
    bool Plays(int more) {
        const int until = Written + more;
        return soundtest::WaitFor([&] { return Written >= until; });
    }

    static constexpr size_t Piece = 160; // 20 ms of 8 kHz 8-bit mono
    const TWaveFormat Format = TWaveFormat::Pcm(8000, 8, 1);
    int Opened = AudioError;
    std::unique_ptr<TAudioOutputStream> Out;
    std::atomic<int> Written{0}, Failures{0};

private:
    std::atomic<bool> Stop{false};
    std::thread Player;
};

// The server's index of a sink by name, or "" when it has none.
std::string SinkIndex(const TPulseServer& server, const std::string& name) {
    std::smatch m;
    const std::string list = server.Pactl("list short sinks");
    return std::regex_search(list, m, std::regex("(^|\n)(\\d+)\\s+" + name + "\\s")) ? m[2].str()
                                                                                     : "";
}

// The sinks our streams play on, by index.
std::vector<std::string> SinksOfOurStreams(const TPulseServer& server) {
    std::vector<std::string> sinks;
    const std::string list = server.Pactl("list sink-inputs");
    std::string sink;
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find('\n', at), list.size());
        const std::string line = list.substr(at, end - at);
        std::smatch m;
        if (std::regex_search(line, m, std::regex("^\\s*Sink: (\\d+)")))
            sink = m[1];
        if (line.find("application.name = \"Quorvane\"") != std::string::npos)
            sinks.push_back(sink);
        at = end + 1;
    }
    return sinks;
}

class PulseBackend : public ::testing::TestWithParam<TPulseServer::TKind> {};

TEST_P(PulseBackend, FollowsADevicePluggedInAndMovesACallWhoseDeviceWent) {
    TPulseServer server(GetParam());
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    auto backend = TPulseBackend::Connect();
    ASSERT_TRUE(backend);
    ASSERT_EQ(backend->OutputDeviceNames().front(), "System default");
    TCall call(*backend, 0);
    ASSERT_EQ(call.Opened, AudioOk);
    ASSERT_TRUE(call.Plays(5));

    // A headset comes: the list has it by its own name, without a restart.
    const std::string module = server.Pactl("load-module module-null-sink sink_name=headset "
                                            "sink_properties=device.description=Headset");
    std::vector<std::string> names;
    ASSERT_TRUE(soundtest::WaitFor([&] {
        names = backend->OutputDeviceNames();
        return std::count(names.begin(), names.end(), "Headset") == 1;
    })) << server.Pactl("list short sinks");
    const auto headset =
        static_cast<unsigned>(std::find(names.begin(), names.end(), "Headset") - names.begin());

    // Chosen, it carries the next call, and the mixer acts on it alone.
    backend->DevicesChosen(headset, 0);
    TAudioMixer* mixer = backend->Mixer();
    ASSERT_TRUE(mixer);
    ASSERT_TRUE(mixer->SetOutputVolume(0x4000));
    EXPECT_NE(server.Pactl("get-sink-volume headset").find(" 25%"), std::string::npos)
        << server.Pactl("get-sink-volume headset");
    EXPECT_EQ(server.Pactl("get-sink-volume out").find(" 25%"), std::string::npos);
    TCall second(*backend, headset);
    ASSERT_EQ(second.Opened, AudioOk);
    ASSERT_TRUE(second.Plays(5));
    const std::string headsetIndex = SinkIndex(server, "headset");
    ASSERT_FALSE(headsetIndex.empty());
    ASSERT_TRUE(soundtest::WaitFor([&] {
        const auto sinks = SinksOfOurStreams(server);
        return std::count(sinks.begin(), sinks.end(), headsetIndex) == 1;
    })) << server.Pactl("list sink-inputs");

    // It goes away: the call plays on, on the default device.
    server.Pactl("unload-module " + module);
    const std::string out = SinkIndex(server, "out");
    ASSERT_TRUE(soundtest::WaitFor([&] {
        const auto sinks = SinksOfOurStreams(server);
        return sinks.size() == 2 && std::count(sinks.begin(), sinks.end(), out) == 2;
    })) << server.Pactl("list sink-inputs");
    EXPECT_TRUE(second.Plays(10));
    EXPECT_TRUE(call.Plays(10));
    EXPECT_EQ(second.Failures, 0);
    EXPECT_EQ(call.Failures, 0);
    names = backend->OutputDeviceNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Headset"), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseBackend,
                         ::testing::Values(TPulseServer::TKind::PulseAudio,
                                           TPulseServer::TKind::PipeWire),
                         [](const auto& info) {
                             return info.param == TPulseServer::TKind::PipeWire
                                        ? std::string("PipeWire")
                                        : std::string("PulseAudio");
                         });

TEST(PulseChoice, WithoutAServerThePlainStartTakesTheNextBackend) {
    // A server address where none listens: as on a machine without one.
    setenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server", 1);
    EXPECT_FALSE(ChooseAudioBackend({"--audio=pulse"}).Choice.Make());
    const auto backend = ChooseAudioBackend({}).Choice.Make();
    EXPECT_TRUE(backend);
    EXPECT_FALSE(dynamic_cast<TPulseBackend*>(backend.get()));
    unsetenv("PULSE_SERVER");
}

TEST(PulseDeviceNames, ShowEachDescriptionOnceInTheProgramsCodePage) {
    const auto device = [](const char* name, const char* description) {
        TPulseContext::DEVICE d;
        d.Name = name;
        d.Description = description;
        return d;
    };
    const auto names = PulseDeviceNames({
        device("alsa_output.usb", "USB Headset"),
        device("alsa_output.pci-1", "Built-in Audio"),
        device("alsa_output.pci-2", "Built-in Audio"),
        device("alsa_output.ru", "\xD0\x92\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBD"
                                 "\xD0\xBD\xD0\xBE\xD0\xB5"), // "Встроенное" in UTF-8
        device("odd", "Two\nlines"),
    });
    EXPECT_EQ(names,
              (std::vector<std::string>{"USB Headset", "Built-in Audio (alsa_output.pci-1)",
                                        "Built-in Audio (alsa_output.pci-2)",
                                        "\xC2\xF1\xF2\xF0\xEE\xE5\xED\xED\xEE\xE5", "Two lines"}));
}

TEST(PulseMixer, VolumesMapTheServersScale) {
    struct CASE {
        uint32_t Mixer;
        pa_volume_t Server;
    } cases[] = {{0, PA_VOLUME_MUTED}, {65535, PA_VOLUME_NORM}, {32768, PA_VOLUME_NORM / 2}};
    for (const CASE& c : cases) {
        EXPECT_NEAR(TPulseMixer::FromMixer(c.Mixer), c.Server, 1.0) << c.Mixer;
        EXPECT_NEAR(TPulseMixer::ToMixer(c.Server), c.Mixer, 1.0) << c.Server;
    }
    // Above full (a server may amplify): the mixer's top.
    EXPECT_EQ(TPulseMixer::ToMixer(PA_VOLUME_NORM * 2), 65535u);
}

} // namespace
#endif
