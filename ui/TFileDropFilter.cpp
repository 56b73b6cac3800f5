#include "ui/TFileDropFilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDropFilter::TFileDropFilter(QWidget* widget, TTargets targets, TSend send)
    : QObject(widget), Targets(std::move(targets)), Send(std::move(send)) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool TFileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    std::vector<std::string> paths;
    if (drop->mimeData()->hasUrls())
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    const auto targets = Targets();
    if (paths.empty() || targets.empty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        for (const std::string& address : targets)
            Send(address, paths);
    return true;
}
