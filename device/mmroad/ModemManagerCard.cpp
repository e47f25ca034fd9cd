/*
 * Implements the card interface over ModemManager's D-Bus API. Each operation looks up the first
 * managed modem (cached in m_modem), reads its properties or calls its methods with blocking
 * calls, and turns ModemManager's values and error names into the program's numbers through mmmap;
 * the data link goes through m_link. The handlers subscribed in listen() fill state shared under
 * m_mutex: queued message and report numbers, the last modem state, the last reported rssi and a
 * registration flag. arrivals() and state() drain and reset that state. A call that maps to "no
 * card", or the removal of the cached modem object, clears the cached path, so the next call looks
 * for the modem again.
 */
#include "ModemManagerCard.h"

#include "ApnDatabase.h"
#include "Log.h"
#include "MmMapping.h"
#include "devcommand.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <algorithm>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kRoot = QStringLiteral("/org/freedesktop/ModemManager1");
// An SMS object's path ends in its number; pathNumber turns such a path into the index the program
// uses, and smsPath builds the path back from it.
const QString kSmsPrefix = QStringLiteral("/org/freedesktop/ModemManager1/SMS/");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString k3gpp = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");
const QString kUssd = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd");
const QString kMessaging = QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");
const QString kSms = QStringLiteral("org.freedesktop.ModemManager1.Sms");
const QString kSim = QStringLiteral("org.freedesktop.ModemManager1.Sim");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// A quick question; sending a message, a USSD request and a scan wait for the network and get longer.
constexpr int CallMs = 25000;
// Timeouts in milliseconds: NetworkMs is used for sending, storing, registering, USSD and
// enabling, ScanMs for a network scan.
constexpr int NetworkMs = 90000;
constexpr int ScanMs = 180000;

// Structures, maps and arrays in a reply may still be marshalled as QDBusArgument, while plain
// values arrive converted; qdbus_cast handles the first case, which needs the type registered as
// the constructor does.
template <typename T> T fromBus(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// The first modem ModemManager manages on `bus`, or nothing.
QString firstModem(const QDBusConnection& bus, int* result)
{
    // GetManagedObjects on the root lists every object with its interfaces; the first path in the
    // map's key order that carries the Modem interface is taken.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, CallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *result = reply.type() == QDBusMessage::ErrorMessage ? mmmap::resultOf(reply.errorName()) : DEV_ERR_NO_CARD;
        // Every failure except a timeout becomes "no card", so a slow ModemManager can still be
        // told apart from a missing one.
        if (*result != DEV_ERR_TIMEOUT)
            *result = DEV_ERR_NO_CARD;
        return {};
    }
    const ManagedObjects objects = fromBus<ManagedObjects>(reply.arguments().first());
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it)
        if (it.value().contains(kModem))
            return it.key().path();
    *result = DEV_ERR_NO_CARD;
    return {};
}

QString smsPath(int number)
{
    return kSmsPrefix + QString::number(number);
}

// The relative validity (TP-VP, 3GPP TS 23.040 9.2.3.12.1) in minutes, as ModemManager takes it.
uint validityMinutes(int vp)
{
    // Worked values: vp 143 gives 144*5 = 720 minutes (12 h); vp 167 gives 720 + 24*30 = 1440 (one
    // day); vp 168 gives 2 days = 2880; vp 196 gives 30 days; vp 197 gives 5 weeks = 50400; vp 255
    // gives 63 weeks.
    if (vp <= 143)
        return static_cast<uint>((vp + 1) * 5);
    if (vp <= 167)
        return static_cast<uint>(12 * 60 + (vp - 143) * 30);
    if (vp <= 196)
        return static_cast<uint>((vp - 166) * 24 * 60);
    return static_cast<uint>((vp - 192) * 7 * 24 * 60);
}

// SignalQuality ((ub): a percentage and whether it is recent) as +CSQ's rssi. ModemManager says 0 with no
// signal and while it has not measured; either way +CSQ's "unknown".
int rssiOf(const QVariant& signalQuality)
{
    const QDBusArgument quality = signalQuality.value<QDBusArgument>();
    uint percent = 0;
    bool recent = false;
    quality.beginStructure();
    quality >> percent >> recent;
    quality.endStructure();
    // Example: 50 percent gives (50*31 + 50) / 100 = 16, while 0 gives 99.
    return percent == 0 ? 99 : mmmap::rssiFromPercent(percent);
}

// The status report an SMS object holds: its own (a status-report object) or the one ModemManager gave a
// message it sent.
CardStatusReport reportOf(const QVariantMap& sms)
{
    CardStatusReport r;
    r.reference = static_cast<int>(sms.value(QStringLiteral("MessageReference")).toUInt());
    // DeliveryState of 0x100 or more gives status -1, which callers take as no report yet.
    r.status = mmmap::reportStatus(sms.value(QStringLiteral("DeliveryState")).toUInt());
    r.time = mmmap::cardTime(sms.value(QStringLiteral("DischargeTimestamp")).toString());
    return r;
}

} // namespace

