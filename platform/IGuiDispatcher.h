#pragma once

#include <functional>
#include <stop_token>

// Runs work on the GUI thread on behalf of a background thread. The receive
// thread hands every command to the GUI thread this way, so that all protocol
// state is touched by one thread only.
class IGuiDispatcher {
public:
    virtual ~IGuiDispatcher() = default;

    // Runs task on the GUI thread and returns once it has finished: true.
    // When stop is requested before the task has started, the task is
    // withdrawn and the call returns false without running it; this lets
    // the GUI thread stop a background thread that is waiting here without
    // a deadlock. A call made on the GUI thread itself runs the task inline.
    virtual bool RunAndWait(const std::function<void()>& task, std::stop_token stop = {}) = 0;

    // As above; the caller does meanwhile on its own thread while the task
    // runs (or after it, where the task runs inline), so that two threads
    // work at once. meanwhile runs whether or not the task does.
    virtual bool RunAndWait(const std::function<void()>& task, std::stop_token stop,
                            const std::function<void()>& meanwhile) {
        bool ran = RunAndWait(task, stop);
        if (meanwhile)
            meanwhile();
        return ran;
    }
};

// Runs every task at once on the calling thread: for code that has no
// separate GUI thread (tests, fuzzing, tools).
class TInlineGuiDispatcher final : public IGuiDispatcher {
public:
    using IGuiDispatcher::RunAndWait;
    bool RunAndWait(const std::function<void()>& task, std::stop_token stop = {}) override {
        if (stop.stop_requested())
            return false;
        task();
        return true;
    }
};
