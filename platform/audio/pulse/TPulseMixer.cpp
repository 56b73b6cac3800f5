#include "platform/audio/pulse/TPulseMixer.h"

#include "platform/audio/pulse/TPulseDeviceNames.h"

#include <algorithm>

namespace {

struct TResult {
    const TPulseContext* Ctx;
    bool Ok = false;
};

void OnDone(pa_context*, int success, void* data) {
    auto* r = static_cast<TResult*>(data);
    r->Ok = success != 0;
    r->Ctx->Signal();
}

} // namespace

TPulseMixer::TPulseMixer(const TPulseContext& c, std::function<std::string()> chosenSink,
                         std::function<std::string()> chosenSource)
    : Ctx(c), ChosenSink(std::move(chosenSink)), ChosenSource(std::move(chosenSource)) {
    const_cast<TPulseContext&>(Ctx).SetChangeCallback([this] { NotifyChanged(); });
}

TPulseMixer::~TPulseMixer() {
    const_cast<TPulseContext&>(Ctx).SetChangeCallback({});
}

uint32_t TPulseMixer::ToMixer(pa_volume_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(
        65535, (static_cast<uint64_t>(v) * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
}

pa_volume_t TPulseMixer::FromMixer(uint32_t v) {
    return static_cast<pa_volume_t>(
        (static_cast<uint64_t>(std::min<uint32_t>(v, 65535)) * PA_VOLUME_NORM + 32767) / 65535);
}

bool TPulseMixer::Sink(TPulseContext::DEVICE& out) {
    std::string name = ChosenSink ? ChosenSink() : std::string();
    if (name.empty())
        name = Ctx.DefaultSink();
    for (auto& d : Ctx.Sinks())
        if (d.Name == name) {
            out = std::move(d);
            return true;
        }
    return false;
}

bool TPulseMixer::GetOutputVolume(uint32_t& value) {
    TPulseContext::DEVICE d;
    if (!Sink(d) || d.Volume.channels == 0)
        return false;
    value = ToMixer(pa_cvolume_avg(&d.Volume));
    return true;
}

bool TPulseMixer::SetOutputVolume(uint32_t value) {
    TPulseContext::DEVICE d;
    if (!Sink(d) || d.Volume.channels == 0)
        return false;
    pa_cvolume v;
    pa_cvolume_set(&v, d.Volume.channels, FromMixer(value));
    TResult r{&Ctx};
    TPulseContext::TLock lock(Ctx);
    return Ctx.Wait(
               pa_context_set_sink_volume_by_name(Ctx.Context(), d.Name.c_str(), &v, OnDone, &r)) &&
           r.Ok;
}

bool TPulseMixer::GetOutputMute(bool& muted) {
    TPulseContext::DEVICE d;
    if (!Sink(d))
        return false;
    muted = d.Muted;
    return true;
}

bool TPulseMixer::SetOutputMute(bool muted) {
    TPulseContext::DEVICE d;
    if (!Sink(d))
        return false;
    TResult r{&Ctx};
    TPulseContext::TLock lock(Ctx);
    return Ctx.Wait(pa_context_set_sink_mute_by_name(Ctx.Context(), d.Name.c_str(), muted, OnDone,
                                                     &r)) &&
           r.Ok;
}

std::vector<TAudioMixer::LINE> TPulseMixer::InputLines() {
    // The sources a user records from; the chosen one also when it only
    // repeats a sink (a test's silent microphone).
    std::string chosen = ChosenSource ? ChosenSource() : std::string();
    if (chosen.empty())
        chosen = Ctx.DefaultSource();
    std::vector<TPulseContext::DEVICE> kept;
    for (auto& d : Ctx.Sources())
        if (!d.Monitor || d.Name == chosen)
            kept.push_back(std::move(d));
    const std::vector<std::string> names = PulseDeviceNames(kept);
    Lines.clear();
    std::vector<LINE> lines;
    for (size_t i = 0; i < kept.size(); ++i) {
        Lines.push_back(kept[i].Name);
        lines.push_back({names[i], kept[i].Name == chosen, kept[i].Volume.channels > 0,
                         std::max<unsigned>(1, kept[i].Volume.channels)});
    }
    return lines;
}

std::vector<std::string> TPulseMixer::SelectorItems() {
    std::vector<std::string> names;
    for (const auto& line : InputLines())
        names.push_back(line.Name);
    return names;
}

bool TPulseMixer::GetSelector(std::vector<bool>& values) {
    const std::string current = Ctx.DefaultSource();
    values.clear();
    for (const auto& name : Lines)
        values.push_back(name == current);
    return !Lines.empty();
}

bool TPulseMixer::SetSelector(const std::vector<bool>& values) {
    // Recording from a line is recording from that source by default.
    const auto it = std::find(values.begin(), values.end(), true);
    if (it == values.end() || static_cast<size_t>(it - values.begin()) >= Lines.size())
        return false;
    const std::string name = Lines[static_cast<size_t>(it - values.begin())];
    TResult r{&Ctx};
    TPulseContext::TLock lock(Ctx);
    return Ctx.Wait(pa_context_set_default_source(Ctx.Context(), name.c_str(), OnDone, &r)) && r.Ok;
}

bool TPulseMixer::Source(size_t index, TPulseContext::DEVICE& out) {
    if (index >= Lines.size())
        return false;
    for (auto& d : Ctx.Sources())
        if (d.Name == Lines[index]) {
            out = std::move(d);
            return true;
        }
    return false;
}

bool TPulseMixer::GetLineVolume(size_t index, std::vector<uint32_t>& channels) {
    TPulseContext::DEVICE d;
    if (!Source(index, d) || d.Volume.channels == 0)
        return false;
    channels.clear();
    for (unsigned c = 0; c < d.Volume.channels; ++c)
        channels.push_back(ToMixer(d.Volume.values[c]));
    return true;
}

bool TPulseMixer::SetLineVolume(size_t index, const std::vector<uint32_t>& channels) {
    TPulseContext::DEVICE d;
    if (!Source(index, d) || d.Volume.channels == 0 || channels.empty())
        return false;
    pa_cvolume v = d.Volume;
    for (unsigned c = 0; c < v.channels; ++c)
        v.values[c] = FromMixer(channels[std::min<size_t>(c, channels.size() - 1)]);
    TResult r{&Ctx};
    TPulseContext::TLock lock(Ctx);
    return Ctx.Wait(pa_context_set_source_volume_by_name(Ctx.Context(), d.Name.c_str(), &v, OnDone,
                                                         &r)) &&
           r.Ok;
}