ModemManagerCard::ModemManagerCard(QDBusConnection bus, QObject* parent)
    : Card(parent), m_bus(std::move(bus)), m_link(m_bus)
{
    // The registrations let CardStorage and UssdAnswer travel in queued signals, and let fromBus
    // demarshal the maps and lists read below.
    qRegisterMetaType<CardStorage>();
    qRegisterMetaType<UssdAnswer>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    qDBusRegisterMetaType<QMap<uint, uint>>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    // A parentless card made on another thread moves to the application thread, so the D-Bus slots
    // and the queued lambdas run there; a card with a parent stays where its parent is.
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    // The link follows to the card's thread, and its drop is announced as this card's linkDown.
    m_link.moveToThread(thread());
    connect(&m_link, &NetworkManagerLink::dropped, this, &Card::linkDown);
}

ModemManagerCard::~ModemManagerCard() = default;

void ModemManagerCard::listen()
{
    // An empty path matches every object of the service, so property changes of modems, SIMs and
    // SMS objects, and Messaging.Added from any modem, all reach the handlers; object additions
    // and removals come from the root only.
    m_bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QDBusMessage)));
    m_bus.connect(kService, QString(), kMessaging, QStringLiteral("Added"), this, SLOT(onMessageAdded(QDBusMessage)));
    m_bus.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                  SLOT(onObjectsChanged(QDBusMessage)));
    m_bus.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(onObjectsChanged(QDBusMessage)));
    m_link.listen();
}

bool ModemManagerCard::managesModem(const QDBusConnection& bus)
{
    // The registration check comes first so no call is sent to a service that is absent;
    // firstModem's result code is not needed here.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return false;
    int result = DEV_OK;
    return !firstModem(bus, &result).isEmpty();
}

// ---- D-Bus plumbing ----

QString ModemManagerCard::modem(int* result)
{
    {
        // The lookup runs outside the lock so m_mutex is never held across a blocking bus call; a
        // failed lookup stores an empty path, and the next call asks again.
        const QMutexLocker lock(&m_mutex);
        if (!m_modem.isEmpty())
            return m_modem;
    }
    if (!m_bus.isConnected()) {
        *result = DEV_ERR_NO_CARD;
        return {};
    }
    const QString found = firstModem(m_bus, result);
    const QMutexLocker lock(&m_mutex);
    m_modem = found;
    return found;
}

QString ModemManagerCard::simPath(int* result)
{
    const CardReply<QVariantMap> props = modemProperties(kModem);
    if (!props.ok()) {
        *result = props.result;
        return {};
    }
    const QString sim = props.value.value(QStringLiteral("Sim")).value<QDBusObjectPath>().path();
    // "/" is D-Bus's empty object path, which is how ModemManager reports that there is no SIM.
    if (sim.isEmpty() || sim == QLatin1String("/")) {
        *result = DEV_CME_SIM_NOT_INSERTED;
        return {};
    }
    return sim;
}

int ModemManagerCard::call(const QString& path, const QString& iface, const QString& method, const QVariantList& args,
                           QVariantList* out, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, iface, method);
    message.setArguments(args);
    // A negative timeout means the default CallMs.
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, timeoutMs < 0 ? CallMs : timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const int result =
            reply.type() == QDBusMessage::ErrorMessage ? mmmap::resultOf(reply.errorName()) : DEV_ERR_NO_CARD;
        // The log names the interface's last part and the method, for example "Messaging.List".
        writeLog(LogLevel::Debug,
                 QStringLiteral("ModemManager: %1.%2 failed: %3 %4")
                     .arg(iface.section(QLatin1Char('.'), -1), method, reply.errorName(), reply.errorMessage()));
        // DEV_ERR_NO_CARD comes from ServiceUnknown, UnknownObject, Disconnected or NoServer
        // errors, or from a reply that is neither an answer nor an error.
        if (result == DEV_ERR_NO_CARD)
            release(); // the modem went away: the next call looks for it anew
        return result;
    }
    if (out)
        *out = reply.arguments();
    return DEV_OK;
}

int ModemManagerCard::properties(const QString& path, const QString& iface, QVariantMap* out)
{
    QVariantList reply;
    // GetAll returns one a{sv}; a missing argument converts to an empty map.
    if (const int rc = call(path, kProperties, QStringLiteral("GetAll"), {iface}, &reply))
        return rc;
    *out = fromBus<QVariantMap>(reply.value(0));
    return DEV_OK;
}

CardReply<QVariantMap> ModemManagerCard::modemProperties(const QString& iface)
{
    CardReply<QVariantMap> reply;
    // When no modem is found, reply.result keeps the code modem() set and value stays empty.
    const QString path = modem(&reply.result);
    if (!path.isEmpty())
        reply.result = properties(path, iface, &reply.value);
    return reply;
}

// ---- Messages ----

