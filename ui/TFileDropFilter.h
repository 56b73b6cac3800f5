// Files dropped on a window (the message window) are offered to whom the
// core names; a drop with no one to take it is refused.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class TFileDropFilter : public QObject {
public:
    using TTargets = std::function<std::vector<std::string>()>;
    using TSend = std::function<void(const std::string& address, const std::vector<std::string>&)>;

    // Watches the widget (which then accepts drops) for as long as it lives.
    TFileDropFilter(QWidget* widget, TTargets targets, TSend send);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTargets Targets;
    TSend Send;
};
