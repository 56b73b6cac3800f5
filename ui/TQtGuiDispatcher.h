#pragma once

#include "platform/TPostingGuiDispatcher.h"

class QObject;

// Hands tasks of background threads (the receive thread) to the Qt event
// loop of the GUI thread and lets the caller wait for them. Construct it on
// the GUI thread; tasks run in the thread of the context object.
class TQtGuiDispatcher final : public TPostingGuiDispatcher {
public:
    explicit TQtGuiDispatcher(QObject* context);

protected:
    void Post(std::function<void()> task) override;

private:
    QObject* Context;
};