bool ModemManagerCard::readMessage(const QVariantMap& sms, int number, CardMessage* message) const
{
    // Order matters: sent-only messages are dropped first, then messageState filters out reports
    // and messages still arriving or sending.
    CardMessageState state{};
    // A sent message ModemManager keeps in its list only (storage unknown) is not on the card.
    if (sms.value(QStringLiteral("PduType")).toUInt() == mmmap::PduSubmit &&
        sms.value(QStringLiteral("Storage")).toUInt() == 0)
        return false;
    if (!mmmap::messageState(sms.value(QStringLiteral("PduType")).toUInt(), sms.value(QStringLiteral("State")).toUInt(),
                             &state))
        return false;
    message->storage = mmmap::storage(sms.value(QStringLiteral("Storage")).toUInt());
    message->indexes = {number};
    message->state = state;
    message->number = sms.value(QStringLiteral("Number")).toString();
    message->text = sms.value(QStringLiteral("Text")).toString();
    message->time = mmmap::cardTime(sms.value(QStringLiteral("Timestamp")).toString());
    return true;
}

CardReply<QList<CardMessage>> ModemManagerCard::messages()
{
    CardReply<QList<CardMessage>> reply;
    const QString path = modem(&reply.result);
    QVariantList listed;
    // The assignment inside the condition stores List's result; any nonzero code returns with no
    // messages.
    if (path.isEmpty() || (reply.result = call(path, kMessaging, QStringLiteral("List"), {}, &listed)))
        return reply;
    // The messages' properties are asked for a window at a time: the answers come back in one round trip, and
    // the bus's limit on the calls a client may have waiting (128 on a system bus) is never reached.
    const QList<QDBusObjectPath> paths = fromBus<QList<QDBusObjectPath>>(listed.value(0));
    // Example: 70 messages are read in three rounds of 32, 32 and 6 calls, each round sent in full
    // before any answer is awaited.
    constexpr qsizetype Window = 32;
    for (qsizetype first = 0; first < paths.size(); first += Window) {
        const qsizetype end = std::min(paths.size(), first + Window);
        QList<QDBusPendingCall> pending;
        pending.reserve(end - first);
        for (qsizetype i = first; i < end; ++i) {
            QDBusMessage get =
                QDBusMessage::createMethodCall(kService, paths[i].path(), kProperties, QStringLiteral("GetAll"));
            get.setArguments({kSms});
            pending.append(m_bus.asyncCall(get, CallMs));
        }
        for (qsizetype i = first; i < end; ++i) {
            QDBusPendingCall& call = pending[i - first];
            call.waitForFinished();
            const QDBusMessage answer = call.reply();
            // An object that fails to answer is skipped rather than failing the whole list.
            if (answer.type() != QDBusMessage::ReplyMessage)
                continue; // deleted meanwhile
            CardMessage m;
            if (readMessage(fromBus<QVariantMap>(answer.arguments().value(0)), mmmap::pathNumber(paths[i].path()), &m))
                reply.value.append(m);
        }
    }
    // Sorted by index() so the list comes out in one order whatever order ModemManager listed the
    // paths in.
    std::sort(reply.value.begin(), reply.value.end(),
              [](const CardMessage& a, const CardMessage& b) { return a.index() < b.index(); });
    return reply;
}

CardReply<CardArrivals> ModemManagerCard::arrivals()
{
    CardReply<CardArrivals> reply;
    QList<int> arrived;
    QList<int> reports;
    {
        // Both queues are emptied in one locked step; numbers queued while this call reads
        // properties wait for the next call.
        const QMutexLocker lock(&m_mutex);
        arrived.swap(m_arrived);
        reports.swap(m_reports);
    }
    QList<int> later; // still arriving: announced again when complete
    for (const int n : std::as_const(arrived)) {
        QVariantMap sms;
        // A number whose object can no longer be read is dropped from the queue.
        if (properties(smsPath(n), kSms, &sms) != DEV_OK)
            continue;
        const uint type = sms.value(QStringLiteral("PduType")).toUInt();
        if (type == mmmap::PduStatusReport) {
            // A report ModemManager could not match to a message it sent: read, then taken off the card.
            reply.value.reports.append(reportOf(sms));
            deleteSms(smsPath(n));
            continue;
        }
        CardMessage m;
        // A message still being received, such as a long one with parts missing, goes back to the
        // queue; other objects that are not messages are dropped.
        if (readMessage(sms, n, &m))
            reply.value.messages.append(m);
        else if (sms.value(QStringLiteral("State")).toUInt() == mmmap::SmsReceiving)
            later.append(n);
    }
    for (const int n : std::as_const(reports)) {
        QVariantMap sms;
        if (properties(smsPath(n), kSms, &sms) != DEV_OK)
            continue;
        const CardStatusReport r = reportOf(sms);
        if (r.status < 0)
            continue;
        reply.value.reports.append(r);
        // The sent message stayed for its report alone; a final one ends its stay (still trying: it waits on).
        if ((r.status < 32 || r.status >= 64) && sms.value(QStringLiteral("Storage")).toUInt() == 0)
            deleteSms(smsPath(n));
    }
    if (!later.isEmpty()) {
        const QMutexLocker lock(&m_mutex);
        // Re-queued numbers are announced again by onPropertiesChanged when their State turns to
        // received.
        m_arrived.append(later);
    }
    reply.result = DEV_OK;
    return reply;
}

