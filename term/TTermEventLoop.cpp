/*
 * One thread sleeps in poll() and then runs, in this order within a pass, posted tasks, the
 * termination handler, the timer callback, input lines and the descriptor watches. Post and Quit
 * change the queue and the quit flag under Lock, then write to the eventfd so that a sleeping poll
 * returns. Handlers run inside the exception guard, and the quit flag is looked at again between
 * the stages, so a later stage does not start after Quit. The setters and WatchFd take no lock and
 * belong before Run.
 */
#include "term/TTermEventLoop.h"

#include "platform/TExceptionReport.h"
#include "platform/TTerminationSignals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

TTermEventLoop::TTermEventLoop() {
    WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TTermEventLoop::~TTermEventLoop() {
    for (int fd : {WakeFd, TimerFd})
        if (fd >= 0)
            close(fd);
}

void TTermEventLoop::BlockTerminationSignals() {
    TTerminationSignals::Block();
}

void TTermEventLoop::WatchFd(int fd, Task onReadable) {
    Watched.emplace_back(fd, std::move(onReadable));
}

// The eventfd counter adds up, so several wakes before the next read merge into one readable
// event.
void TTermEventLoop::Wake() {
    uint64_t one = 1;
    ssize_t r = write(WakeFd, &one, sizeof one);
    (void)r;
}

void TTermEventLoop::Post(Task task) {
    {
        std::lock_guard<std::mutex> g(Lock);
        if (Quitting)
            return;
        Tasks.push_back(std::move(task));
    }
    Wake();
}

void TTermEventLoop::DrainTasks() {
    uint64_t count;
    // The counter is emptied before the queue is looked at: a task posted after this read raises
    // it again, so its wake-up cannot be lost.
    while (read(WakeFd, &count, sizeof count) > 0) {
    }
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> g(Lock);
            if (Tasks.empty() || Quitting)
                return;
            task = std::move(Tasks.front());
            Tasks.pop_front();
        }
        // Runs with the lock released, so a task may itself call Post or Quit without deadlock. A
        // task it posts is run by this same loop.
        TExceptionReport::Guard("terminal task", task);
    }
}

// Hands over each complete line and keeps the unfinished tail for the next read: "ab\ncd" gives
// "ab" and leaves "cd", and a following "e\n" then gives "cde".
void TTermEventLoop::ReadInput() {
    char buf[4096];
    ssize_t n = read(InputFd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // End of input is not the end of the program: a copy fed from a
        // pipe or /dev/null keeps running until Exit.
        if (!InputBuffer.empty() && OnLine)
            TExceptionReport::Guard("input line", [&] { OnLine(InputBuffer); });
        InputBuffer.clear();
        InputEof = true;
        return;
    }
    InputBuffer.append(buf, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = InputBuffer.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = InputBuffer.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (OnLine)
            TExceptionReport::Guard("input line", [&] { OnLine(line); });
        if (Quitting)
            break;
    }
    InputBuffer.erase(0, start);
    // Input that never ends its line must not grow without bound: hand it
    // over in pieces (anything typed is cut far shorter on its way anyway).
    if (InputBuffer.size() >= MaxLine && OnLine) {
        std::string piece;
        // The swap empties the buffer before the handler runs. A read adds at most 4096 bytes, so
        // a piece has 65536 to 69631 bytes.
        piece.swap(InputBuffer);
        TExceptionReport::Guard("input line", [&] { OnLine(piece); });
    }
}

bool TTermEventLoop::IsQuitting() {
    std::lock_guard<std::mutex> g(Lock);
    return Quitting;
}

void TTermEventLoop::Quit(int code) {
    {
        std::lock_guard<std::mutex> g(Lock);
        Quitting = true;
        ExitCode = code;
    }
    Wake();
}

// NextDue gives an absolute time, so 12345 ms becomes 12 s and 345000000 ns. A time already past
// makes the timer fire at once.
void TTermEventLoop::ArmTimer() {
    itimerspec due{};
    const int64_t ms = std::max<int64_t>(NextDue(), 1); // 0 would disarm it
    due.it_value.tv_sec = ms / 1000;
    due.it_value.tv_nsec = (ms % 1000) * 1000000L;
    timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &due, nullptr);
}

int TTermEventLoop::Run() {
    if ((TimerMs > 0 || NextDue) && TimerFd < 0) {
        TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        if (!NextDue) {
            itimerspec period{};
            period.it_interval.tv_sec = TimerMs / 1000;
            period.it_interval.tv_nsec = (TimerMs % 1000) * 1000000L;
            period.it_value = period.it_interval;
            timerfd_settime(TimerFd, 0, &period, nullptr);
        }
    }
    if (OnSignal && !Signals)
        Signals = std::make_unique<TTerminationSignals>();
    for (;;) {
        if (IsQuitting())
            break;
        if (NextDue && TimerFd >= 0)
            ArmTimer();
        std::vector<pollfd> fds;
        fds.push_back({WakeFd, POLLIN, 0});
        fds.push_back({TimerFd, POLLIN, 0});
        fds.push_back({Signals ? Signals->Fd() : -1, POLLIN, 0});
        // poll() ignores negative descriptors, so an absent source keeps its slot and the watches
        // start at index 4. Ended input must become -1, or it would stay readable and keep the
        // loop spinning.
        fds.push_back({InputEof ? -1 : InputFd, POLLIN, 0});
        for (auto& w : Watched)
            fds.push_back({w.first, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            DrainTasks();
        if (IsQuitting())
            break;
        if ((fds[2].revents & POLLIN) && Signals->Take())
            TExceptionReport::Guard("termination signal", OnSignal);
        if (IsQuitting())
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t expirations;
            if (read(TimerFd, &expirations, sizeof expirations) > 0 && OnTick)
                TExceptionReport::Guard("timer tick", OnTick); // missed ticks are not caught up
        }
        if (IsQuitting())
            break;
        // Any event counts here, not only POLLIN: a closed pipe may report just a hang-up, and the
        // read is what notices the end.
        if (fds[3].revents)
            ReadInput();
        for (size_t i = 0; i < Watched.size() && !IsQuitting(); ++i)
            if (fds[4 + i].revents)
                TExceptionReport::Guard("descriptor watch", Watched[i].second);
    }
    std::lock_guard<std::mutex> g(Lock);
    return ExitCode;
}
