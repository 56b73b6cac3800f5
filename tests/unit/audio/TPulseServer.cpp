/*
 * Starts a private PulseAudio process in a temporary folder and points this process at it through
 * PULSE_SERVER. The constructor checks for the programs, forks the server, polls until it answers,
 * then sets the default devices and drops ALSA's cached configuration. A failure on the way ends
 * the constructor early with the reason in Why, which callers must read before using the server.
 * The destructor undoes the steps, and Dir, Socket and Pid carry what it and the pactl calls need.
 */
#include "TPulseServer.h"

#ifdef QV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// ALSA keeps its configuration once read; the default device depends on
// whether a server runs.
void ReloadAlsaConfiguration() {
#ifdef QV_HAVE_ALSA
    // Freeing the cached tree makes the next ALSA open read the files again, so this must come
    // after PULSE_SERVER has been set or unset.
    snd_config_update_free_global();
#endif
}

} // namespace

TPulseServer::TPulseServer() {
    if (!Installed("pulseaudio") || !Installed("pactl")) {
        Why = "pulseaudio and pactl (pulseaudio, pulseaudio-utils) are not installed";
        return;
    }
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/qvpulse-XXXXXX";
    Dir = mkdtemp(pattern);
    Socket = Dir + "/native";
    const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + Socket;
    Pid = fork();
    if (Pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no server
        // Its own folders for the cookie and the state; root needs no
        // system mode for a server that only this test talks to.
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH",
                                "PULSE_STATE_PATH"})
            setenv(var, Dir.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
               "--use-pid-file=no", "-L", native.c_str(), "-L", "module-null-sink sink_name=out",
               "-L", "module-null-sink sink_name=mic", nullptr);
        // Reached only when exec fails. _exit ends the child without running the exit handlers or
        // flushing the stdio buffers it copied from the test process.
        _exit(127);
    }
    setenv("PULSE_SERVER", ("unix:" + Socket).c_str(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Answers()) {
        // waitpid with WNOHANG returns Pid once the child has ended, so a server that quits at
        // once is noticed on the next poll, not after 60 seconds.
        if (std::chrono::steady_clock::now() > until || waitpid(Pid, nullptr, WNOHANG) == Pid) {
            Why = "the PulseAudio server did not start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Pactl("set-default-sink out");
    // A sink's monitor is a source that carries what the sink plays. Nothing plays to "mic", so
    // recording from it gives silence.
    Pactl("set-default-source mic.monitor");
    ReloadAlsaConfiguration();
}

TPulseServer::~TPulseServer() {
    if (Pid > 0) {
        kill(Pid, SIGTERM);
        // Waiting reaps the child and makes sure the server has ended before its folder is
        // removed.
        waitpid(Pid, nullptr, 0);
    }
    unsetenv("PULSE_SERVER");
    ReloadAlsaConfiguration();
    if (!Dir.empty())
        std::filesystem::remove_all(Dir);
}

bool TPulseServer::Answers() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is held back, so the path stays terminated.
    Socket.copy(a.sun_path, sizeof(a.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    close(fd);
    // The cheap connect comes first, so pactl is not launched while nothing listens. Its error
    // text lands in the output too, hence the search for a phrase that a real answer has.
    return ok && Pactl("info").find("Server Name") != std::string::npos;
}

std::string TPulseServer::Pactl(const std::string& arguments) const {
    const std::string command = "PULSE_SERVER=unix:" + Socket + " pactl " + arguments + " 2>&1";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        // Reading to the end before pclose keeps pactl from blocking on a full pipe.
        while (size_t n = std::fread(buffer, 1, sizeof(buffer), p))
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}
