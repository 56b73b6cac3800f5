// The terminal front end's GUI thread: one poll() loop that runs the 100 ms
// timer, reads standard input by lines, takes SIGINT/SIGTERM and watches
// further descriptors. The receive thread's hand-over queue (TGuiCallQueue)
// is one of those: its wake descriptor is watched like any other.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TTerminationSignals;

class TTermEventLoop {
public:
    using LineHandler = std::function<void(const std::string&)>;
    using Task = std::function<void()>;
    static constexpr size_t MaxLine = 64 * 1024;

    TTermEventLoop();
    ~TTermEventLoop();
    TTermEventLoop(const TTermEventLoop&) = delete;
    TTermEventLoop& operator=(const TTermEventLoop&) = delete;

    // Must be called before any other thread starts, so that SIGINT and
    // SIGTERM reach the loop rather than a worker thread.
    static void BlockTerminationSignals();

    void SetInput(int fd, LineHandler onLine) {
        InputFd = fd;
        OnLine = std::move(onLine);
    }
    void SetTimer(int periodMs, Task onTick) {
        TimerMs = periodMs;
        OnTick = std::move(onTick);
    }
    // A timer that sleeps as long as it can: before every wait the loop asks
    // nextDue for the CLOCK_MONOTONIC time (ms) of the next call of onDue.
    // Takes the place of SetTimer.
    void SetSchedule(std::function<int64_t()> nextDue, Task onDue) {
        NextDue = std::move(nextDue);
        OnTick = std::move(onDue);
    }
    void SetSignalHandler(Task onSignal) { OnSignal = std::move(onSignal); }
    // An extra descriptor to watch for reading (the single-instance channel).
    void WatchFd(int fd, Task onReadable);

    // Any thread: run on the loop thread soon (dropped after Quit).
    void Post(Task task);

    int Run(); // returns the exit code given to Quit
    void Quit(int code = 0);
    bool InputEnded() const { return InputEof; }

private:
    void Wake();
    void DrainTasks();
    void ReadInput();
    void ArmTimer();
    bool IsQuitting();

    int WakeFd = -1;
    int TimerFd = -1;
    std::unique_ptr<TTerminationSignals> Signals;
    int InputFd = -1;
    bool InputEof = false;
    std::string InputBuffer;
    int TimerMs = 0;
    std::function<int64_t()> NextDue;
    LineHandler OnLine;
    Task OnTick;
    Task OnSignal;
    std::vector<std::pair<int, Task>> Watched;

    std::mutex Lock;
    std::deque<Task> Tasks;
    bool Quitting = false;
    int ExitCode = 0;
};