int ModemManagerCard::deleteMessage(const CardMessage& message)
{
    int result = DEV_OK;
    const QString path = modem(&result);
    if (path.isEmpty())
        return result;
    // A message may span several indexes, one per part; deleting stops at the first failure, and
    // parts deleted before it stay deleted.
    for (const int n : message.indexes)
        if (const int rc = deleteSms(smsPath(n)))
            return rc;
    return DEV_OK;
}

// Takes an SMS object out of ModemManager's list, and off the card where it is stored.
int ModemManagerCard::deleteSms(const QString& sms)
{
    int result = DEV_OK;
    // Deletion is asked of the modem's Messaging interface, with the SMS object's path as its
    // argument.
    const QString path = modem(&result);
    return path.isEmpty()
               ? result
               : call(path, kMessaging, QStringLiteral("Delete"), {QVariant::fromValue(QDBusObjectPath(sms))});
}

int ModemManagerCard::storeMessage(const CardMessage& message)
{
    // ModemManager makes only messages to send: a received one, or one marked sent, cannot be put back.
    if (message.state != CardMessageState::Unsent)
        return DEV_ERR_NOT_ON_MODEMMANAGER;
    int result = DEV_OK;
    const QString path = modem(&result);
    if (path.isEmpty())
        return result;
    QVariantList created;
    // Only number and text go into the new object; state, time and indexes of the given message
    // are not passed.
    const QVariantMap props{{QStringLiteral("number"), message.number}, {QStringLiteral("text"), message.text}};
    if (const int rc = call(path, kMessaging, QStringLiteral("Create"), {props}, &created))
        return rc;
    const QString sms = created.value(0).value<QDBusObjectPath>().path();
    // 1 is SM, the SIM; any other storage becomes 2, the phone.
    const uint storage = message.storage == CardStorage::Sim ? 1U : 2U;
    const int rc = call(sms, kSms, QStringLiteral("Store"), {storage}, nullptr, NetworkMs);
    if (rc)
        deleteSms(sms);
    return rc;
}

CardReply<QList<int>> ModemManagerCard::send(const QList<OutgoingMessage>& messages)
{
    CardReply<QList<int>> reply;
    const QString path = modem(&reply.result);
    if (path.isEmpty())
        return reply;
    bool reports = false;
    int validity = -1;
    QString centre;
    {
        const QMutexLocker lock(&m_mutex);
        reports = m_deliveryReports;
        validity = m_validity;
        centre = m_serviceCentre;
    }
    for (const OutgoingMessage& m : messages) {
        QVariantMap props{{QStringLiteral("number"), m.number},
                          {QStringLiteral("text"), m.text},
                          {QStringLiteral("delivery-report-request"), reports}};
        // -1 means no validity was set, and the message carries none.
        if (validity >= 0)
            props[QStringLiteral("validity")] = validityMinutes(validity);
        if (!centre.isEmpty())
            props[QStringLiteral("smsc")] = centre;
        QVariantList created;
        int rc = call(path, kMessaging, QStringLiteral("Create"), {props}, &created);
        QString sms;
        if (rc == DEV_OK) {
            sms = created.value(0).value<QDBusObjectPath>().path();
            rc = call(sms, kSms, QStringLiteral("Send"), {}, nullptr, NetworkMs);
        }
        int reference = -1;
        QVariantMap sent;
        // The reference is read only after a successful Send; a failed message reports -1 in its
        // slot.
        if (rc == DEV_OK && properties(sms, kSms, &sent) == DEV_OK)
            reference = static_cast<int>(sent.value(QStringLiteral("MessageReference")).toUInt());
        // ModemManager keeps a sent message in its list, though the card stores none; it is taken off at once
        // (as one that could not go), unless a report is awaited: ModemManager gives the report to that object.
        // A message left there would also catch the parts of a long message that comes with its reference.
        if (!sms.isEmpty() && (rc != DEV_OK || !reports))
            deleteSms(sms);
        // reply.result keeps the first failure while later messages are still tried; reply.value
        // has one entry per message.
        if (rc != DEV_OK && reply.result == DEV_OK)
            reply.result = rc;
        reply.value.append(rc == DEV_OK ? reference : -1);
    }
    return reply;
}

CardReply<bool> ModemManagerCard::readyToSend()
{
    CardReply<bool> reply;
    const CardReply<QVariantMap> props = modemProperties(kModem);
    reply.result = props.result;
    // Registered or above (8 and up, which includes connected 11) with no unlock pending;
    // otherwise false.
    if (props.ok())
        reply.value = props.value.value(QStringLiteral("State")).toInt() >= mmmap::StateRegistered &&
                      props.value.value(QStringLiteral("UnlockRequired")).toUInt() == mmmap::LockNone;
    return reply;
}

