#include "platform/TTerminationSignals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void TTerminationSignals::Block() {
    sigset_t set = Signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TTerminationSignals::TTerminationSignals() {
    Block();
    sigset_t set = Signals();
    SignalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

TTerminationSignals::~TTerminationSignals() {
    if (SignalFd >= 0)
        close(SignalFd);
}

bool TTerminationSignals::Take() {
    bool any = false;
    signalfd_siginfo info;
    while (SignalFd >= 0 && read(SignalFd, &info, sizeof info) == sizeof info)
        any = true;
    return any;
}
