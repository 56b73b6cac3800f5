#include "platform/TTerminationSignals.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Process-wide: a signal handler can reach nothing else.
int Pipe[2] = {-1, -1};
std::atomic<int> WriteEnd{-1};
int Instances = 0;

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    const int fd = WriteEnd.load();
    if (fd >= 0) [[maybe_unused]]
        const auto written = write(fd, &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Other threads' blocking calls go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

TTerminationSignals::TTerminationSignals() {
    if (Instances++ > 0)
        return;
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Pipe[0] = Pipe[1] = -1;
        return;
    }
    WriteEnd = Pipe[1];
    SetHandler(OnSignal);
}

TTerminationSignals::~TTerminationSignals() {
    if (--Instances > 0 || Pipe[0] < 0)
        return;
    SetHandler(SIG_DFL);
    WriteEnd = -1;
    close(Pipe[0]);
    close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

int TTerminationSignals::Fd() const {
    return Pipe[0];
}

bool TTerminationSignals::Take() {
    bool any = false;
    char bytes[16];
    while (Pipe[0] >= 0 && read(Pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    return any;
}
