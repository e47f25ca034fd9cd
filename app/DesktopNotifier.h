#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif

#include <optional>

class QSystemTrayIcon;

// Notifications through the desktop's notification service (org.freedesktop.Notifications on the session
// bus). Where the service is not on the bus, notify() says so and the caller keeps to its own boxes.
//
// Windows has no such service: there a notification is a balloon of the program's tray icon (the parent's,
// unless one is given), and a click on it is the default action. The tray shows one balloon at a time; a
// newer one takes the place of the one before.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    // How urgent a notification is, as the "urgency" hint a notification server reads.
    enum class Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

    explicit DesktopNotifier(QObject* parent = nullptr);
#ifdef Q_OS_WIN
    DesktopNotifier(QSystemTrayIcon* tray, QObject* parent);
#else
    DesktopNotifier(const QDBusConnection& bus, QObject* parent);
#endif

    // Whether a notification service runs on the bus or would be started for a call.
    bool isAvailable() const;

    // Shows a notification. `target` names what its default action opens; it comes back through
    // activated() when the user clicks the notification. False when no service is there to show it.
    bool notify(const QString& summary, const QString& body, Urgency urgency, const QString& target = {});
    // Whether notification `id` is one of this program's, still open, with a target: the service's answer to
    // notify() has come.
    bool isOpen(uint id) const
    {
        return m_targets.contains(id);
    }

signals:
    // The user clicked a notification that was given a target.
    void activated(const QString& target);

#ifdef Q_OS_WIN
private:
    void balloonClicked();

    QSystemTrayIcon* m_tray = nullptr;
    uint m_lastId = 0;
#else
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
#endif
    QHash<uint, QString> m_targets; // notifications still open that have a target, by their id
};
