// The ALSA backend: which devices the lists offer, on tables of hints as
// real machines have them, and the real library with and without a sound
// server; failures are results, never lines on stderr.
#ifdef QV_HAVE_ALSA
#include "../sound/SoundTestUtil.h"
#include "ConformanceBench.h"
#include "TPulseServer.h"
#include "platform/audio/alsa/TAlsaBackend.h"
#include "platform/audio/alsa/TAlsaDeviceProbe.h"
#include "sound/SoundErrors.h"
#include "sound/TBaseSound.h"
#include "sound/TSound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// The conformance suite's bench: ALSA's default through a server of the
// test's own.
const TConformanceBenchRegistration ConformanceOnAServer("alsa", "alsa", [] {
    return std::make_unique<TServerBench>("alsa");
});

// Collects what the code under test writes to stderr.
class StderrCapture {
public:
    // Works on descriptor 2 itself and not just on the stdio stream, so lines written by the ALSA
    // library or its plugins are caught too. The first flush sends text that was buffered earlier
    // to the real stderr, so it does not count as caught.
    StderrCapture() {
        std::fflush(stderr);
        Saved = dup(2);
        File = std::tmpfile();
        dup2(fileno(File), 2);
    }
    // Ends the capture as well as reading it: descriptor 2 goes back to the real stderr, and the
    // copy and the file are closed. Call it once, after the last call whose silence matters.
    std::string Text() {
        // Has to come before the descriptor is put back, or text still in the buffer would go to
        // the real stderr and be missing from the result.
        std::fflush(stderr);
        dup2(Saved, 2);
        close(Saved);
        // Descriptor 2 and the file share one position, which the writes have left at the end.
        std::rewind(File);
        std::string text;
        for (int c; (c = std::fgetc(File)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(File);
        return text;
    }

private:
    int Saved;
    std::FILE* File;
};

using DEVICES = std::vector<std::pair<std::string, std::string>>; // id, name

// Pairs can be compared as whole lists, and a failed check prints them in full.
DEVICES Ids(const std::vector<TAlsaDeviceList::DEVICE>& list) {
    DEVICES out;
    for (const auto& d : list)
        out.emplace_back(d.Id, d.Name);
    return out;
}

// The plugins every Debian machine with libasound2-plugins lists.
std::vector<TAlsaHint> Plugins() {
    // Each hint is an id, a description and a direction. An empty direction means that the device
    // serves both playback and recording.
    return {{"null", "Discard all samples (playback) or generate zero samples (capture)", ""},
            {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", ""},
            {"samplerate", "Rate Converter Plugin Using Samplerate Library", ""},
            {"speexrate", "Rate Converter Plugin Using Speex Resampler", ""},
            {"jack", "JACK Audio Connection Kit", ""},
            {"oss", "Open Sound System", ""},
            {"pipewire", "PipeWire Sound Server", ""},
            {"pulse", "PulseAudio Sound Server", ""},
            {"speex", "Plugin using Speex DSP (resample, agc, denoise, echo, dereverb)", ""},
            {"upmix", "Plugin for channel upmix (4,6,8)", ""},
            {"vdownmix", "Plugin for channel downmix (stereo) with a simple spacialization", ""}};
}

// A laptop's card as its hints list it.
std::vector<TAlsaHint> Card(const std::string& id, const std::string& name) {
    // An id is built from the kind and this part, such as sysdefault:CARD=PCH. The description has
    // two lines, the card's name and then the kind of entry, and the lists are expected to take
    // them apart again.
    const std::string c = "CARD=" + id;
    return {
        {"sysdefault:" + c, name + "\nDefault Audio Device", ""},
        {"front:" + c + ",DEV=0", name + "\nFront output / input", ""},
        {"surround40:" + c + ",DEV=0", name + "\n4.0 Surround output to Front and Rear speakers",
         "Output"},
        {"hdmi:" + c + ",DEV=0", name + "\nHDMI Audio Output", "Output"},
        {"dmix:" + c + ",DEV=0", name + "\nDirect sample mixing device", "Output"},
        {"dsnoop:" + c + ",DEV=0", name + "\nDirect sample snooping device", "Input"},
        {"hw:" + c + ",DEV=0", name + "\nDirect hardware device without any conversions", ""},
        {"plughw:" + c + ",DEV=0", name + "\nHardware device with all software conversions", ""},
        {"usbstream:" + c, name + "\nUSB Stream Output", "Output"}};
}

// Keeps the order of the parts, which matters because the expected lists follow the order of the
// hints within each group.
std::vector<TAlsaHint> Join(std::vector<std::vector<TAlsaHint>> parts) {
    std::vector<TAlsaHint> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Choose asks its two callbacks what opens and which servers run, so each case is a machine made
// of plain data and the real sound system is never touched.
TEST(AlsaDeviceList, ShowsTheDefaultThenTheCardsThenWhatElseOpens) {
    const TAlsaHint pulseDefault{"default",
                                 "Playback/recording through the PulseAudio sound server", ""};
    const std::string pch = "HDA Intel PCH, ALC3246 Analog", usb = "USB Audio Device, USB Audio";
    struct CASE {
        const char* What;
        std::vector<TAlsaHint> Hints;
        bool Capture;
        std::set<std::string> Opening; // what really opens (with the default when a server runs)
        DEVICES Expected;
    };
    // In the first case the cards move ahead of pulse although their hints come later, and they
    // are listed even though Opening lacks them: a card need not open to be shown. The front entry
    // does open and comes last, its two lines joined by a comma. The second case has no default
    // hint, but default opens, so it is listed under the first card's name. In the last case mic
    // is left out because it only records, and the two devices named Headset get their ids in
    // brackets.
    const std::vector<CASE> cases = {
        {"a server and two cards",
         Join({{pulseDefault}, Plugins(), Card("PCH", pch), Card("Device", usb)}),
         false,
         {"default", "pulse", "front:CARD=PCH,DEV=0", "jack", "oss"},
         {{"default", "System default: Playback/recording through the PulseAudio sound server"},
          {"sysdefault:CARD=PCH", pch},
          {"sysdefault:CARD=Device", usb},
          {"pulse", "PulseAudio Sound Server"},
          {"front:CARD=PCH,DEV=0", pch + ", Front output / input"}}},
        {"no server: the default is the first card",
         Join({Plugins(), Card("PCH", pch)}),
         true,
         {"default", "sysdefault:CARD=PCH"},
         {{"default", "System default: " + pch}, {"sysdefault:CARD=PCH", pch}}},
        {"neither server nor card", Plugins(), false, {}, {}},
        {"a server and no card",
         Join({{pulseDefault}, Plugins()}),
         true,
         {"default", "pulse"},
         {{"default", "System default: Playback/recording through the PulseAudio sound server"},
          {"pulse", "PulseAudio Sound Server"}}},
        {"one direction only, twin names told apart",
         {{"default", "", ""},
          {"mic", "Headset", "Input"},
          {"speaker", "Headset", "Output"},
          {"loud", "Headset", "Output"}},
         false,
         {"default", "mic", "speaker", "loud"},
         {{"default", "System default"},
          {"speaker", "Headset [speaker]"},
          {"loud", "Headset [loud]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::set<std::string> probed;
        // Records each id that Choose tries, so that the checks below can also tell which devices
        // were left alone.
        const auto opens = [&](const std::string& id, bool) {
            probed.insert(id);
            return c.Opening.count(id) != 0;
        };
        // The last callback says that no plugin's server runs. This keeps jack and oss out of the
        // first list although Opening contains them.
        const auto list = TAlsaDeviceList::Choose(c.Hints, c.Capture, opens,
                                                  [](const std::string&) { return false; });
        EXPECT_EQ(Ids(list), c.Expected);
        // A plugin without its server may start one or complain: never opened.
        EXPECT_FALSE(probed.count("jack") || probed.count("oss") || probed.count("pipewire"));
        // These two have to be dropped without being tried.
        EXPECT_FALSE(probed.count("null") || probed.count("dmix:CARD=PCH,DEV=0"));
    }
}

// The counterpart to the table above: once the server check says yes for jack, the plugin is
// listed. A default without a description is called just System default, with no colon after it.
TEST(AlsaDeviceList, AServerThatRunsBringsItsPlugin) {
    const std::vector<TAlsaHint> hints = {{"default", "", ""}, {"jack", "JACK Audio", ""}};
    const auto list = TAlsaDeviceList::Choose(
        hints, false, [](const std::string&, bool) { return true; },
        [](const std::string& plugin) { return plugin == "jack"; });
    EXPECT_EQ(Ids(list), (DEVICES{{"default", "System default"}, {"jack", "JACK Audio"}}));
}

TEST(Alsa, WithoutAServerOrCardListsNothingAndSaysNothing) {
    // The test only means something on a machine with neither a card nor a sound server, so it
    // skips itself when it finds either one.
    if (access("/proc/asound/cards", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sound card";
    // Done before the capture starts, so whatever this attempt prints is not held against the
    // backend.
    if (TAlsaDeviceList::Opens("default", false))
        GTEST_SKIP() << "a sound server runs here";
    StderrCapture err;
    TAlsaBackend alsa;
    EXPECT_TRUE(alsa.OutputDeviceNames().empty());
    EXPECT_TRUE(alsa.InputDeviceNames().empty());
    std::unique_ptr<TAudioOutputStream> out;
    // An unknown id has to come back as an error code, with no line printed.
    EXPECT_NE(
        TAlsaBackend::OpenOutputById("no-such-device", TWaveFormat::Pcm(8000, 8, 1), 640, out),
        AudioOk);
    TBaseSound engine;
    engine.SetBackend(&alsa);
    // With a backend that found no devices, the engine must report that there is no mixer.
    EXPECT_EQ(engine.OpenMixer(), SoundErrors::NoMixers);
    EXPECT_EQ(err.Text(), "");
}

TEST(Alsa, WithAServerTheDefaultComesFirstAndNullIsGone) {
    // Declared first and so destroyed last: the server outlives the backend and the engine that
    // use it. It is also started before the capture, so its own output is not counted.
    TPulseServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    StderrCapture err;
    TAlsaBackend alsa;
    // The same rules are checked for playback and recording. Pointers are used so that the lists
    // are not copied.
    for (const auto* list : {&alsa.Outputs(), &alsa.Inputs()}) {
        ASSERT_FALSE(list->empty());
        EXPECT_EQ(list->front().Id, "default");
        EXPECT_NE(list->front().Name.find("PulseAudio"), std::string::npos) << list->front().Name;
        for (const auto& d : *list)
            EXPECT_TRUE(d.Id != "null" && d.Id != "lavrate" && d.Id != "upmix" && d.Id != "jack")
                << d.Id;
    }
    // A playback loop on the default runs and stops on its flag.
    TBaseSound engine;
    engine.SetBackend(&alsa);
    // At 8000 samples a second, one byte each, 640 bytes last 80 ms, so five blocks make 0.4
    // seconds of sound.
    engine.BlockSize = 640;
    int blocks = 0;
    const std::string error =
        engine.PlayLoop(0, TWaveFormat::Pcm(8000, 8, 1), [&](uint8_t* b, uint32_t n) {
            // 128 is the middle of unsigned 8-bit samples and so is silence.
            std::fill(b, b + n, 128);
            // The flag is set from inside the fifth call. The loop must look at it before it asks
            // for more, or the count below would be 6.
            if (++blocks == 5)
                engine.PlayStop = true;
        });
    EXPECT_EQ(error, "");
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(err.Text(), "");
}

TEST(Alsa, EventSoundsPlayOnTheSystemDefault) {
    TPulseServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    TSound sound;
    sound.SetBackend(std::make_unique<TAlsaBackend>());
    ASSERT_TRUE(sound.EnumerateDevices());
    // A second's tone, looping like the ring, heard as a stream of ours.
    soundtest::TempDir dir;
    const TWaveFormat f = TWaveFormat::Pcm(11025, 16, 1);
    std::vector<uint8_t> tone(11025 * 2);
    for (size_t i = 0; i < tone.size(); i += 2)
        tone[i + 1] = (i / 50) % 2 ? 0x20 : 0xE0;
    soundtest::WriteWav(dir.File("ring.wav"), f, tone);
    sound.EventSound().PlayAsync(dir.File("ring.wav"), true);
    EXPECT_TRUE(soundtest::WaitFor([&] {
        return server.Pactl("list sink-inputs").find("qv_audio_tests") != std::string::npos;
    })) << server.Pactl("list sink-inputs");
    EXPECT_TRUE(sound.EventSound().IsPlaying());
    sound.EventSound().Stop();
    EXPECT_FALSE(sound.EventSound().IsPlaying());
}

// The kernel lists the files mapped into this process there, and a plugin's library shows up once
// it has been loaded. If the list cannot be read, the text stays empty and the answer is false.
bool PulsePluginMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libasound_module_pcm_pulse") != std::string::npos;
}

TEST(AlsaDeviceProbe, ListsGoThroughThePipeWholeAndNothingElseDoes) {
    // One name contains a line break and one list is empty, so an encoding that just split the
    // text into lines would fail here.
    const TAlsaDeviceProbe::TLists lists{
        {{"default", "PulseAudio Sound Server"}, {"sysdefault:CARD=PCH", "HDA Intel\nAnalog"}}, {}};
    // The damaged copies below are an empty text, one byte too few, one byte too many, and the
    // first four bytes replaced. Decode has to check both the start and the exact length to refuse
    // them all.
    const std::string bytes = TAlsaDeviceProbe::Encode(lists);
    TAlsaDeviceProbe::TLists back;
    ASSERT_TRUE(TAlsaDeviceProbe::Decode(bytes, back));
    ASSERT_EQ(back.Outputs.size(), 2u);
    EXPECT_EQ(back.Outputs[1].Id, "sysdefault:CARD=PCH");
    EXPECT_EQ(back.Outputs[1].Name, "HDA Intel\nAnalog");
    EXPECT_TRUE(back.Inputs.empty());
    // A child that died halfway, or wrote anything else, gives no lists.
    for (const std::string& bad :
         {std::string(), bytes.substr(0, bytes.size() - 1), bytes + "x", "XXXX" + bytes.substr(4)})
        EXPECT_FALSE(TAlsaDeviceProbe::Decode(bad, back)) << bad.size();
}

TEST(AlsaDeviceProbe, TheHelperChoosesWhatThisProcessWouldWithoutMappingThePlugin) {
    TPulseServer server;
    if (!server.Problem().empty())
        GTEST_SKIP() << server.Problem();
    StderrCapture err;
    // An earlier test in the same process may have loaded the plugin already. Then its presence
    // says nothing about the helper, and the check is left out.
    const bool mappedBefore = PulsePluginMapped();
    TAlsaDeviceProbe::TLists fromHelper;
    ASSERT_TRUE(TAlsaDeviceProbe::ChooseInProgram(QV_PROGRAM, fromHelper));
    if (!mappedBefore)
        EXPECT_FALSE(PulsePluginMapped());
    // Comes after the check above, because choosing in this process may itself load the plugin.
    const auto here = TAlsaDeviceProbe::ChooseHere();
    ASSERT_FALSE(here.Outputs.empty());
    for (const auto& [a, b] : {std::pair{&fromHelper.Outputs, &here.Outputs},
                               std::pair{&fromHelper.Inputs, &here.Inputs}}) {
        // Stops on different lengths, since the loop uses one index for both lists.
        ASSERT_EQ(a->size(), b->size());
        for (size_t i = 0; i < a->size(); ++i) {
            EXPECT_EQ((*a)[i].Id, (*b)[i].Id);
            EXPECT_EQ((*a)[i].Name, (*b)[i].Name);
        }
    }
}

TEST(AlsaDeviceProbe, AHelperThatGivesNoListsLeavesThemUntouched) {
    // Missing, failing, and one that answers something else.
    for (const char* program : {"/nonexistent/Quorvane", "/bin/false", "/bin/echo"}) {
        // Starts with an entry already in the list, so a call that clears or half fills the lists
        // before it fails is noticed. The first program cannot be started, the second exits with
        // an error, and the third succeeds but prints something that is not a list.
        TAlsaDeviceProbe::TLists lists{{{"kept", "Kept"}}, {}};
        EXPECT_FALSE(TAlsaDeviceProbe::ChooseInProgram(program, lists)) << program;
        ASSERT_EQ(lists.Outputs.size(), 1u) << program;
        EXPECT_EQ(lists.Outputs[0].Id, "kept");
    }
}

} // namespace
#endif
