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

pid_t TPulseServer::Spawn(const std::vector<const char*>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that crashes leaves no server
        // Its own folders for the cookie and the state; root needs no
        // system mode for a server that only this test talks to.
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(var, Dir.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Dir + "/bus").c_str(), 1);
        setenv("DISABLE_RTKIT", "1", 1);
        unsetenv("PULSE_SERVER");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const char* a : argv)
            args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Pids.push_back(pid);
    return pid;
}

bool TPulseServer::WaitFor(const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        for (pid_t p : Pids)
            if (waitpid(p, nullptr, WNOHANG) == p)
                return false;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TPulseServer::TPulseServer(TKind kind) {
    const bool pipewire = kind == TKind::PipeWire;
    const std::vector<const char*> programs =
        pipewire ? std::vector<const char*>{"pipewire", "wireplumber", "pipewire-pulse",
                                            "dbus-daemon", "pactl"}
                 : std::vector<const char*>{"pulseaudio", "pactl"};
    for (const char* p : programs)
        if (!Installed(p)) {
            Why = std::string(p) + " is not installed (scripts/deps.d/audio.txt)";
            return;
        }
    char pattern[] = "/tmp/qvpulse-XXXXXX";
    Dir = mkdtemp(pattern);
    if (pipewire) {
        // pipewire-pulse listens in PULSE_RUNTIME_PATH, as PulseAudio would.
        Socket = Dir + "/native";
        const std::string bus = "--address=unix:path=" + Dir + "/bus";
        Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", bus.c_str()});
        if (!WaitFor([&] { return std::filesystem::exists(Dir + "/bus"); })) {
            Why = "the session bus for PipeWire did not start";
            return;
        }
        Spawn({"pipewire"});
        if (!WaitFor([&] { return std::filesystem::exists(Dir + "/pipewire-0"); })) {
            Why = "PipeWire did not start";
            return;
        }
        Spawn({"wireplumber"});
        Spawn({"pipewire-pulse"});
    } else {
        Socket = Dir + "/native";
        const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + Socket;
        Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
               "-L", native.c_str(), "-L", "module-null-sink sink_name=out", "-L",
               "module-null-sink sink_name=mic"});
    }
    setenv("PULSE_SERVER", ("unix:" + Socket).c_str(), 1);
    if (!WaitFor([&] { return Answers(); })) {
        Why = pipewire ? "pipewire-pulse did not start" : "the PulseAudio server did not start";
        return;
    }
    if (pipewire)
        for (const char* sink : {"out", "mic"})
            Pactl(std::string("load-module module-null-sink sink_name=") + sink);
    // The session manager may take a moment to accept the defaults.
    if (!WaitFor([&] {
            const std::string info = Pactl("info");
            if (info.find("Default Sink: out") != std::string::npos &&
                info.find("Default Source: mic.monitor") != std::string::npos)
                return true;
            Pactl("set-default-sink out");
            Pactl("set-default-source mic.monitor");
            return false;
        })) {
        Why = "the server took no default sink and source";
        return;
    }
    ReloadAlsaConfiguration();
}

TPulseServer::~TPulseServer() {
    for (auto it = Pids.rbegin(); it != Pids.rend(); ++it)
        kill(*it, SIGTERM);
    for (auto it = Pids.rbegin(); it != Pids.rend(); ++it)
        waitpid(*it, nullptr, 0);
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
