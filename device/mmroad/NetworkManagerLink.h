#pragma once

#include "ConnectionProfile.h"

#include <QDBusConnection>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QWaitCondition>

// NetworkManager's settings of one connection: setting name -> its keys (a{sa{sv}} on the bus).
using NmSettings = QMap<QString, QVariantMap>;

// The data link of the ModemManager road: NetworkManager brings it up on the modem (its own ModemManager client
// talks to the card), from a "gsm" connection made of the chosen profile. No pppd of ours, no peers file, no
// group: what the desktop user may do in NetworkManager, this program may do.
//
// up() and down() block (the card thread); the link's end without down() comes from NetworkManager's signals
// on this object's thread.
class NetworkManagerLink : public QObject
{
    Q_OBJECT
public:
    explicit NetworkManagerLink(QDBusConnection bus, QObject* parent = nullptr);

    // Subscribes to NetworkManager's signals; called once on this object's thread.
    void listen();

    // Makes (or updates) the profile's connection, activates it on the NetworkManager device of the modem at
    // `modemPath`, and waits until it is up or failed: a DevCommand result.
    int up(const QString& modemPath, const ConnectionProfile& profile);
    int down();
    bool isUp() const;
    // The network interface that carries the link ("ppp0", "wwan0"); empty while down.
    QString interfaceName() const;
    // Ends a wait in up() with DEV_ERR_CANCELLED.
    void abandon();

    // The profile as NetworkManager's settings of a "gsm" connection: a stable uuid per profile name, so each
    // dial updates the one connection the user sees in NetworkManager instead of adding another.
    static NmSettings settingsOf(const ConnectionProfile& profile);
    // The result of a failed activation from NetworkManager's reason (NMActiveConnectionStateReason).
    static int resultOfReason(uint reason);

signals:
    // The link went down without down(): the network dropped it, or someone ended it in NetworkManager.
    void dropped();

private slots:
    void onActiveStateChanged(const QDBusMessage& message);
    void onManagerPropertiesChanged(const QDBusMessage& message);

private:
    QString modemDevice(const QString& modemPath, int* result) const;
    QString connectionFor(const NmSettings& settings, int* result) const;
    uint activeState(const QString& active, bool* exists) const;
    void settle(uint state, uint reason);

    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QString m_active; // the active connection's path while it stands or comes up
    QString m_interface;
    uint m_state = 0;  // NMActiveConnectionState of m_active
    uint m_reason = 0; // why it went down
    bool m_up = false;
    bool m_ending = false; // down() was asked: its end is no drop
    bool m_abandoned = false;
};
