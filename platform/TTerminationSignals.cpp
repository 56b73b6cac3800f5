#include "platform/TTerminationSignals.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The pipe lives for the whole process: a signal may come while the object
// is gone, and its handler must never write into a reused descriptor.
int Pipe[2] = {-1, -1};
std::atomic<int> Received{0};
std::atomic<int> First{0};

sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void OnSignal(int signal) {
    // Only async-signal-safe calls here.
    if (Received.fetch_add(1) > 0)
        _exit(128 + signal);
    First = signal;
    alarm(TTerminationSignals::DeadlineSeconds);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(Pipe[1], &byte, 1);
}

// The deadline ran out: say so, and end as the signal asked, with the code
// a shell gives a process that signal ended, rather than dying of SIGALRM.
void OnDeadline(int) {
    static constexpr char Line[] =
        "Quorvane: not ended 5 s after the termination signal; ending now\n";
    static_assert(TTerminationSignals::DeadlineSeconds == 5, "the line names the deadline");
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, Line, sizeof Line - 1);
    const int signal = First.load();
    _exit(128 + (signal != 0 ? signal : SIGTERM));
}

} // namespace

void TTerminationSignals::Block() {
    sigset_t set = Signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TTerminationSignals::TTerminationSignals() {
    if (Pipe[0] < 0 && pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        Pipe[0] = Pipe[1] = -1;
    Received = 0;
    First = 0;
    struct sigaction deadline {};
    deadline.sa_handler = OnDeadline;
    sigemptyset(&deadline.sa_mask);
    sigaction(SIGALRM, &deadline, nullptr);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t set = Signals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
    // The handler stays: a signal during the teardown that follows still
    // counts, and still has its deadline.
}

int TTerminationSignals::Fd() const {
    return Pipe[0];
}

bool TTerminationSignals::Take() {
    bool any = false;
    char bytes[64];
    while (Pipe[0] >= 0 && read(Pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    return any;
}

void TTerminationSignals::DisarmDeadline() {
    alarm(0);
    Received = 0;
}
