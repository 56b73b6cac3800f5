#include "ui/TQtGuiDispatcher.h"

#include "platform/TExceptionReport.h"

#include <QMetaObject>
#include <QObject>

TQtGuiDispatcher::TQtGuiDispatcher(QObject* context) : Context(context) {}

void TQtGuiDispatcher::Post(std::function<void()> task) {
    // A queued call, not a blocking one: the waiting is done by the base
    // class, which can give up on a stop while the event loop is busy.
    // Nothing may leave a queued call: an exception thrown through the
    // event loop would end it, and with it the window.
    QMetaObject::invokeMethod(
        Context, [task = std::move(task)] { TExceptionReport::Guard("GUI-thread task", task); },
        Qt::QueuedConnection);
}
