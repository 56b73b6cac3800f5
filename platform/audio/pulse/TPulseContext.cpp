#include "platform/audio/pulse/TPulseContext.h"

#include <algorithm>

namespace {

struct TListing {
    const TPulseContext* Owner;
    std::vector<TPulseContext::DEVICE> Devices;
};

template <class INFO> TPulseContext::DEVICE DeviceOf(const INFO* i) {
    TPulseContext::DEVICE d;
    d.Name = i->name ? i->name : "";
    d.Description = i->description && *i->description ? i->description : d.Name;
    d.Index = i->index;
    d.Volume = i->volume;
    d.Muted = i->mute != 0;
    return d;
}

void OnSink(pa_context*, const pa_sink_info* i, int eol, void* data) {
    auto* l = static_cast<TListing*>(data);
    if (eol == 0 && i)
        l->Devices.push_back(DeviceOf(i));
    else
        l->Owner->Signal();
}

void OnSource(pa_context*, const pa_source_info* i, int eol, void* data) {
    auto* l = static_cast<TListing*>(data);
    if (eol == 0 && i) {
        l->Devices.push_back(DeviceOf(i));
        l->Devices.back().Monitor = i->monitor_of_sink != PA_INVALID_INDEX;
    } else {
        l->Owner->Signal();
    }
}

struct TServer {
    const TPulseContext* Owner;
    std::string Sink, Source;
};

void OnServer(pa_context*, const pa_server_info* i, void* data) {
    auto* s = static_cast<TServer*>(data);
    if (i) {
        s->Sink = i->default_sink_name ? i->default_sink_name : "";
        s->Source = i->default_source_name ? i->default_source_name : "";
    }
    s->Owner->Signal();
}

std::vector<TPulseContext::DEVICE> ByIndex(std::vector<TPulseContext::DEVICE> list) {
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.Index < b.Index; });
    return list;
}

} // namespace

std::unique_ptr<TPulseContext> TPulseContext::Connect() {
    std::unique_ptr<TPulseContext> c(new TPulseContext);
    c->Main = pa_threaded_mainloop_new();
    if (!c->Main)
        return nullptr;
    pa_proplist* props = StreamProperties(nullptr, nullptr);
    c->Ctx = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(c->Main), "Quorvane", props);
    pa_proplist_free(props);
    if (!c->Ctx)
        return nullptr;
    pa_context_set_state_callback(c->Ctx, &TPulseContext::OnState, c.get());
    // No server of our own: without one running, the machine's sound goes
    // through another backend.
    if (pa_context_connect(c->Ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(c->Main) < 0)
        return nullptr;
    {
        TLock lock(*c);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(c->Ctx);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                return nullptr;
            c->WaitSignal();
        }
        pa_context_set_subscribe_callback(c->Ctx, &TPulseContext::OnEvent, c.get());
        c->Wait(pa_context_subscribe(
            c->Ctx,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                PA_SUBSCRIPTION_MASK_SOURCE |
                                                PA_SUBSCRIPTION_MASK_SERVER),
            [](pa_context*, int, void* self) { static_cast<TPulseContext*>(self)->Signal(); },
            c.get()));
    }
    return c;
}

TPulseContext::~TPulseContext() {
    if (Main)
        pa_threaded_mainloop_stop(Main);
    if (Ctx) {
        pa_context_disconnect(Ctx);
        pa_context_unref(Ctx);
    }
    if (Main)
        pa_threaded_mainloop_free(Main);
}

void TPulseContext::OnState(pa_context*, void* self) {
    static_cast<TPulseContext*>(self)->Signal();
}

void TPulseContext::OnEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
    const auto* c = static_cast<TPulseContext*>(self);
    if (c->Changed)
        c->Changed();
}

void TPulseContext::SetChangeCallback(std::function<void()> changed) {
    TLock lock(*this);
    Changed = std::move(changed);
}

bool TPulseContext::Wait(pa_operation* op) const {
    if (!op)
        return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        WaitSignal();
    pa_operation_unref(op);
    return true;
}

std::vector<TPulseContext::DEVICE> TPulseContext::Sinks() const {
    TListing l{this, {}};
    TLock lock(*this);
    Wait(pa_context_get_sink_info_list(Ctx, OnSink, &l));
    return ByIndex(std::move(l.Devices));
}

std::vector<TPulseContext::DEVICE> TPulseContext::Sources() const {
    TListing l{this, {}};
    TLock lock(*this);
    Wait(pa_context_get_source_info_list(Ctx, OnSource, &l));
    return ByIndex(std::move(l.Devices));
}

std::string TPulseContext::DefaultSink() const {
    TServer s{this, {}, {}};
    TLock lock(*this);
    Wait(pa_context_get_server_info(Ctx, OnServer, &s));
    return s.Sink;
}

std::string TPulseContext::DefaultSource() const {
    TServer s{this, {}, {}};
    TLock lock(*this);
    Wait(pa_context_get_server_info(Ctx, OnServer, &s));
    return s.Source;
}

pa_proplist* TPulseContext::StreamProperties(const char* role, const char* mediaName) {
    pa_proplist* p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "Quorvane");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, "io.github.quorvane.Quorvane");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, "io.github.quorvane.Quorvane");
    if (role)
        pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, role);
    if (mediaName)
        pa_proplist_sets(p, PA_PROP_MEDIA_NAME, mediaName);
    return p;
}
