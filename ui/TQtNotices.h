#pragma once
#include "comm/manager/INoticeView.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class TDesktopNotices;

// The core's notices on the desktop's notification service (the freedesktop
// one, on the session bus). Without a service nothing is shown and nothing
// fails: the tray picture and the urgency hint still tell of a call.
class TQtNotices : public QObject, public INoticeView {
    Q_OBJECT
public:
    TQtNotices(TDesktopNotices& notices, QWidget& mainWindow, QWidget& messageWindow);
    ~TQtNotices() override;

    // The texts of the call's buttons in the current language (UTF-8).
    QString AnswerText = "Answer";
    QString DeclineText = "Decline";

    void ShowNotice(const TNotice& notice) override;
    void WithdrawNotice(TNoticeKind kind) override;
    bool UserInWindow() const override;
    void DemandAttention() override;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    // The service's capabilities, asked once it answers.
    const QStringList& Capabilities();
    void Remember(TNoticeKind kind, uint id);

    TDesktopNotices& Notices;
    QWidget& MainWindow;
    QWidget& MessageWindow;
    std::optional<QStringList> ServerCapabilities;
    // The id the service gave each kind's latest notice, and the kind of
    // every notice still shown (messages do not replace each other).
    QMap<int, uint> Ids;
    QMap<uint, int> Kinds;
    // Kinds whose withdrawal came before the service told the id.
    QMap<int, bool> WithdrawPending;
};
