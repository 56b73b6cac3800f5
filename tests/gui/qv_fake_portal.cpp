// A stand-in for the desktop portal on a private session bus, for tests of
// the restore key under Wayland:
//   qv_fake_portal [--no-shortcuts]
// It offers the global shortcuts interface (or, with --no-shortcuts, a portal
// without it, as most desktops have), binds whatever it is asked to and
// prints "BOUND id trigger" for each shortcut. Its own method
// org.quorvane.test.FakePortal.Press(s id) reports that shortcut as pressed,
// and SetOffered(b) switches the interface on or off.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>

namespace {
const char* const Path = "/org/freedesktop/portal/desktop";
const char* const Shortcuts = "org.freedesktop.portal.GlobalShortcuts";

class TFakePortal : public QDBusVirtualObject {
public:
    bool Offered = true;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString iface = m.interface(), member = m.member();
        if (iface == "org.freedesktop.DBus.Properties" && member == "Get") {
            if (Offered && m.arguments().value(0).toString() == Shortcuts)
                bus.send(m.createReply(QVariant::fromValue(QDBusVariant(1u))));
            else
                bus.send(m.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs",
                                            "No such interface"));
            return true;
        }
        if (iface == "org.quorvane.test.FakePortal") {
            if (member == "Press")
                Press(bus, m.arguments().value(0).toString());
            else if (member == "SetOffered")
                Offered = m.arguments().value(0).toBool();
            bus.send(m.createReply());
            return true;
        }
        if (iface != Shortcuts || !Offered) {
            bus.send(m.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", member));
            return true;
        }
        QString sender = m.service().mid(1);
        sender.replace('.', '_');
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().value(0));
            Session = QString("%1/session/%2/%3")
                          .arg(Path, sender, options.value("session_handle_token").toString());
            Answer(bus, m, sender, options, {{"session_handle", Session}});
        } else if (member == "BindShortcuts") {
            const QDBusArgument list = m.arguments().value(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                std::printf("BOUND %s %s\n", qPrintable(id),
                            qPrintable(properties.value("preferred_trigger").toString()));
            }
            list.endArray();
            std::fflush(stdout);
            Answer(bus, m, sender, qdbus_cast<QVariantMap>(m.arguments().value(3)), {});
        } else {
            bus.send(m.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", member));
        }
        return true;
    }

private:
    QString Session;

    // The call returns its request; the request's Response follows it.
    static void Answer(const QDBusConnection& bus, const QDBusMessage& m, const QString& sender,
                       const QVariantMap& options, const QVariantMap& results) {
        const QString request =
            QString("%1/request/%2/%3").arg(Path, sender, options.value("handle_token").toString());
        bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QTimer::singleShot(0, [bus, request, results] {
            QDBusMessage response =
                QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
            response << 0u << results;
            QDBusConnection(bus).send(response);
        });
    }

    void Press(const QDBusConnection& bus, const QString& id) const {
        QDBusMessage activated = QDBusMessage::createSignal(Path, Shortcuts, "Activated");
        activated << QVariant::fromValue(QDBusObjectPath(Session)) << id << qulonglong(0)
                  << QVariantMap();
        QDBusConnection(bus).send(activated);
    }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TFakePortal portal;
    portal.Offered = !app.arguments().contains("--no-shortcuts");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(Path, &portal) ||
        !bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fprintf(stderr, "qv_fake_portal: no session bus to serve on\n");
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