// The settings of later messages: ModemManager takes them with each message it makes, so they are kept here.
int ModemManagerCard::setDeliveryReports(bool on)
{
    const QMutexLocker lock(&m_mutex);
    m_deliveryReports = on;
    return DEV_OK;
}

CardReply<int> ModemManagerCard::validity()
{
    const QMutexLocker lock(&m_mutex);
    return {DEV_OK, m_validity};
}

int ModemManagerCard::setValidity(int validity)
{
    // -1 clears the validity; 0..255 are TP-VP values, converted by validityMinutes when a message
    // is made.
    if (validity < -1 || validity > 255)
        return DEV_ERR_BAD_ARGUMENT;
    const QMutexLocker lock(&m_mutex);
    m_validity = validity;
    return DEV_OK;
}

// ModemManager does not show the centre the SIM holds; one the user sets goes with every message sent.
CardReply<QString> ModemManagerCard::serviceCentre()
{
    const QMutexLocker lock(&m_mutex);
    // Until the user sets a centre there is nothing to show, and the call reports
    // DEV_ERR_NOT_ON_MODEMMANAGER.
    if (m_serviceCentre.isEmpty())
        return {DEV_ERR_NOT_ON_MODEMMANAGER, {}};
    return {DEV_OK, m_serviceCentre};
}

int ModemManagerCard::setServiceCentre(const QString& number)
{
    const QMutexLocker lock(&m_mutex);
    m_serviceCentre = number;
    return DEV_OK;
}

// ---- SIM ----

// ModemManager leaves a modem switched off until a client switches it on (NetworkManager does so on a desktop
// with mobile broadband enabled); this program uses the card, so it switches it on, once per modem found. The
// answer is not waited for: ModemManager announces the states the modem goes through.
void ModemManagerCard::enable(const QString& path)
{
    {
        const QMutexLocker lock(&m_mutex);
        // The flag is cleared by release(), so a modem found again is switched on again; an empty
        // path is ignored and leaves the flag unset.
        if (m_enableAsked || path.isEmpty())
            return;
        m_enableAsked = true;
    }
    writeLog(QStringLiteral("ModemManager: switching the modem on"));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kModem, QStringLiteral("Enable"));
    message.setArguments({true});
    // The reply is not read; the state changes reach onPropertiesChanged.
    m_bus.asyncCall(message, NetworkMs);
}

CardReply<CardState> ModemManagerCard::state()
{
    CardReply<CardState> reply;
    const CardReply<QVariantMap> props = modemProperties(kModem);
    reply.result = props.result;
    if (!props.ok())
        return reply;
    const QString sim = props.value.value(QStringLiteral("Sim")).value<QDBusObjectPath>().path();
    const uint unlock = props.value.value(QStringLiteral("UnlockRequired")).toUInt();
    // Only a disabled modem with no unlock pending is switched on; a locked one waits for its PIN.
    if (props.value.value(QStringLiteral("State")).toInt() == mmmap::StateDisabled && unlock == mmmap::LockNone) {
        int found = DEV_OK;
        enable(modem(&found));
    }
    reply.value.sim = mmmap::simState(unlock, props.value.value(QStringLiteral("State")).toInt(),
                                      props.value.value(QStringLiteral("StateFailedReason")).toUInt(),
                                      !sim.isEmpty() && sim != QLatin1String("/"));
    const QMutexLocker lock(&m_mutex);
    // The state kept here is what onMessageAdded uses to tell new messages from ones read out at
    // start-up.
    m_modemState = props.value.value(QStringLiteral("State")).toInt();
    // Each signal change and registration change is handed to one state() caller and then reset to
    // 99 and false.
    reply.value.reportedRssi = std::exchange(m_reportedRssi, 99);
    reply.value.registrationReported = std::exchange(m_registrationReported, false);
    return reply;
}

CardReply<PinRequest> ModemManagerCard::pinRequest()
{
    CardReply<PinRequest> reply;
    const CardReply<QVariantMap> modemProps = modemProperties(kModem);
    reply.result = modemProps.result;
    if (!modemProps.ok())
        return reply;
    const uint lock = modemProps.value.value(QStringLiteral("UnlockRequired")).toUInt();
    uint facilities = 0;
    // Facilities are read only when no unlock is pending; with a PIN or PUK lock, mmmap decides
    // from the lock alone.
    if (lock == mmmap::LockNone) {
        const CardReply<QVariantMap> gpp = modemProperties(k3gpp);
        if (!gpp.ok())
            return {gpp.result, {}};
        facilities = gpp.value.value(QStringLiteral("EnabledFacilityLocks")).toUInt();
    }
    reply.value = mmmap::pinRequest(lock, facilities);
    return reply;
}

