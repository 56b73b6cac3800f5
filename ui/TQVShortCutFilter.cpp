/*
 * Offers the application's key presses, translated from Qt key codes to TKey, to the one handler
 * given at construction. After Install, Qt calls eventFilter before an event reaches its receiver;
 * the checks there let a press through once, and a true result from the handler ends the event.
 */
#include "ui/TQVShortCutFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

TQVShortCutFilter::TQVShortCutFilter(THandler handler, QObject* parent)
    : QObject(parent), Handler(std::move(handler)) {}

void TQVShortCutFilter::Install() {
    qApp->installEventFilter(this);
}

// Both Enter keys share one value, as do Tab and Backtab, the code Qt reports for Shift+Tab. A key
// without a case becomes Other and still reaches the handler.
TKey TQVShortCutFilter::KeyOf(int key) {
    using K = TKey;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return K::Enter;
    case Qt::Key_Escape:
        return K::Escape;
    case Qt::Key_F1:
        return K::F1;
    case Qt::Key_F2:
        return K::F2;
    case Qt::Key_F3:
        return K::F3;
    case Qt::Key_F4:
        return K::F4;
    case Qt::Key_F7:
        return K::F7;
    case Qt::Key_F8:
        return K::F8;
    case Qt::Key_F9:
        return K::F9;
    case Qt::Key_F11:
        return K::F11;
    case Qt::Key_Up:
        return K::Up;
    case Qt::Key_Down:
        return K::Down;
    case Qt::Key_Space:
        return K::Space;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return K::Tab;
    case Qt::Key_A:
        return K::A;
    case Qt::Key_Delete:
        return K::Delete;
    case Qt::Key_Home:
        return K::Home;
    case Qt::Key_End:
        return K::End;
    case Qt::Key_PageUp:
        return K::PageUp;
    case Qt::Key_PageDown:
        return K::PageDown;
    default:
        return K::Other;
    }
}

bool TQVShortCutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A key press travels up from the focus widget to its parents; the
    // handler sees it once, where it starts. Open menus keep their keys.
    QWidget* focus = QApplication::focusWidget();
    // When a focused line edit ignores a press, its parent gets the same press next; the parent is
    // not the focus widget, so it is skipped. Without a focus widget only a window counts.
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    if (qobject_cast<QMenu*>(widget->window()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A modifier pressed on its own is only the start of a combination.
    switch (key->key()) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return false;
    default:
        break;
    }
    // An empty handler gives false, so the widget gets the key.
    return Handler && Handler(KeyOf(key->key()), key->modifiers());
}
