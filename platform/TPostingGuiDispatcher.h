#pragma once

#include "platform/IGuiDispatcher.h"

#include <functional>
#include <thread>

// The waiting half of a GUI dispatcher. A front end only says how a task is
// posted to its event loop (Post) and which thread is the GUI thread; this
// class makes the caller wait for the task and withdraws it on a stop.
class TPostingGuiDispatcher : public IGuiDispatcher {
public:
    // The thread that constructs the dispatcher is taken as the GUI thread.
    TPostingGuiDispatcher();

    bool RunAndWait(const std::function<void()>& task, std::stop_token stop = {}) override;
    bool RunAndWait(const std::function<void()>& task, std::stop_token stop,
                    const std::function<void()>& meanwhile) override;

    // Makes the calling thread the GUI thread (for loops started elsewhere).
    void AdoptCurrentThread() { GuiThread = std::this_thread::get_id(); }
    bool IsGuiThread() const { return std::this_thread::get_id() == GuiThread; }

protected:
    // Must arrange for task to run once, later, on the GUI thread. The task
    // may be run after the caller gave up; it then does nothing.
    virtual void Post(std::function<void()> task) = 0;

private:
    std::thread::id GuiThread;
};
