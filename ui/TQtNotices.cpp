#include "ui/TQtNotices.h"

#include "comm/present/TDesktopNotices.h"
#include "ui/QVText.h"
#include "ui/TX11Urgency.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>
#include <QWidget>

namespace {
const QString Service = "org.freedesktop.Notifications";
const QString Path = "/org/freedesktop/Notifications";
const QString Interface = "org.freedesktop.Notifications";
constexpr int AskTimeoutMs = 3000;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

const char* Category(TNoticeKind kind) {
    switch (kind) {
    case TNoticeKind::Call:
        return "call.incoming";
    case TNoticeKind::Message:
        return "im.received";
    case TNoticeKind::Chat:
        return "im";
    case TNoticeKind::Offer:
        return "transfer";
    case TNoticeKind::Transfer:
        return "transfer.complete";
    }
    return "im";
}

// One key for each notice the core tells apart: its kind, and which one of
// the kind where several may be up at once.
quint64 KeyOf(TNoticeKind kind, unsigned tag) {
    return (quint64(kind) << 32) | tag;
}

TNoticeKind KindOf(quint64 key) {
    return static_cast<TNoticeKind>(key >> 32);
}

unsigned TagOf(quint64 key) {
    return unsigned(key & 0xffffffffu);
}
} // namespace

TQtNotices::TQtNotices(TDesktopNotices& notices, QWidget& mainWindow, QWidget& messageWindow)
    : Notices(notices), MainWindow(mainWindow), MessageWindow(messageWindow) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The slots are found by these strings at run time: renaming one or changing its argument
    // types would break the connection without a compile error.
    bus.connect(Service, Path, Interface, "ActionInvoked", this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, "NotificationClosed", this,
                SLOT(NotificationClosed(uint, uint)));
    // A daemon started or restarted later has its own capabilities and
    // knows none of our notices.
    auto* watcher =
        new QDBusServiceWatcher(Service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        ServerCapabilities.reset();
        Ids.clear();
        Kinds.clear();
    });
}

TQtNotices::~TQtNotices() {
    // Another view may have been set meanwhile; that one must stay.
    if (Notices.View == this)
        Notices.View = nullptr;
}

// The first call blocks the calling thread for up to AskTimeoutMs, 3 seconds. A failed ask is
// stored as an empty list, so it is not repeated until the service changes its owner.
const QStringList& TQtNotices::Capabilities() {
    if (!ServerCapabilities) {
        QDBusMessage ask = Call("GetCapabilities");
        // Asked once per service, briefly: one that does not answer gets plain
        // notices.
        const QDBusReply<QStringList> reply =
            QDBusConnection::sessionBus().call(ask, QDBus::Block, AskTimeoutMs);
        if (!reply.isValid())
            return ServerCapabilities.emplace();
        ServerCapabilities = reply.value();
    }
    return *ServerCapabilities;
}

void TQtNotices::ShowNotice(const TNotice& notice) {
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    const quint64 kind = KeyOf(notice.Kind, notice.Tag);
    if (notice.Replaces && InFlight.value(kind)) {
        Waiting[kind] = notice;
        return;
    }
    Send(notice);
}

void TQtNotices::Send(const TNotice& notice) {
    const QStringList& caps = Capabilities();
    const auto text = [&notice](const std::string& s) {
        return notice.Utf8 ? QString::fromStdString(s) : QtText(s);
    };
    QString body = text(notice.Body);
    // Services that read markup (some only for links) would take "<" and
    // "&" of the text for it.
    if (caps.contains("body-markup") || caps.contains("body-hyperlinks"))
        body = body.toHtmlEscaped();
    QStringList actions{"default", text(notice.Summary)};
    if (notice.CallActions && caps.contains("actions"))
        actions << "answer" << AnswerText << "decline" << DeclineText;
    if (notice.OfferActions && caps.contains("actions"))
        actions << "accept" << AcceptText << "decline" << DeclineText;
    QVariantMap hints;
    hints["category"] = QString(Category(notice.Kind));
    hints["desktop-entry"] = QString("Quorvane");
    hints["urgency"] = QVariant::fromValue<uchar>(notice.Urgent ? 2 : 1);
    const quint64 kind = KeyOf(notice.Kind, notice.Tag);
    Waiting.remove(kind);
    const uint replaces = notice.Replaces ? Ids.value(kind, 0) : 0;
    QDBusMessage call = Call("Notify");
    call << QString("Quorvane") << replaces << IconFile << text(notice.Summary) << body << actions
         << hints << (notice.Urgent ? 0 : -1);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    WithdrawPending.remove(kind);
    InFlight[kind] = true;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, kind](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                InFlight.remove(kind);
                if (reply.isValid())
                    Remember(kind, reply.value());
                if (Waiting.contains(kind))
                    Send(Waiting.take(kind));
            });
}

void TQtNotices::Remember(quint64 k, uint id) {
    Ids[k] = id;
    Kinds[id] = k;
    if (WithdrawPending.take(k))
        WithdrawNotice(KindOf(k), TagOf(k));
}

void TQtNotices::WithdrawNotice(TNoticeKind kind, unsigned tag) {
    const quint64 k = KeyOf(kind, tag);
    Waiting.remove(k);
    if (!Ids.contains(k)) {
        // The service has not told the id yet: withdraw it when it does.
        // Without one on its way it is gone already (the user closed it).
        if (InFlight.value(k))
            WithdrawPending[k] = true;
        return;
    }
    QDBusMessage call = Call("CloseNotification");
    call << Ids.take(k);
    QDBusConnection::sessionBus().asyncCall(call);
}

bool TQtNotices::UserInWindow() const {
    // A minimised or hidden window may still hold the focus for Qt when the
    // window manager leaves it nowhere else; nobody looks at it then.
    const auto inUse = [](const QWidget& w) {
        return w.isVisible() && !w.isMinimized() && w.isActiveWindow();
    };
    return inUse(MainWindow) || inUse(MessageWindow);
}

void TQtNotices::DemandAttention(bool urgent) {
    TX11Urgency::Set(&MainWindow, urgent);
}

void TQtNotices::ActionInvoked(uint id, const QString& key) {
    const auto kind = Kinds.constFind(id);
    if (kind == Kinds.cend())
        return; // another program's notice
    const TNoticeAction action = key == "answer"    ? TNoticeAction::Answer
                                 : key == "decline" ? TNoticeAction::Decline
                                 : key == "accept"  ? TNoticeAction::Accept
                                                    : TNoticeAction::Open;
    Notices.ActionInvoked(KindOf(kind.value()), action, TagOf(kind.value()));
}

void TQtNotices::NotificationClosed(uint id, uint) {
    const auto kind = Kinds.constFind(id);
    if (kind == Kinds.cend())
        return;
    const quint64 k = kind.value();
    Kinds.remove(id);
    if (Ids.value(k) == id)
        Ids.remove(k);
}
