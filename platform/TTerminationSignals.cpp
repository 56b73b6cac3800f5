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
    // SIGALRM keeps its default action, which ends the process.
    alarm(TTerminationSignals::DeadlineSeconds);
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(Pipe[1], &byte, 1);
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
    std::signal(SIGALRM, SIG_DFL);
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
