#include "platform/TPostingGuiDispatcher.h"

#include "platform/TExceptionReport.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

enum class CallState { Pending, Running, Done, Withdrawn };

struct PendingCall {
    std::mutex Lock;
    std::condition_variable_any Changed;
    CallState State = CallState::Pending;
};

} // namespace

TPostingGuiDispatcher::TPostingGuiDispatcher() : GuiThread(std::this_thread::get_id()) {}

bool TPostingGuiDispatcher::RunAndWait(const std::function<void()>& task, std::stop_token stop) {
    return RunAndWait(task, stop, {});
}

bool TPostingGuiDispatcher::RunAndWait(const std::function<void()>& task, std::stop_token stop,
                                       const std::function<void()>& meanwhile) {
    auto alsoMeanwhile = [&] {
        if (meanwhile)
            TExceptionReport::Guard("work beside a GUI-thread task", meanwhile);
    };
    if (stop.stop_requested()) {
        alsoMeanwhile();
        return false;
    }
    if (IsGuiThread()) {
        TExceptionReport::Guard("GUI-thread task", task);
        alsoMeanwhile();
        return true;
    }
    auto call = std::make_shared<PendingCall>();
    // The caller waits until the task is done or withdrawn, so the task
    // reference stays valid for as long as the posted closure may use it.
    Post([call, &task] {
        {
            std::lock_guard lock(call->Lock);
            if (call->State != CallState::Pending)
                return;
            call->State = CallState::Running;
        }
        // Done is set however the task ends: a task that throws must not
        // leave its caller waiting for good.
        TExceptionReport::Guard("GUI-thread task", task);
        std::lock_guard lock(call->Lock);
        call->State = CallState::Done;
        call->Changed.notify_all();
    });
    alsoMeanwhile();
    std::unique_lock lock(call->Lock);
    call->Changed.wait(lock, stop, [&] { return call->State == CallState::Done; });
    if (call->State == CallState::Pending) {
        call->State = CallState::Withdrawn;
        return false;
    }
    // A task that has already started is always waited for: the GUI thread
    // may be inside it and the caller's data must outlive it. It always
    // ends, since nothing it throws gets past the guard above.
    call->Changed.wait(lock, [&] { return call->State == CallState::Done; });
    return true;
}