CardReply<PinAttempts> ModemManagerCard::pinAttempts()
{
    CardReply<PinAttempts> reply;
    const CardReply<QVariantMap> props = modemProperties(kModem);
    reply.result = props.result;
    if (props.ok())
        reply.value = mmmap::pinAttempts(fromBus<QMap<uint, uint>>(props.value.value(QStringLiteral("UnlockRetries"))));
    return reply;
}

int ModemManagerCard::enterPin(const QString& pin)
{
    int result = DEV_OK;
    const QString sim = simPath(&result);
    // Without a SIM object each PIN call returns simPath's code, such as DEV_CME_SIM_NOT_INSERTED,
    // without calling the bus.
    return sim.isEmpty() ? result : call(sim, kSim, QStringLiteral("SendPin"), {pin});
}

int ModemManagerCard::changePin(const QString& oldPin, const QString& newPin)
{
    int result = DEV_OK;
    const QString sim = simPath(&result);
    return sim.isEmpty() ? result : call(sim, kSim, QStringLiteral("ChangePin"), {oldPin, newPin});
}

int ModemManagerCard::unblockPin(const QString& puk, const QString& newPin)
{
    int result = DEV_OK;
    const QString sim = simPath(&result);
    return sim.isEmpty() ? result : call(sim, kSim, QStringLiteral("SendPuk"), {puk, newPin});
}

int ModemManagerCard::setPinRequest(bool on, const QString& pin)
{
    int result = DEV_OK;
    const QString sim = simPath(&result);
    // EnablePin takes the PIN first and then whether the request is turned on or off.
    return sim.isEmpty() ? result : call(sim, kSim, QStringLiteral("EnablePin"), {pin, on});
}

// ModemManager keeps no SIM phone book; reading it over AT past ModemManager would garble its own commands.
CardReply<QList<SimContact>> ModemManagerCard::simContacts()
{
    return {DEV_ERR_NOT_ON_MODEMMANAGER, {}};
}

CardReply<SimContactLimits> ModemManagerCard::simContactLimits()
{
    return {DEV_ERR_NOT_ON_MODEMMANAGER, {}};
}

int ModemManagerCard::writeSimContact(const SimContact&)
{
    return DEV_ERR_NOT_ON_MODEMMANAGER;
}

int ModemManagerCard::deleteSimContact(int)
{
    return DEV_ERR_NOT_ON_MODEMMANAGER;
}

// ---- Network ----

CardReply<CardIdentity> ModemManagerCard::identity()
{
    CardReply<CardIdentity> reply;
    const CardReply<QVariantMap> props = modemProperties(kModem);
    reply.result = props.result;
    if (!props.ok())
        return reply;
    reply.value.manufacturer = props.value.value(QStringLiteral("Manufacturer")).toString();
    reply.value.model = props.value.value(QStringLiteral("Model")).toString();
    reply.value.revision = props.value.value(QStringLiteral("Revision")).toString();
    reply.value.imei = props.value.value(QStringLiteral("EquipmentIdentifier")).toString();
    // The first of OwnNumbers, or empty when there is none.
    reply.value.ownNumber = props.value.value(QStringLiteral("OwnNumbers")).toStringList().value(0);
    const QString sim = props.value.value(QStringLiteral("Sim")).value<QDBusObjectPath>().path();
    QVariantMap simProps;
    // A failed SIM read leaves the IMSI empty without failing the identity.
    if (!sim.isEmpty() && sim != QLatin1String("/") && properties(sim, kSim, &simProps) == DEV_OK)
        reply.value.imsi = simProps.value(QStringLiteral("Imsi")).toString();
    return reply;
}

CardReply<CardSignal> ModemManagerCard::signalQuality()
{
    CardReply<CardSignal> reply;
    const CardReply<QVariantMap> props = modemProperties(kModem);
    reply.result = props.result;
    if (!props.ok())
        return reply;
    reply.value.rssi = rssiOf(props.value.value(QStringLiteral("SignalQuality")));
    return reply;
}

CardReply<CardRegistration> ModemManagerCard::registration()
{
    CardReply<CardRegistration> reply;
    const CardReply<QVariantMap> gpp = modemProperties(k3gpp);
    reply.result = gpp.result;
    if (!gpp.ok())
        return reply;
    // If the modem's properties fail, registration still succeeds and the access technology keeps
    // its default.
    const CardReply<QVariantMap> modemProps = modemProperties(kModem);
    // ModemManager gives one registration for both domains.
    const int state = mmmap::registrationState(gpp.value.value(QStringLiteral("RegistrationState")).toUInt());
    reply.value.circuitState = state;
    reply.value.packetState = state;
    reply.value.operatorName = gpp.value.value(QStringLiteral("OperatorName")).toString();
    if (modemProps.ok())
        reply.value.accessTechnology =
            mmmap::accessTechnology(modemProps.value.value(QStringLiteral("AccessTechnologies")).toUInt());
    return reply;
}

CardReply<QString> ModemManagerCard::networkNumeric()
{
    const CardReply<QVariantMap> gpp = modemProperties(k3gpp);
    if (!gpp.ok())
        return {gpp.result, {}};
    const QString code = gpp.value.value(QStringLiteral("OperatorCode")).toString();
    // An empty operator code means no network is registered.
    if (code.isEmpty())
        return {DEV_CME_NO_NETWORK, {}};
    return {DEV_OK, code};
}

