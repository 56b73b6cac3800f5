#include "ui/TQtGuiDispatcher.h"

#include <QMetaObject>
#include <QObject>

TQtGuiDispatcher::TQtGuiDispatcher(QObject* context) : Context(context) {}

void TQtGuiDispatcher::Post(std::function<void()> task) {
    // A queued call, not a blocking one: the waiting is done by the base
    // class, which can give up on a stop while the event loop is busy.
    QMetaObject::invokeMethod(Context, std::move(task), Qt::QueuedConnection);
}
