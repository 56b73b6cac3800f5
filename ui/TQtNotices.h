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
    // The icon the notices show: the application's own, as a file the
    // service can read.
    void SetIconFile(const QString& path) { IconFile = path; }
    void WithdrawNotice(TNoticeKind kind) override;
    bool UserInWindow() const override;
    void DemandAttention(bool urgent) override;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    // The service's capabilities, asked once it answers.
    const QStringList& Capabilities();
    void Send(const TNotice& notice);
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
    // A notice that replaces one whose id is still on its way waits for it,
    // so quick chat lines update one notification instead of piling up.
    QMap<int, bool> InFlight;
    QMap<int, TNotice> Waiting;
    QString IconFile;
};