CardReply<QList<CardOperator>> ModemManagerCard::scanNetworks()
{
    CardReply<QList<CardOperator>> reply;
    const QString path = modem(&reply.result);
    QVariantList found;
    if (path.isEmpty() || (reply.result = call(path, k3gpp, QStringLiteral("Scan"), {}, &found, ScanMs)))
        return reply;
    for (const QVariantMap& network : fromBus<QList<QVariantMap>>(found.value(0)))
        reply.value.append(mmmap::scannedOperator(network));
    return reply;
}

int ModemManagerCard::selectNetwork(int id)
{
    int result = DEV_OK;
    const QString path = modem(&result);
    return path.isEmpty() ? result
                          : call(path, k3gpp, QStringLiteral("Register"), {QString::number(id)}, nullptr, NetworkMs);
}

int ModemManagerCard::selectFrequency(int)
{
    return DEV_ERR_NOT_ON_MODEMMANAGER;
}

int ModemManagerCard::selectNetworkAutomatically()
{
    int result = DEV_OK;
    const QString path = modem(&result);
    // An empty network asks ModemManager for the automatic choice.
    return path.isEmpty() ? result : call(path, k3gpp, QStringLiteral("Register"), {QString()}, nullptr, NetworkMs);
}

CardReply<UssdAnswer> ModemManagerCard::ussd(const QString& request)
{
    CardReply<UssdAnswer> reply;
    const CardReply<QVariantMap> before = modemProperties(kUssd);
    if (!before.ok())
        return {before.result, {}};
    const QString path = modem(&reply.result);
    // An answer to the network's question goes as a response; anything else starts a session.
    const bool answering = before.value.value(QStringLiteral("State")).toUInt() == mmmap::UssdUserResponse;
    // While set, onPropertiesChanged does not announce the USSD text this call returns itself.
    m_ussdBusy = true;
    QVariantList answer;
    reply.result = call(path, kUssd, answering ? QStringLiteral("Respond") : QStringLiteral("Initiate"), {request},
                        &answer, NetworkMs);
    if (reply.result == DEV_OK) {
        reply.value.text = answer.value(0).toString();
        const CardReply<QVariantMap> after = modemProperties(kUssd);
        // Status 1 when the network waits for another answer after this one, else 0; 0 also when
        // the state cannot be read.
        reply.value.status = after.ok() ? mmmap::ussdStatus(after.value.value(QStringLiteral("State")).toUInt()) : 0;
    }
    m_ussdBusy = false;
    return reply;
}

int ModemManagerCard::cancelUssd()
{
    int result = DEV_OK;
    const QString path = modem(&result);
    return path.isEmpty() ? result : call(path, kUssd, QStringLiteral("Cancel"), {});
}

// ---- Data link ----

int ModemManagerCard::dial(const ConnectionProfile& profile, const QString&)
{
    int result = DEV_OK;
    const QString path = modem(&result);
    if (path.isEmpty())
        return result;
    ConnectionProfile fixed = profile;
    // The number argument is not used; the link's settings come from the profile alone.
    if (profile.autoApn) {
        // The APN of the SIM's operator, looked up as the direct road does (the database's first, or the one
        // the user chose); the operator's own login goes with it. Unknown operator: the modem's default context.
        fixed.autoApn = false;
        fixed.apn = fixed.user = fixed.password = QString();
        const CardReply<CardIdentity> id = identity();
        QString network;
        const QList<ApnEntry> apns = ApnDatabase::lookupSim(
            id.value.imsi,
            [this] {
                const CardReply<QString> numeric = networkNumeric();
                return numeric.ok() ? numeric.value : QString();
            },
            &network);
        // The database entry whose APN equals the profile's is preferred; otherwise the first
        // entry; with no entries the APN and login stay empty.
        const auto chosen =
            std::find_if(apns.begin(), apns.end(), [&](const ApnEntry& e) { return e.apn == profile.apn; });
        if (!apns.isEmpty()) {
            const ApnEntry& e = chosen != apns.end() ? *chosen : apns.first();
            fixed.apn = e.apn;
            fixed.user = e.user;
            fixed.password = e.password;
        }
    }
    const int rc = m_link.up(path, fixed);
    if (rc == DEV_OK)
        QMetaObject::invokeMethod(
            this, [this] { emit linkUp(); }, Qt::QueuedConnection);
    return rc;
}

int ModemManagerCard::hangUp()
{
    return m_link.down();
}

bool ModemManagerCard::isLinkUp()
{
    return m_link.isUp();
}

QString ModemManagerCard::linkInterface()
{
    return m_link.interfaceName();
}

void ModemManagerCard::cancel(bool endLink)
{
    // Whatever the link is waiting on is abandoned first; the link is taken down only when asked.
    m_link.abandon();
    if (endLink)
        m_link.down();
}

