#include "platform/audio/pulse/TPulseBackend.h"

#include "platform/audio/AudioBackendRegistration.h"
#include "platform/audio/pulse/TPulseDeviceNames.h"
#include "platform/audio/pulse/TPulseMixer.h"
#include "platform/audio/pulse/TPulseStreams.h"

std::unique_ptr<TPulseBackend> TPulseBackend::Connect() {
    auto context = TPulseContext::Connect();
    if (!context)
        return nullptr;
    return std::unique_ptr<TPulseBackend>(new TPulseBackend(std::move(context)));
}

TPulseBackend::TPulseBackend(std::unique_ptr<TPulseContext> context) : Ctx(std::move(context)) {}

TPulseBackend::~TPulseBackend() {
    PulseMixer.reset();
}

std::vector<std::string> TPulseBackend::OutputDeviceNames() {
    const auto sinks = Ctx->Sinks();
    std::vector<std::string> names{DefaultName};
    for (auto& n : PulseDeviceNames(sinks))
        names.push_back(std::move(n));
    std::lock_guard g(Lock);
    OutputIds = {""};
    for (const auto& d : sinks)
        OutputIds.push_back(d.Name);
    Listed = true;
    return names;
}

std::vector<std::string> TPulseBackend::InputDeviceNames() {
    // A monitor only repeats what a sink plays: no microphone for a call.
    std::vector<TPulseContext::DEVICE> sources;
    for (auto& d : Ctx->Sources())
        if (!d.Monitor)
            sources.push_back(std::move(d));
    std::vector<std::string> names{DefaultName};
    for (auto& n : PulseDeviceNames(sources))
        names.push_back(std::move(n));
    std::lock_guard g(Lock);
    InputIds = {""};
    for (const auto& d : sources)
        InputIds.push_back(d.Name);
    Listed = true;
    return names;
}

bool TPulseBackend::DeviceAt(bool output, unsigned index, std::string& name) {
    bool listed;
    {
        std::lock_guard g(Lock);
        listed = Listed;
    }
    if (!listed) {
        OutputDeviceNames();
        InputDeviceNames();
    }
    std::lock_guard g(Lock);
    const auto& ids = output ? OutputIds : InputIds;
    if (index >= ids.size())
        return false;
    name = ids[index];
    return true;
}

int TPulseBackend::OpenOutput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                              std::unique_ptr<TAudioOutputStream>& out) {
    return OpenOutputFor(TAudioUse::Voice, index, format, blockBytes, out);
}

int TPulseBackend::OpenOutputFor(TAudioUse use, unsigned index, const TWaveFormat& format,
                                 size_t blockBytes, std::unique_ptr<TAudioOutputStream>& out) {
    std::string device;
    if (!DeviceAt(true, index, device))
        return AudioBadDeviceId;
    // A call is "phone" to the server, so that its policy can quiet other
    // sound meanwhile and offer its echo canceller.
    const char* role = use == TAudioUse::Event ? "event" : "phone";
    int result = AudioError;
    pa_stream* s = ConnectPulseStream(*Ctx, true, device, format, blockBytes, role, result);
    if (s)
        out = std::make_unique<TPulseOutputStream>(*Ctx, s, format, blockBytes, role);
    return result;
}

int TPulseBackend::OpenInput(unsigned index, const TWaveFormat& format, size_t blockBytes,
                             std::unique_ptr<TAudioInputStream>& out) {
    std::string device;
    if (!DeviceAt(false, index, device))
        return AudioBadDeviceId;
    int result = AudioError;
    pa_stream* s = ConnectPulseStream(*Ctx, false, device, format, blockBytes, "phone", result);
    if (s)
        out = std::make_unique<TPulseInputStream>(*Ctx, s, format, blockBytes);
    return result;
}

bool TPulseBackend::SupportsOutputFormat(const TWaveFormat& f) {
    // The server converts any rate and width it is given.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, f.SamplesPerSec, static_cast<uint8_t>(f.Channels)};
    return f.FormatTag == TWaveFormat::PcmFormatTag &&
           (f.BitsPerSample == 8 || f.BitsPerSample == 16) && f.Channels <= PA_CHANNELS_MAX &&
           pa_sample_spec_valid(&spec);
}

void TPulseBackend::DevicesChosen(unsigned output, unsigned input) {
    std::string sink, source;
    DeviceAt(true, output, sink);
    DeviceAt(false, input, source);
    std::lock_guard g(Lock);
    ChosenSink = sink;
    ChosenSource = source;
}

TAudioMixer* TPulseBackend::Mixer() {
    if (!PulseMixer)
        PulseMixer = std::make_unique<TPulseMixer>(
            *Ctx,
            [this] {
                std::lock_guard g(Lock);
                return ChosenSink;
            },
            [this] {
                std::lock_guard g(Lock);
                return ChosenSource;
            });
    return PulseMixer.get();
}

namespace {

const TAudioBackendRegistration Registration({
    "pulse",
    "the desktop's sound server (PulseAudio, or PipeWire); the default where one runs",
    20,
    "",
    "",
    nullptr,
    [](const std::vector<std::string>&) -> std::unique_ptr<TAudioBackend> {
        return TPulseBackend::Connect();
    },
    "",
    nullptr,
});

} // namespace
