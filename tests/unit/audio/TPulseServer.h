#pragma once
// A PulseAudio server of the test's own: a folder of its own, a null sink
// "out" that is the default sink and a null sink "mic" whose monitor is the
// default source (a microphone in a silent room). ALSA's "default" goes
// through it while it runs: PULSE_SERVER names it, and ALSA reads its
// configuration again, whose hook sets the default only with a server.
#include <string>

#include <sys/types.h>

class TPulseServer {
public:
    TPulseServer();
    ~TPulseServer();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // Empty when the server runs; else why not (no pulseaudio installed...).
    const std::string& Problem() const { return Why; }
    // pactl with arguments against this server; its output.
    std::string Pactl(const std::string& arguments) const;

private:
    bool Answers() const;

    std::string Dir;
    std::string Socket;
    pid_t Pid = -1;
    std::string Why;
};
