#pragma once
// One connection to the sound server: a threaded main loop of libpulse and
// its context, the server's sinks and sources as a user names them, and
// the change events the mixer and the device lists follow. Every call into
// libpulse from outside the loop's thread holds the loop's lock (TLock).
#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPulseContext {
public:
    struct DEVICE {
        std::string Name;        // the server's name, what a stream connects to
        std::string Description; // what a user reads ("USB Headset Analog Stereo")
        uint32_t Index = PA_INVALID_INDEX;
        pa_cvolume Volume{};
        bool Muted = false;
        bool Monitor = false; // a source that only repeats a sink
    };

    // Connected, or nullptr when no server answers.
    static std::unique_ptr<TPulseContext> Connect();
    ~TPulseContext();
    TPulseContext(const TPulseContext&) = delete;
    TPulseContext& operator=(const TPulseContext&) = delete;

    class TLock {
    public:
        explicit TLock(const TPulseContext& c) : Main(c.Main) { pa_threaded_mainloop_lock(Main); }
        ~TLock() { pa_threaded_mainloop_unlock(Main); }
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        pa_threaded_mainloop* Main;
    };

    pa_context* Context() const { return Ctx; }

    // Waits (holding the lock) for an operation to end; false when it could
    // not start. Callbacks of operations waited for this way call Signal().
    bool Wait(pa_operation* op) const;
    void Signal() const { pa_threaded_mainloop_signal(Main, 0); }
    // Waits (holding the lock) for the next Signal().
    void WaitSignal() const { pa_threaded_mainloop_wait(Main); }

    // What the server has now, in the order of its indexes.
    std::vector<DEVICE> Sinks() const;
    std::vector<DEVICE> Sources() const;
    std::string DefaultSink() const;
    std::string DefaultSource() const;

    // Called on the loop's thread whenever a sink, source or the server's
    // defaults change.
    void SetChangeCallback(std::function<void()> changed);

    // The properties every stream of ours carries besides its role.
    static pa_proplist* StreamProperties(const char* role, const char* mediaName);

private:
    TPulseContext() = default;
    static void OnState(pa_context* c, void* self);
    static void OnEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self);

    pa_threaded_mainloop* Main = nullptr;
    pa_context* Ctx = nullptr;
    std::function<void()> Changed; // set and read under the lock
};
