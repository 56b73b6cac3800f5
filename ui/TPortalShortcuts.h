#pragma once
// The restore key through the desktop portal's global shortcuts, where a
// Wayland compositor lets no program watch the keyboard: the portal asks the
// user to confirm the key once and tells us when it is pressed.
//
//     TPortalShortcuts portal;
//     portal.OnActivated = [] { ... };           // the key was pressed
//     portal.Start("restore", "Bring ... to the front", "CTRL+ALT+n",
//                  [](bool bound) { ... });     // bound or not, once
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class QDBusMessage;

class TPortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit TPortalShortcuts(QObject* parent = nullptr);

    std::function<void()> OnActivated;

    // Asks the portal for a session and binds one shortcut. `done` runs once,
    // on the GUI thread, with true when the portal bound it; false when there
    // is no portal, it offers no global shortcuts, or it refused.
    void Start(const QString& id, const QString& description, const QString& trigger,
               std::function<void(bool bound)> done);

private slots:
    void Response(uint response, const QVariantMap& results);
    void Activated(const QDBusMessage& signal);

private:
    enum class TStep { Idle, Session, Bind };
    void CreateSession();
    void BindShortcut();
    // Waits for the Response of the request the portal will make for `token`.
    void ExpectResponse(const QString& token);
    void ListenAt(const QString& requestPath);
    void Call(QDBusMessage call);
    void Finish(bool bound);

    QString Id, Description, Trigger;
    std::function<void(bool)> Done;
    TStep Step = TStep::Idle;
    QString RequestPath;
    QString Session;
    int Tokens = 0;
};
