/*
 * Brings a mobile data link up and down through NetworkManager over D-Bus. up() first finds
 * NetworkManager's device for the modem. It then adds or updates a "gsm" connection built from the
 * profile, activates it, and blocks until the active connection reaches Activated or Deactivated,
 * the deadline passes, or abandon() is called. The link state is kept under m_mutex. The slots
 * subscribed by listen() feed it through settle() and wake m_changed, and up() also polls the
 * State property, so the wait still ends when signals are late. down() deactivates the connection
 * and sets m_ending; any other deactivation of a link that was up emits dropped().
 */
#include "NetworkManagerLink.h"

#include "Log.h"
#include "devcommand.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QUuid>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnection = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr uint DeviceTypeModem = 8;
// NMActiveConnectionState
constexpr uint Activating = 1;
constexpr uint Activated = 2;
constexpr uint Deactivated = 4;
// NetworkManager gives a modem a minute or more to register and connect; its own timeout ends a stuck one.
constexpr int ActivationMs = 120000;
constexpr int CallMs = 25000;
// While waiting, the state is read again this often in case its signal cannot reach this object's thread
// (that thread is the one waiting).
constexpr int RecheckMs = 500;

// The namespace of the connections' uuids: each profile name gives one uuid, on every machine.
const QUuid kNamespace = QUuid(QStringLiteral("{6c4b8e2a-53a1-4f6e-9c77-0d2f1b8e4a10}"));

// Blocks for up to CallMs. A failed call comes back as an error message rather than a reply, and
// callers pass it to resultOfError().
QDBusMessage callOn(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& method,
                    const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, iface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, CallMs);
}

