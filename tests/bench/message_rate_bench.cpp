// Text messages at full rate through a whole program: one terminal copy in
// a network namespace of its own, a sender in another that sends numbered
// Message datagrams at a fixed rate and counts the ReceiveMessage receipts.
// Every message must come back as a receipt, be shown (a MESSAGE line) and
// be logged. Needs root (network namespaces); the namespaces, the folders
// and the program are gone when a run ends.
//
//   qv_bench_message_rate                        both runs below
//   qv_bench_message_rate --benchmark_filter=10000/60
//
// QV_BINARY names another program to measure (an older build, say).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* Binary() {
    const char* b = std::getenv("QV_BINARY");
    return b && *b ? b : QV_APP_BINARY;
}

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// Two namespaces joined by a veth pair: the program at 10.97.0.1, the
// sender at 10.97.0.2.
struct TNetwork {
    std::string A, B;
    bool Ok = false;
    TNetwork() {
        std::string tag = "qvbench-" + std::to_string(getpid());
        A = tag + "-a";
        B = tag + "-b";
        Ok = Run("ip netns add " + A) && Run("ip netns add " + B) &&
             Run("ip -n " + A + " link add eth0 type veth peer name eth0 netns " + B) &&
             Run("ip -n " + A + " addr add 10.97.0.1/24 dev eth0") &&
             Run("ip -n " + B + " addr add 10.97.0.2/24 dev eth0") &&
             Run("ip -n " + A + " link set eth0 up") && Run("ip -n " + B + " link set eth0 up") &&
             Run("ip -n " + A + " link set lo up") && Run("ip -n " + B + " link set lo up");
    }
    ~TNetwork() {
        Run("ip netns del " + A);
        Run("ip netns del " + B);
    }
};

// The program, its folders and a reader of its output lines.
struct TCopy {
    fs::path Home;
    pid_t Pid = -1;
    int In = -1;
    std::atomic<long> Shown{0};
    std::atomic<bool> Ready{false};
    std::thread Reader;

    explicit TCopy(const std::string& ns) {
        char tmpl[] = "/tmp/qvbench-XXXXXX";
        Home = mkdtemp(tmpl);
        for (const char* sub : {"app/Logs", "run", "config", "home"})
            fs::create_directories(Home / sub);
        fs::permissions(Home / "run", fs::perms::owner_all);
        std::ofstream(Home / "app" / "Quorvane.conf", std::ios::binary)
            << "[Network]\r\nNickType=2\r\nNickname=bench\r\n\r\n[Logs]\r\nEnableMessages=TRUE\r\n";
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            setenv("HOME", (Home / "home").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (Home / "run").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
            std::string app = (Home / "app").string();
            execlp("ip", "ip", "netns", "exec", ns.c_str(), Binary(), "--terminal", "--appdir",
                   app.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        In = in[1];
        Reader = std::thread([this, fd = out[0]] {
            FILE* f = fdopen(fd, "r");
            char line[4096];
            while (f && fgets(line, sizeof line, f)) {
                if (std::strncmp(line, "MESSAGE ", 8) == 0)
                    ++Shown;
                else if (std::strncmp(line, "READY ", 6) == 0)
                    Ready = true;
            }
            if (f)
                fclose(f);
        });
    }

    bool WaitReady() {
        for (int i = 0; i < 600 && !Ready; ++i)
            std::this_thread::sleep_for(50ms);
        return Ready;
    }

    // Waits until no new line has come for a second (at most a minute).
    void WaitQuiet() {
        long last = -1;
        for (int i = 0; i < 60 && Shown != last; ++i) {
            last = Shown;
            std::this_thread::sleep_for(1s);
        }
    }

    long Logged() const {
        std::ifstream log(Home / "app" / "Logs" / "Messages.txt", std::ios::binary);
        long n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.find("<flood>") != std::string::npos;
        return n;
    }

    // CPU seconds so far and the peak resident set in kB.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
        std::string field;
        for (int i = 0; i < 13 && stat >> field; ++i) {
        }
        long user = 0, system = 0;
        stat >> user >> system;
        return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    long PeakKb() const {
        std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return 0;
    }

    ~TCopy() {
        if (In >= 0) {
            [[maybe_unused]] ssize_t n = write(In, ":exit\n", 6);
            close(In);
        }
        if (Pid > 0) {
            int status = 0;
            for (int i = 0; i < 100 && waitpid(Pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (waitpid(Pid, &status, WNOHANG) == 0) {
                kill(Pid, SIGKILL);
                waitpid(Pid, &status, 0);
            }
        }
        if (Reader.joinable())
            Reader.join();
        std::error_code ec;
        fs::remove_all(Home, ec);
    }
};

void BM_MessagesAtRate(benchmark::State& state) {
    if (geteuid() != 0) {
        state.SkipWithError("needs root for network namespaces");
        return;
    }
    const long rate = state.range(0), seconds = state.range(1);
    for (auto _ : state) {
        TNetwork net;
        if (!net.Ok) {
            state.SkipWithError("the network namespaces could not be made");
            return;
        }
        TCopy copy(net.A);
        if (!copy.WaitReady()) {
            state.SkipWithError("the program did not start");
            return;
        }
        const double cpuBefore = copy.CpuSeconds();
        const std::string out = Capture("ip netns exec " + net.B + " " + QV_FLOOD_BINARY +
                                        " messages --to 10.97.0.1 --rate " + std::to_string(rate) +
                                        " --seconds " + std::to_string(seconds));
        copy.WaitQuiet();
        std::smatch m;
        if (!std::regex_search(out, m,
                               std::regex("sent=(\\d+) receipts=(\\d+) seconds=([\\d.]+)"))) {
            state.SkipWithError(("the sender said: " + out).c_str());
            return;
        }
        const double sent = std::stod(m[1]), receipts = std::stod(m[2]), took = std::stod(m[3]);
        const double shown = static_cast<double>(copy.Shown.load());
        const double logged = static_cast<double>(copy.Logged());
        const double cpu = copy.CpuSeconds() - cpuBefore;
        state.counters["sent"] = sent;
        state.counters["receipts"] = receipts;
        state.counters["shown"] = shown;
        state.counters["logged"] = logged;
        state.counters["lost"] = sent - std::min({receipts, shown, logged});
        state.counters["handled/s"] = std::min({receipts, shown, logged}) / took;
        state.counters["cpu_us/msg"] = 1e6 * cpu / std::max(1.0, shown);
        state.counters["peak_MB"] = static_cast<double>(copy.PeakKb()) / 1024.0;
    }
}
// The goal: 10k/s for a minute without loss; and the most it handles.
BENCHMARK(BM_MessagesAtRate)
    ->Args({10000, 60})
    ->Args({50000, 10})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
