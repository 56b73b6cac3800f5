#pragma once
// The program-wide key handling for Qt: every key press that reaches a
// widget of the program, after menus and actions had their chance at it as
// shortcuts, goes to one handler first; when it reports the key handled,
// the widget never sees it.

#include "comm/messages/TQuorvaneShortCut.h"

#include <QObject>
#include <functional>

class TQVShortCutFilter : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<bool(TKey key, Qt::KeyboardModifiers modifiers)>;

    explicit TQVShortCutFilter(THandler handler, QObject* parent = nullptr);

    // Installs the filter on the application; it removes itself when
    // destroyed.
    void Install();

    static TKey KeyOf(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler Handler;
};
