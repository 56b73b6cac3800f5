#pragma once
// A sound server of the test's own (PulseAudio, or PipeWire serving the same
// protocol): a folder of its own, a null sink
// "out" that is the default sink and a null sink "mic" whose monitor is the
// default source (a microphone in a silent room). ALSA's "default" goes
// through it while it runs: PULSE_SERVER names it, and ALSA reads its
// configuration again, whose hook sets the default only with a server.
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

class TPulseServer {
public:
    // PipeWire runs headless with its session manager and its PulseAudio
    // server (pipewire-pulse), on a session bus of its own.
    enum class TKind { PulseAudio, PipeWire };

    explicit TPulseServer(TKind kind = TKind::PulseAudio);
    ~TPulseServer();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // Empty when the server runs; else why not (no pulseaudio installed...).
    const std::string& Problem() const { return Why; }
    // pactl with arguments against this server; its output.
    std::string Pactl(const std::string& arguments) const;

private:
    bool Answers() const;
    pid_t Spawn(const std::vector<const char*>& argv);
    bool WaitFor(const std::function<bool()>& ready);

    std::string Dir;
    std::string Socket;
    std::vector<pid_t> Pids;
    std::string Why;
};