// Returns an invalid QVariant on any error or empty reply. activeState() relies on this to tell
// that an active connection's object is gone.
QVariant propertyOf(const QDBusConnection& bus, const QString& path, const QString& iface, const QString& name)
{
    const QDBusMessage reply = callOn(bus, path, kProperties, QStringLiteral("Get"), {iface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// An array read through Properties.Get may arrive still marshalled as a QDBusArgument and must be
// demarshalled. Otherwise it converts directly. Both paths need the metatype registered in the
// constructor.
QList<QDBusObjectPath> pathsOf(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    return value.value<QList<QDBusObjectPath>>();
}

// Sorts a D-Bus error into a DevCommand result. A missing or disconnected bus service gives
// DEV_ERR_NETWORKMANAGER. Any interface's PermissionDenied counts, so
// "org.freedesktop.NetworkManager.Settings.PermissionDenied" gives DEV_ERR_PERMISSION. Any error
// not listed gives DEV_ERR_LINK_FAILED.
int resultOfError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return DEV_ERR_NETWORKMANAGER;
    if (name.endsWith(QLatin1String(".PermissionDenied")) ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return DEV_ERR_PERMISSION;
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return DEV_ERR_TIMEOUT;
    return DEV_ERR_LINK_FAILED;
}

} // namespace

NetworkManagerLink::NetworkManagerLink(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    // Without these registrations NmSettings could not be sent as a{sa{sv}}, and object-path lists
    // could not be cast.
    qDBusRegisterMetaType<NmSettings>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

void NetworkManagerLink::listen()
{
    // The empty path subscribes to StateChanged from every active connection;
    // onActiveStateChanged() keeps only m_active's.
    m_bus.connect(kService, QString(), kActive, QStringLiteral("StateChanged"), this,
                  SLOT(onActiveStateChanged(QDBusMessage)));
    m_bus.connect(kService, kManagerPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onManagerPropertiesChanged(QDBusMessage)));
}

// The uuid is a name-based (v5) uuid, so the same profile name always yields the same uuid, and
// connectionFor() finds the earlier connection by it. Empty APN, user or password keys are left
// out of "gsm".
NmSettings NetworkManagerLink::settingsOf(const ConnectionProfile& profile)
{
    NmSettings s;
    s[QStringLiteral("connection")] = {
        {QStringLiteral("id"), profile.name},
        {QStringLiteral("uuid"), QUuid::createUuidV5(kNamespace, profile.name).toString(QUuid::WithoutBraces)},
        {QStringLiteral("type"), QStringLiteral("gsm")},
        // Brought up when the user connects, not whenever NetworkManager sees the card.
        {QStringLiteral("autoconnect"), false},
    };
    QVariantMap gsm;
    if (!profile.apn.isEmpty())
        gsm[QStringLiteral("apn")] = profile.apn;
    if (!profile.user.isEmpty())
        gsm[QStringLiteral("username")] = profile.user;
    if (!profile.password.isEmpty()) {
        gsm[QStringLiteral("password")] = profile.password;
        gsm[QStringLiteral("password-flags")] = 0U; // kept by NetworkManager, asked of no agent
    }
    s[QStringLiteral("gsm")] = gsm;

    // The authentication the profile allows, as the protocols NetworkManager is told to refuse.
    QVariantMap ppp;
    const auto refuse = [&ppp](const char* key) { ppp[QLatin1String(key)] = true; };
    // None refuses every protocol. PAP and CHAP each refuse every protocol but their own, MS-CHAP
    // included for CHAP. Any other authType refuses only EAP.
    switch (profile.authType) {
    case DialAuthNone:
        for (const char* key : {"refuse-pap", "refuse-chap", "refuse-mschap", "refuse-mschapv2", "refuse-eap"})
            refuse(key);
        break;
    case DialAuthPap:
        for (const char* key : {"refuse-chap", "refuse-mschap", "refuse-mschapv2", "refuse-eap"})
            refuse(key);
        break;
    case DialAuthChap:
        for (const char* key : {"refuse-pap", "refuse-mschap", "refuse-mschapv2", "refuse-eap"})
            refuse(key);
        break;
    default:
        refuse("refuse-eap");
        break;
    }
    s[QStringLiteral("ppp")] = ppp;

    // IPv4 stays on unless the type is PdpIpv6, and IPv6 is on only for PdpIpv6 or PdpIpv4v6. So
    // PdpIpv4v6 enables both, and an unknown type gets IPv4 only.
    const bool v4 = profile.pdpType != QLatin1String(PdpIpv6);
    const bool v6 = profile.pdpType == QLatin1String(PdpIpv6) || profile.pdpType == QLatin1String(PdpIpv4v6);
    s[QStringLiteral("ipv4")] = {{QStringLiteral("method"), v4 ? QStringLiteral("auto") : QStringLiteral("disabled")}};
    s[QStringLiteral("ipv6")] = {{QStringLiteral("method"), v6 ? QStringLiteral("auto") : QStringLiteral("ignore")}};
    return s;
}

// A reason of 0, which up() keeps when the end was found by polling or by the manager's list
// rather than by StateChanged, falls to DEV_ERR_LINK_FAILED.
int NetworkManagerLink::resultOfReason(uint reason)
{
    switch (reason) {
    case 9:  // no secrets
    case 10: // login failed
        return DEV_ERR_AUTH_FAILED;
    case 6: // connect timeout
    case 7: // service start timeout
        return DEV_ERR_TIMEOUT;
    case 2: // user disconnected
        return DEV_ERR_CANCELLED;
    case 3:  // device disconnected
    case 14: // device removed
        return DEV_ERR_NO_CARRIER;
    default:
        return DEV_ERR_LINK_FAILED;
    }
}

// NetworkManager names a ModemManager modem's device by the modem's object path (its Udi).
QString NetworkManagerLink::modemDevice(const QString& modemPath, int* result) const
{
    const QDBusMessage reply = callOn(m_bus, kManagerPath, kManager, QStringLiteral("GetDevices"), {});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *result = resultOfError(reply);
        return {};
    }
    for (const QDBusObjectPath& device : pathsOf(reply.arguments().value(0))) {
        const QString path = device.path();
        // The type test comes first, so Udi is read only for modem devices; each device costs up
        // to two blocking calls.
        if (propertyOf(m_bus, path, kDevice, QStringLiteral("DeviceType")).toUInt() == DeviceTypeModem &&
            propertyOf(m_bus, path, kDevice, QStringLiteral("Udi")).toString() == modemPath)
            return path;
    }
    *result = DEV_ERR_NM_NO_DEVICE;
    return {};
}

// The connection of these settings: the one with their uuid, updated, else a new one.
QString NetworkManagerLink::connectionFor(const NmSettings& settings, int* result) const
{
    const QString uuid = settings.value(QStringLiteral("connection")).value(QStringLiteral("uuid")).toString();
    const QDBusMessage found = callOn(m_bus, kSettingsPath, kSettings, QStringLiteral("GetConnectionByUuid"), {uuid});
    const QVariant asArgument = QVariant::fromValue(settings);
    // A lookup that fails for any reason, an unknown uuid included, falls through to AddConnection
    // rather than returning an error.
    if (found.type() == QDBusMessage::ReplyMessage && !found.arguments().isEmpty()) {
        const QString path = found.arguments().first().value<QDBusObjectPath>().path();
        const QDBusMessage updated = callOn(m_bus, path, kConnection, QStringLiteral("Update"), {asArgument});
        if (updated.type() == QDBusMessage::ReplyMessage)
            return path;
        *result = resultOfError(updated);
        writeLog(QStringLiteral("NetworkManager: updating the connection failed: %1").arg(updated.errorMessage()));
        return {};
    }
    const QDBusMessage added = callOn(m_bus, kSettingsPath, kSettings, QStringLiteral("AddConnection"), {asArgument});
    if (added.type() != QDBusMessage::ReplyMessage || added.arguments().isEmpty()) {
        *result = resultOfError(added);
        writeLog(QStringLiteral("NetworkManager: adding the connection failed: %1").arg(added.errorMessage()));
        return {};
    }
    return added.arguments().first().value<QDBusObjectPath>().path();
}

uint NetworkManagerLink::activeState(const QString& active, bool* exists) const
{
    const QVariant state = propertyOf(m_bus, active, kActive, QStringLiteral("State"));
    *exists = state.isValid();
    return state.toUInt();
}

int NetworkManagerLink::up(const QString& modemPath, const ConnectionProfile& profile)
{
    int result = DEV_OK;
    const QString device = modemDevice(modemPath, &result);
    if (device.isEmpty())
        return result;
    const QString connection = connectionFor(settingsOf(profile), &result);
    if (connection.isEmpty())
        return result;
    {
        // Reset before activating, so that a Deactivated state, abandon flag or m_ending left by
        // an earlier run cannot end this wait at once or hide a later drop.
        const QMutexLocker lock(&m_mutex);
        m_abandoned = false;
        m_ending = false;
        m_up = false;
        m_state = Activating;
        m_reason = 0;
    }
    const QDBusMessage activated =
        callOn(m_bus, kManagerPath, kManager, QStringLiteral("ActivateConnection"),
               {QVariant::fromValue(QDBusObjectPath(connection)), QVariant::fromValue(QDBusObjectPath(device)),
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
    if (activated.type() != QDBusMessage::ReplyMessage || activated.arguments().isEmpty()) {
        writeLog(QStringLiteral("NetworkManager: activation refused: %1").arg(activated.errorMessage()));
        return resultOfError(activated);
    }
    const QString active = activated.arguments().first().value<QDBusObjectPath>().path();
    // From here the slots accept this connection's signals. Any that came earlier were dropped by
    // the path filter, and the first poll covers them.
    QMutexLocker lock(&m_mutex);
    m_active = active;
    const QDeadlineTimer deadline(ActivationMs);
    for (;;) {
        if (m_abandoned) {
            lock.unlock();
            down();
            return DEV_ERR_CANCELLED;
        }
        // The blocking property call runs without the lock, so the slots and abandon() can still
        // record changes meanwhile.
        lock.unlock();
        bool exists = false;
        const uint state = activeState(active, &exists);
        lock.relock();
        // A Deactivated set by settle() is never overwritten by a poll that may have read an older
        // state.
        if (exists && state != m_state && m_state != Deactivated)
            m_state = state;
        if (!exists && m_state != Activated)
            m_state = Deactivated; // NetworkManager dropped the attempt and its object with it
        if (m_state == Activated || m_state == Deactivated)
            break;
        if (deadline.hasExpired()) {
            lock.unlock();
            down();
            return DEV_ERR_TIMEOUT;
        }
        // Sleeps for at most RecheckMs or the time left; with 300 ms left it waits 300 ms.
        // settle() and abandon() end the sleep early through wakeAll().
        m_changed.wait(&m_mutex, QDeadlineTimer(qMin<qint64>(RecheckMs, deadline.remainingTime())));
    }
    if (m_state != Activated) {
        m_active.clear();
        // m_reason is whatever settle() stored; an end seen only by polling leaves it 0.
        const int failed = resultOfReason(m_reason);
        writeLog(QStringLiteral("NetworkManager: the connection did not come up (reason %1)").arg(m_reason));
        return failed;
    }
    // Set before the lock is released, so a deactivation during the interface reads counts as a
    // drop in settle().
    m_up = true;
    lock.unlock();
    // The IP interface is preferred when NetworkManager reports one; otherwise the device's own
    // interface name is used.
    const QString ip = propertyOf(m_bus, device, kDevice, QStringLiteral("IpInterface")).toString();
    const QString iface =
        ip.isEmpty() ? propertyOf(m_bus, device, kDevice, QStringLiteral("Interface")).toString() : ip;
    lock.relock();
    m_interface = iface;
    writeLog(QStringLiteral("NetworkManager: connected on %1").arg(iface));
    return DEV_OK;
}

int NetworkManagerLink::down()
{
    QString active;
    {
        const QMutexLocker lock(&m_mutex);
        active = m_active;
        // Marked before the call, so the deactivation this call causes is not reported as
        // dropped(). The flag stays set until the next up().
        m_ending = true;
    }
    if (active.isEmpty())
        return DEV_OK;
    const QDBusMessage reply = callOn(m_bus, kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
                                      {QVariant::fromValue(QDBusObjectPath(active))});
    const QMutexLocker lock(&m_mutex);
    // An active connection that is gone already is down all the same.
    const bool gone = reply.type() == QDBusMessage::ReplyMessage ||
                      reply.errorName().endsWith(QLatin1String(".ConnectionNotActive")) ||
                      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
    // Any other error leaves m_active and m_up as they were, so down() can be tried again.
    if (!gone)
        return resultOfError(reply);
    m_active.clear();
    m_interface.clear();
    m_up = false;
    return DEV_OK;
}

bool NetworkManagerLink::isUp() const
{
    const QMutexLocker lock(&m_mutex);
    return m_up;
}

QString NetworkManagerLink::interfaceName() const
{
    const QMutexLocker lock(&m_mutex);
    return m_up ? m_interface : QString();
}

void NetworkManagerLink::abandon()
{
    const QMutexLocker lock(&m_mutex);
    // Called from another thread while up() waits. The wake makes up() see the flag without
    // sleeping out its interval; up() then calls down() itself.
    m_abandoned = true;
    m_changed.wakeAll();
}

void NetworkManagerLink::onActiveStateChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // StateChanged carries the new state and the reason as its first two arguments.
    if (args.size() < 2)
        return;
    {
        const QMutexLocker lock(&m_mutex);
        // Signals from other connections, and all of them when nothing is active, are ignored.
        if (message.path() != m_active)
            return;
    }
    settle(args.at(0).toUInt(), args.at(1).toUInt());
}

// The manager's list of active connections: ours leaving it is the link's end.
void NetworkManagerLink::onManagerPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The arguments are the interface name, the changed properties and the invalidated names; only
    // the manager's ActiveConnections matters.
    if (args.size() < 2 || args.at(0).toString() != kManager)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    const auto it = changed.constFind(QStringLiteral("ActiveConnections"));
    if (it == changed.constEnd())
        return;
    QString active;
    {
        const QMutexLocker lock(&m_mutex);
        active = m_active;
    }
    if (active.isEmpty())
        return;
    for (const QDBusObjectPath& p : pathsOf(*it))
        if (p.path() == active)
            return;
    // Our connection left the list without a StateChanged we saw, so it is treated as Deactivated
    // with no reason.
    settle(Deactivated, 0);
}

void NetworkManagerLink::settle(uint state, uint reason)
{
    bool drop = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_state = state;
        if (state == Deactivated) {
            m_reason = reason;
            // A drop only when the link had come up and down() did not ask for its end.
            drop = m_up && !m_ending;
            m_up = false;
            m_active.clear();
            m_interface.clear();
        }
        m_changed.wakeAll();
    }
    // Emitted after the lock is released: a directly connected slot that calls isUp() or
    // interfaceName() would otherwise deadlock on the non-recursive mutex.
    if (drop) {
        writeLog(QStringLiteral("NetworkManager: the connection ended (reason %1)").arg(reason));
        emit dropped();
    }
}
