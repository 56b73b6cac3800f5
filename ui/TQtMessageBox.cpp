/*
 * Shows the core's messages as Qt boxes. Show converts both texts before it queues the call, so
 * the lambda holds its own copies and the caller's strings may go away.
 */
#include "ui/TQtMessageBox.h"

#include "platform/TextCodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>

TQtMessageBox::TQtMessageBox() {
    TMessageBox::Install(this);
}

TQtMessageBox::~TQtMessageBox() {
    TMessageBox::Install(nullptr);
}

void TQtMessageBox::Show(const std::string& caption, const std::string& text, Icon icon) {
    const QString title = QString::fromStdString(Cp1251ToUtf8(caption));
    const QString body = QString::fromStdString(Cp1251ToUtf8(text));
    const QMessageBox::Icon picture =
        icon == ErrorIcon ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMetaObject::invokeMethod(
        qApp,
        [title, body, picture] {
            auto* box = new QMessageBox(picture, title, body, QMessageBox::Ok);
            // open returns without waiting, so the box has to delete itself once closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        },
        Qt::QueuedConnection);
}
