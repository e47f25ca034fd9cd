#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on the session
// bus). Where the service is not on the bus, notify() says so and the caller keeps to its own boxes.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    // How urgent a notification is, as the "urgency" hint a notification server reads.
    enum class Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(const QDBusConnection& bus, QObject* parent);

    // Whether a notification service runs on the bus or would be started for a call.
    bool isAvailable() const;

    // Shows a notification. `target` names what its default action opens; it comes back through
    // activated() when the user clicks the notification. False when no service is there to show it.
    bool notify(const QString& summary, const QString& body, Urgency urgency, const QString& target = {});
    // Whether notification `id` is one of this program's, still open, with a target: the service's answer to
    // notify() has come.
    bool isOpen(uint id) const { return m_targets.contains(id); }

signals:
    // The user clicked a notification that was given a target.
    void activated(const QString& target);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QStringList capabilities();
    // Plain text as the service shows it: servers that read markup in the body get its special
    // characters escaped, so a message's "<b>" stays text.
    QString bodyText(const QString& plain);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities;
    QHash<uint, QString> m_targets; // notifications still open that have a target, by their id
};
