#pragma once
#include "comm/present/INoticeView.h"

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
    // And of an offer's.
    QString AcceptText = "Accept";

    void ShowNotice(const TNotice& notice) override;
    // The icon the notices show: the application's own, as a file the
    // service can read.
    void SetIconFile(const QString& path) { IconFile = path; }
    void WithdrawNotice(TNoticeKind kind, unsigned tag) override;
    bool UserInWindow() const override;
    void DemandAttention(bool urgent) override;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    // The service's capabilities, asked once it answers.
    const QStringList& Capabilities();
    void Send(const TNotice& notice);
    void Remember(quint64 key, uint id);

    TDesktopNotices& Notices;
    QWidget& MainWindow;
    QWidget& MessageWindow;
    std::optional<QStringList> ServerCapabilities;
    // By kind and tag: the id the service gave the latest notice, and the
    // kind and tag of every notice still shown (messages do not replace
    // each other).
    QMap<quint64, uint> Ids;
    QMap<uint, quint64> Kinds;
    // Notices whose withdrawal came before the service told the id.
    QMap<quint64, bool> WithdrawPending;
    // A notice that replaces one whose id is still on its way waits for it,
    // so quick chat lines update one notification instead of piling up.
    QMap<quint64, bool> InFlight;
    QMap<quint64, TNotice> Waiting;
    QString IconFile;
};
