/*
 * Asks ModemManager over D-Bus to let go of the modem that owns a given port, and later hands it
 * back. inhibit() checks the bus and the service, then finds the modem's device by introspecting
 * the Modem node and matching each modem's Ports property. It then calls InhibitDevice with true
 * and remembers the device. release(), also run by the destructor, calls InhibitDevice with false
 * for that device and forgets it. Every call blocks, up to 5 s, or 10 s for inhibiting.
 */
#include "ModemManagerInhibitor.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QXmlStreamReader>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kModemsPath = QStringLiteral("/org/freedesktop/ModemManager1/Modem");
const QString kModemInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem");

// The object paths of the modems ModemManager holds, from the introspection of its Modem node.
QStringList modemPaths(const QDBusConnection& bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kModemsPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // <node> <node name="0"/> ... </node>: the nodes inside the outer one name the modems. Read with Qt Core's
    // stream reader: a document of Qt XML would have the card library load that module at every start.
    QXmlStreamReader xml(reply.arguments().first().toString());
    QStringList paths;
    // The first node element is the outer one, the Modem path itself; only named nodes after it
    // are modems, so <node name="0"/> becomes /org/freedesktop/ModemManager1/Modem/0.
    bool outerSeen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("node"))
            continue;
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        if (outerSeen && !name.isEmpty())
            paths.append(kModemsPath + QLatin1Char('/') + name);
        outerSeen = true;
    }
    // A reply that is not well-formed XML gives no paths at all rather than the ones read before
    // the error.
    return xml.hasError() ? QStringList() : paths;
}

QVariant property(const QDBusConnection& bus, const QString& path, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kModemInterface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get answers a variant wrapped in a QDBusVariant; on an error or time-out the
    // empty QVariant makes portNames() give an empty list and toString() an empty device.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Ports: a(su), the port names and their kinds.
QStringList portNames(const QVariant& ports)
{
    QStringList names;
    if (!ports.canConvert<QDBusArgument>())
        return names;
    const QDBusArgument arg = ports.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        uint kind = 0;
        arg.beginStructure();
        // The kind must be read to move past each structure, but only the names are kept.
        arg >> name >> kind;
        arg.endStructure();
        names.append(name);
    }
    arg.endArray();
    return names;
}

} // namespace

ModemManagerInhibitor::ModemManagerInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

ModemManagerInhibitor::~ModemManagerInhibitor()
{
    release();
}

QString ModemManagerInhibitor::modemDeviceOf(const QString& portName) const
{
    // Each modem costs up to two blocking calls; the first modem whose ports include portName
    // decides.
    for (const QString& path : modemPaths(m_bus)) {
        if (portNames(property(m_bus, path, QStringLiteral("Ports"))).contains(portName))
            return property(m_bus, path, QStringLiteral("Device")).toString();
    }
    return {};
}

ModemManagerInhibitor::Result ModemManagerInhibitor::inhibit(const QString& portName, QString* detail)
{
    if (!m_bus.isConnected())
        return Result::NoBus;
    // value() of the registration query is false when the query itself fails, so a silent bus
    // counts as not running.
    if (!m_bus.interface() || !m_bus.interface()->isServiceRegistered(kService).value())
        return Result::NotRunning;
    const QString device = modemDeviceOf(portName);
    if (device.isEmpty())
        return Result::NotManaged;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kService, QStringLiteral("InhibitDevice"));
    call << device << true;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (detail)
            *detail = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return Result::Refused;
    }
    // Kept only on success, so release() does nothing after a failed or refused inhibit.
    m_inhibited = device;
    return Result::Inhibited;
}

void ModemManagerInhibitor::release()
{
    if (m_inhibited.isEmpty() || !m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kService, QStringLiteral("InhibitDevice"));
    // The answer to the un-inhibit call is not checked: the device is forgotten whatever
    // ModemManager replies.
    call << m_inhibited << false;
    m_bus.call(call, QDBus::Block, 5000);
    m_inhibited.clear();
}