void ModemManagerCard::release()
{
    // Only the cached modem and the enable request are forgotten; queued arrivals, settings and
    // the link stay.
    const QMutexLocker lock(&m_mutex);
    m_modem.clear();
    m_enableAsked = false;
}

// ---- What ModemManager announces ----

void ModemManagerCard::queueArrival(int number)
{
    {
        const QMutexLocker lock(&m_mutex);
        // A number already queued is not queued twice, but the signal goes out each time; storage
        // is Other because the number is ModemManager's, not a card slot.
        if (!m_arrived.contains(number))
            m_arrived.append(number);
    }
    emit messageArrived(CardStorage::Other, number);
}

void ModemManagerCard::onMessageAdded(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The last modem state seen by state() or a State change, which isArrival needs.
    int modemState = 0;
    {
        const QMutexLocker lock(&m_mutex);
        modemState = m_modemState;
    }
    // One this program made, or one read out of the card's storage as the modem was switched on.
    if (args.size() < 2 || !mmmap::isArrival(args.at(1).toBool(), modemState))
        return;
    // Added carries the SMS path and whether it was received.
    queueArrival(mmmap::pathNumber(args.at(0).value<QDBusObjectPath>().path()));
}

void ModemManagerCard::onPropertiesChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // PropertiesChanged carries the interface name, the changed properties and the invalidated
    // names; the object is the message's path.
    if (args.size() < 2)
        return;
    const QString iface = args.at(0).toString();
    const QVariantMap changed = fromBus<QVariantMap>(args.at(1));
    const auto has = [&changed](const char* name) { return changed.contains(QLatin1String(name)); };
    if (iface == kModem) {
        if (has("SignalQuality")) {
            const int rssi = rssiOf(changed.value(QStringLiteral("SignalQuality")));
            {
                const QMutexLocker lock(&m_mutex);
                m_reportedRssi = rssi;
            }
            emit signalChanged(rssi);
        }
        if (has("State")) {
            const QMutexLocker lock(&m_mutex);
            m_modemState = changed.value(QStringLiteral("State")).toInt();
        }
        // A disabled modem has its SIM unlocked (a locked one says so): it can be switched on.
        if (has("State") && changed.value(QStringLiteral("State")).toInt() == mmmap::StateDisabled)
            enable(message.path());
        if (has("UnlockRequired") || has("Sim") || has("State") || has("UnlockRetries"))
            emit simStateChanged();
        if (has("AccessTechnologies") || has("State")) {
            {
                const QMutexLocker lock(&m_mutex);
                m_registrationReported = true;
            }
            emit registrationChanged();
        }
    } else if (iface == k3gpp) {
        if (has("RegistrationState") || has("OperatorName") || has("OperatorCode")) {
            {
                const QMutexLocker lock(&m_mutex);
                m_registrationReported = true;
            }
            emit registrationChanged();
        }
    } else if (iface == kUssd && !m_ussdBusy) {
        // What the network sends on its own: a notice, or a question that waits for the user's answer.
        const QString notice = changed.value(QStringLiteral("NetworkNotification")).toString();
        const QString question = changed.value(QStringLiteral("NetworkRequest")).toString();
        if (!question.isEmpty())
            emit ussdArrived({question, 1});
        else if (!notice.isEmpty())
            emit ussdArrived({notice, 0});
    } else if (iface == kSms && message.path().startsWith(kSmsPrefix)) {
        const int number = mmmap::pathNumber(message.path());
        // A real report on an SMS object (DeliveryState below 0x100) queues its number for
        // arrivals().
        if (has("DeliveryState") && mmmap::reportStatus(changed.value(QStringLiteral("DeliveryState")).toUInt()) >= 0) {
            {
                const QMutexLocker lock(&m_mutex);
                if (!m_reports.contains(number))
                    m_reports.append(number);
            }
            emit statusReportArrived(CardStorage::Other, number);
        } else if (has("State") && changed.value(QStringLiteral("State")).toUInt() == mmmap::SmsReceived) {
            bool waited = false;
            {
                const QMutexLocker lock(&m_mutex);
                waited = m_arrived.contains(number);
            }
            // Only numbers that arrivals() put back as still arriving are announced again.
            if (waited)
                emit messageArrived(CardStorage::Other, number); // the last part of a long one came
        }
    }
}

void ModemManagerCard::onObjectsChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.isEmpty())
        return;
    const QString path = args.at(0).value<QDBusObjectPath>().path();
    // Only the removal of the cached modem counts as the card gone; removals of SMS or other
    // objects are ignored.
    if (message.member() == QLatin1String("InterfacesRemoved")) {
        bool ours = false;
        {
            const QMutexLocker lock(&m_mutex);
            ours = path == m_modem;
            if (ours)
                m_modem.clear();
        }
        if (ours)
            emit cardGone();
        return;
    }
    // A modem came (ModemManager found a card, or took it back): the program looks at it.
    emit simStateChanged();
}
