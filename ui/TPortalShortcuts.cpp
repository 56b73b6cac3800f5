#include "ui/TPortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const char* const Service = "org.freedesktop.portal.Desktop";
const char* const Path = "/org/freedesktop/portal/desktop";
const char* const Interface = "org.freedesktop.portal.GlobalShortcuts";
const char* const RequestInterface = "org.freedesktop.portal.Request";

// One shortcut as the portal takes it: an id and its properties, a(sa{sv}).
struct TPortalShortcut {
    QString Id;
    QVariantMap Properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const TPortalShortcut& s) {
    out.beginStructure();
    out << s.Id << s.Properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, TPortalShortcut& s) {
    in.beginStructure();
    in >> s.Id >> s.Properties;
    in.endStructure();
    return in;
}
} // namespace

Q_DECLARE_METATYPE(TPortalShortcut)

TPortalShortcuts::TPortalShortcuts(QObject* parent) : QObject(parent) {
    qDBusRegisterMetaType<TPortalShortcut>();
    qDBusRegisterMetaType<QList<TPortalShortcut>>();
}

void TPortalShortcuts::Start(const QString& id, const QString& description, const QString& trigger,
                             std::function<void(bool)> done) {
    Id = id;
    Description = description;
    Trigger = trigger;
    Done = std::move(done);
    if (!QDBusConnection::sessionBus().isConnected()) {
        Finish(false);
        return;
    }
    // The whole message: its session is an object path, its time a 64-bit
    // number; only the first two matter here.
    QDBusConnection::sessionBus().connect(Service, Path, Interface, "Activated", this,
                                          SLOT(Activated(QDBusMessage)));
    // A portal without the interface answers the property with an error.
    QDBusMessage probe =
        QDBusMessage::createMethodCall(Service, Path, "org.freedesktop.DBus.Properties", "Get");
    probe << QString(Interface) << QString("version");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(probe), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            Finish(false);
        else
            CreateSession();
    });
}

void TPortalShortcuts::ExpectResponse(const QString& token) {
    // The portal names its request after our bus name and our token; we
    // listen there before asking, so that no answer can come first.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace('.', '_');
    ListenAt(QString("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
}

void TPortalShortcuts::ListenAt(const QString& path) {
    if (path == RequestPath)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!RequestPath.isEmpty())
        bus.disconnect(Service, RequestPath, RequestInterface, "Response", this,
                       SLOT(Response(uint, QVariantMap)));
    RequestPath = path;
    bus.connect(Service, RequestPath, RequestInterface, "Response", this,
                SLOT(Response(uint, QVariantMap)));
}

void TPortalShortcuts::Call(QDBusMessage call) {
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError())
            Finish(false);
        else // a portal that names its requests otherwise: follow the one it gave
            ListenAt(reply.value().path());
    });
}

void TPortalShortcuts::CreateSession() {
    Step = TStep::Session;
    const QString token = QString("quorvane%1").arg(++Tokens);
    ExpectResponse(token);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "CreateSession");
    call << QVariantMap{{"handle_token", token}, {"session_handle_token", "quorvane"}};
    Call(call);
}

void TPortalShortcuts::BindShortcut() {
    Step = TStep::Bind;
    const QString token = QString("quorvane%1").arg(++Tokens);
    ExpectResponse(token);
    const QList<TPortalShortcut> shortcuts{
        {Id, {{"description", Description}, {"preferred_trigger", Trigger}}}};
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "BindShortcuts");
    call << QVariant::fromValue(QDBusObjectPath(Session)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{"handle_token", token}};
    Call(call);
}

void TPortalShortcuts::Response(uint response, const QVariantMap& results) {
    if (Step == TStep::Session) {
        const QVariant handle = results.value("session_handle");
        Session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                       : handle.toString();
        if (response != 0 || Session.isEmpty())
            Finish(false);
        else
            BindShortcut();
    } else if (Step == TStep::Bind) {
        Finish(response == 0);
    }
}

void TPortalShortcuts::Activated(const QDBusMessage& signal) {
    const QList<QVariant> args = signal.arguments();
    if (args.size() < 2)
        return;
    const QString session = args[0].value<QDBusObjectPath>().path();
    if (args[1].toString() == Id && !Session.isEmpty() && session == Session && OnActivated)
        OnActivated();
}

void TPortalShortcuts::Finish(bool bound) {
    Step = TStep::Idle;
    if (!bound)
        Session.clear();
    if (auto done = std::exchange(Done, nullptr))
        done(bound);
}
