#include "DesktopNotifier.h"

#include "Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key a notification server invokes when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");
// Asking the capabilities must never hold the window up for long: a service that does not answer this
// soon is taken as one without markup.
constexpr int kCapabilitiesTimeoutMs = 1000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

bool DesktopNotifier::isAvailable() const
{
    const QDBusConnectionInterface* bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!bus)
        return false;
    if (bus->isServiceRegistered(kService).value())
        return true;
    // Most desktops start their notification daemon on the first call (D-Bus activation).
    return bus->activatableServiceNames().value().contains(kService);
}

QStringList DesktopNotifier::capabilities()
{
    if (!m_capabilities) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> reply = m_bus.call(call, QDBus::Block, kCapabilitiesTimeoutMs);
        m_capabilities = reply.isValid() ? reply.value() : QStringList();
    }
    return *m_capabilities;
}

QString DesktopNotifier::bodyText(const QString& plain)
{
    return capabilities().contains(QStringLiteral("body-markup")) ? plain.toHtmlEscaped() : plain;
}

bool DesktopNotifier::notify(const QString& summary, const QString& body, Urgency urgency, const QString& target)
{
    if (!isAvailable())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QStringList actions = target.isEmpty() ? QStringList() : QStringList{kDefaultAction, summary};
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency))},
                            {QStringLiteral("desktop-entry"), QStringLiteral("org.cardsuite.cardsuite")}};
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout); -1 leaves the
    // time on screen to the server.
    call << QStringLiteral("LinkDesk") << uint(0) << QStringLiteral("network-wireless") << summary << bodyText(body)
         << actions << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, target](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            writeLog(LogLevel::Warning,
                     QStringLiteral("the notification service refused a notification: ") + reply.error().message());
            return;
        }
        if (!target.isEmpty())
            m_targets.insert(reply.value(), target);
    });
    return true;
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    // ActionInvoked goes to every client of the bus: only ids this program was given are its own.
    const auto it = m_targets.constFind(id);
    if (it == m_targets.constEnd() || action != kDefaultAction)
        return;
    emit activated(*it);
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    m_targets.remove(id);
}
