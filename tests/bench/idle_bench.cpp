// What an idle copy of the program costs, measured on the real program:
//
//   BM_IdleTerminal  the terminal front end (--terminal)
//   BM_IdleWindow    the window front end on a private Xvfb display
//
// Each copy runs in a network namespace of its own (root), alone on its
// loopback, with its own folders; it is started once to write its settings,
// then again for the figures:
//   start_cpu_ms     CPU of all threads until READY (terminal) or until the
//                    window has settled (window)
//   children_cpu_ms  CPU of the child processes it started and reaped by
//                    then (the sound device probe), in 10 ms clock ticks
//   rss_mb           resident memory once idle
//   wakeups_per_s    context switches of all threads over the period: each
//                    wake-up of a sleeping thread is one
//   threads          how many threads the copy runs
// QV_IDLE_SECONDS sets the period (default 20; 60 for a closing figure),
// QV_PROGRAM another program (an older build, to compare), QV_IDLE_ARGS
// extra options (e.g. "--virtual-in= --virtual-out=/dev/null").
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

void BringLoopbackUp() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(s, SIOCGIFFLAGS, &ifr) == 0) {
        ifr.ifr_flags |= IFF_UP;
        ioctl(s, SIOCSIFFLAGS, &ifr);
    }
    close(s);
}

struct TCopy {
    pid_t Pid = -1;
    int In = -1;  // its standard input
    int Out = -1; // its standard output
};

// Starts the program in a new network namespace with the given environment.
TCopy Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return {};
    TCopy copy;
    copy.Pid = fork();
    if (copy.Pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        if (unshare(CLONE_NEWNET) != 0)
            _exit(126);
        BringLoopbackUp();
        // NAME=VALUE sets a variable, a bare NAME removes it.
        for (const auto& e : env)
            e.find('=') == std::string::npos ? unsetenv(e.c_str())
                                             : putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    copy.In = in[1];
    copy.Out = out[0];
    return copy;
}

// Waits for a line that starts with prefix; false at end of output or deadline.
bool WaitLine(int fd, const std::string& prefix, std::chrono::seconds deadline) {
    std::string buffer;
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        for (size_t start = 0, nl; (nl = buffer.find('\n', start)) != std::string::npos;
             start = nl + 1)
            if (buffer.compare(start, prefix.size(), prefix) == 0)
                return true;
    }
    return false;
}

std::vector<fs::path> Tasks(pid_t pid) {
    std::vector<fs::path> tasks;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        tasks.push_back(t.path());
    return tasks;
}

// Nanoseconds on a CPU, all threads.
double CpuNs(pid_t pid) {
    double sum = 0;
    for (const auto& t : Tasks(pid)) {
        std::ifstream f(t / "schedstat");
        double ns = 0;
        if (f >> ns)
            sum += ns;
    }
    return sum;
}

// Milliseconds of CPU of the reaped children (cutime + cstime).
double ChildrenCpuMs(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 17 && rest >> field; ++i)
        if (i >= 16)
            ticks += std::atof(field.c_str());
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusField(const fs::path& status, const std::string& key) {
    std::ifstream f(status);
    std::string line;
    long sum = 0;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            sum += std::atol(line.c_str() + key.size());
    return sum;
}

// Context switches of each thread, by thread id.
std::map<std::string, long> Switches(pid_t pid) {
    std::map<std::string, long> switches;
    for (const auto& t : Tasks(pid))
        switches[t.filename().string()] = StatusField(t / "status", "voluntary_ctxt_switches:") +
                                          StatusField(t / "status", "nonvoluntary_ctxt_switches:");
    return switches;
}

// The switches between two counts; a thread that came meanwhile counts
// whole, one that ended counts what it had done when last seen.
long SwitchesBetween(const std::map<std::string, long>& before,
                     const std::map<std::string, long>& after) {
    long sum = 0;
    for (const auto& [tid, count] : after) {
        const auto it = before.find(tid);
        sum += count - (it == before.end() ? 0 : it->second);
    }
    return sum;
}

void Stop(TCopy& copy) {
    if (copy.Pid <= 0)
        return;
    kill(copy.Pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(copy.Pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(copy.Pid, &status, WNOHANG) == 0) {
        kill(copy.Pid, SIGKILL);
        waitpid(copy.Pid, &status, 0);
    }
    close(copy.In);
    close(copy.Out);
    copy.Pid = -1;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A private Xvfb display for the window front end; its number, or -1.
struct TXvfb {
    pid_t Pid = -1;
    int Display = -1;
    TXvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0)
            Display = std::atoi(buf);
        close(fds[0]);
    }
    ~TXvfb() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
};

void MeasureIdle(benchmark::State& state, bool window) {
    if (geteuid() != 0) {
        state.SkipWithError("needs root for the network namespaces");
        return;
    }
    const std::string program = Env("QV_PROGRAM", QV_PROGRAM);
    const double seconds = std::atof(Env("QV_IDLE_SECONDS", "20").c_str());
    std::unique_ptr<TXvfb> xvfb;
    if (window) {
        xvfb = std::make_unique<TXvfb>();
        if (xvfb->Display < 0) {
            state.SkipWithError("Xvfb could not be started");
            return;
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("qv_bench_idle_" + std::to_string(getpid()));
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                    "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                    "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    env.push_back(window ? "DISPLAY=:" + std::to_string(xvfb->Display) : "DISPLAY=");
    std::vector<std::string> args = {program, "--appdir", (dir / "app").string()};
    if (!window)
        args.push_back("--terminal");
    for (const auto& a : Words(Env("QV_IDLE_ARGS", "")))
        args.push_back(a);

    for (auto _ : state) {
        // The first start writes the settings; the second is the one measured.
        TCopy first = Start(args, env);
        if (!window)
            WaitLine(first.Out, "READY", std::chrono::seconds(60));
        else
            std::this_thread::sleep_for(std::chrono::seconds(3));
        Stop(first);

        TCopy copy = Start(args, env);
        double startCpu = 0;
        if (!window) {
            if (!WaitLine(copy.Out, "READY", std::chrono::seconds(60))) {
                state.SkipWithError("no READY line");
                Stop(copy);
                break;
            }
            startCpu = CpuNs(copy.Pid);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } else {
            // The window has settled once half a second costs it less than a
            // millisecond (an old build ticks ten times a second for ever).
            const auto end = Clock::now() + std::chrono::seconds(30);
            double before = -1e9, now = CpuNs(copy.Pid);
            while (now - before > 1e6 && Clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                before = now;
                now = CpuNs(copy.Pid);
            }
            startCpu = before;
        }
        const long rssKb = StatusField("/proc/" + std::to_string(copy.Pid) + "/status", "VmRSS:");
        const size_t threads = Tasks(copy.Pid).size();
        const auto switches0 = Switches(copy.Pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto switches1 = Switches(copy.Pid);
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        state.counters["start_cpu_ms"] = startCpu / 1e6;
        state.counters["children_cpu_ms"] = ChildrenCpuMs(copy.Pid);
        state.counters["rss_mb"] = rssKb / 1024.0;
        state.counters["wakeups_per_s"] = SwitchesBetween(switches0, switches1) / elapsed;
        state.counters["threads"] = static_cast<double>(threads);
        Stop(copy);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_IdleTerminal(benchmark::State& state) {
    MeasureIdle(state, false);
}
void BM_IdleWindow(benchmark::State& state) {
    MeasureIdle(state, true);
}

BENCHMARK(BM_IdleTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
