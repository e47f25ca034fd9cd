#include "AtFields.h"
#include "CardSession.h"
#include "Log.h"
#include "SmsSubmit.h"

#include <QMap>

#include <algorithm>

namespace {

// One message of the storage: a single PDU, or the parts of a concatenated one.
struct StoredMessage {
    SmsPdu first;
    int stat = 0;
    QMap<int, QString> texts; // by sequence number
    QList<int> indexes;       // storage indexes of the parts
    int total = 1;
    bool complete() const { return texts.size() == total && texts.firstKey() == 1 && texts.lastKey() == total; }
};

// Record states: 1 read, 2 unread, 3 sent, 4 unsent, from the +CMGL <stat> of PDU mode.
int recordState(int stat)
{
    switch (stat) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 4;
    default:
        return 3;
    }
}

// Parts belong together when they have the same type, other party and concatenation reference and count;
// the service centre is not part of the key (parts may come through different centres).
QString concatKey(const SmsPdu& pdu)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(static_cast<int>(pdu.type))
        .arg(pdu.address.number)
        .arg(pdu.concat.reference)
        .arg(pdu.concat.total)
        .arg(pdu.concat.sixteenBit);
}

void addPart(QList<StoredMessage>& messages, QMap<QString, qsizetype>& byKey, const CmglEntry& entry, const SmsPdu& pdu)
{
    const bool concatenated = pdu.concat.present() && pdu.concat.total > 1;
    const QString key = concatKey(pdu);
    if (concatenated && byKey.contains(key)) {
        StoredMessage& m = messages[byKey.value(key)];
        m.texts.insert(pdu.concat.sequence, pdu.text);
        m.indexes.append(entry.index);
        if (entry.stat == 0)
            m.stat = 0; // one unread part makes the message unread
        if (pdu.concat.sequence == 1)
            m.first = pdu;
        return;
    }
    StoredMessage m{pdu,
                    entry.stat,
                    {{concatenated ? pdu.concat.sequence : 1, pdu.text}},
                    {entry.index},
                    concatenated ? pdu.concat.total : 1};
    if (concatenated)
        byKey.insert(key, messages.size());
    messages.append(m);
}

QList<StoredMessage> storedMessages(const CmglResult& list)
{
    QList<StoredMessage> messages;
    QMap<QString, qsizetype> byKey;
    for (const CmglEntry& entry : list.entries) {
        const SmsDecodeResult decoded = decodePduHex(entry.pdu);
        if (!decoded.ok()) {
            writeLog(QStringLiteral("card: message %1 unreadable: %2").arg(entry.index).arg(decoded.error));
            continue;
        }
        if (decoded.pdu.type != SmsType::StatusReport)
            addPart(messages, byKey, entry, decoded.pdu);
    }
    return messages;
}

CardMessageState messageState(int stat)
{
    return static_cast<CardMessageState>(recordState(stat));
}

// The complete messages; the missing parts of the others may still come, and they stay on the card meanwhile.
QList<CardMessage> cardMessages(const QList<StoredMessage>& messages)
{
    QList<CardMessage> out;
    for (const StoredMessage& m : messages) {
        if (!m.complete())
            continue;
        QString text;
        for (const QString& part : m.texts)
            text += part;
        out.append({CardStorage::Sim, m.indexes, messageState(m.stat), m.first.address.number, text,
                    smsTimeText(m.first.serviceCentreTime)});
    }
    return out;
}

// A refusal of the command's form, not of the card's state: a bare ERROR, or operation not allowed / not
// supported / invalid parameter (+CMS 302, 303, 304; +CME 3, 4, 50). "Invalid memory index" (+CMS 321) is
// an empty store and time-outs are faults of the card; neither is a refused mode.
bool refusesListMode(const AtReply& reply)
{
    if (reply.status == AtStatus::Error)
        return true;
    if (reply.status == AtStatus::CmsError)
        return reply.code == 302 || reply.code == 303 || reply.code == 304;
    if (reply.status == AtStatus::CmeError)
        return reply.code == 3 || reply.code == 4 || reply.code == 50;
    return false;
}

} // namespace

// PDU mode once per session: the port is this session's alone while it is open, so the mode stays.
int CardSession::usePduMode()
{
    if (m_pduMode)
        return DEV_OK;
    const AtReply mode = at("AT+CMGF=0");
    m_pduMode = mode.ok();
    return mode.result();
}

// +CMGL, +CMGR and +CMGD work on the card's preferred storage (+CPMS <mem1>), which the session leaves as the
// card has it, the SIM's: the messages read are the SIM's.
CardReply<QList<CardMessage>> CardSession::messages()
{
    if (const int rc = start())
        return {rc, {}};
    if (const int rc = usePduMode())
        return {rc, {}};
    // "+CMGL=<stat>,1" lists without marking unread messages read (mode 1 of many cards' +CMGL; the
    // 3GPP form takes <stat> alone): a message that could not be stored yet stays unread on the card.
    // A card that does not know the mode refuses it; it is asked the plain way from then on.
    AtReply list = at(m_listKeepsStatus ? "AT+CMGL=4,1" : "AT+CMGL=4", AtDeadline::List);
    if (m_listKeepsStatus && refusesListMode(list)) {
        m_listKeepsStatus = false;
        list = at("AT+CMGL=4", AtDeadline::List);
    }
    // Many cards answer the list of an empty store (also right after its last message was deleted) with
    // "invalid memory index" instead of a bare OK: no messages, not a failure.
    const bool emptyStore = list.status == AtStatus::CmsError && list.result() == DEV_CMS_INVALID_MEMORY_INDEX;
    if (!list.ok() && !emptyStore)
        return {list.result(), {}};
    const CmglResult parsed = parseCmgl(list.lines);
    for (const QString& error : parsed.errors)
        writeLog(QStringLiteral("card: ") + error);
    // The listing holds whatever was announced and every part held back: it is the card's whole truth.
    m_announcedMessages.clear();
    m_heldParts.clear();
    return {DEV_OK, cardMessages(storedMessages(parsed))};
}

CardReply<QList<CardMessage>> CardSession::announcedMessages()
{
    if (const int rc = start())
        return {rc, {}};
    return readAnnounced(false);
}

// What waits on the port is taken in first. The status reports announced with +CDSI are read by their
// index too; those delivered as +CDS were taken when they came.
CardReply<CardArrivals> CardSession::arrivals()
{
    if (const int rc = start())
        return {rc, {}};
    m_channel.waitUnsolicited([](const QByteArray&) { return false; }, 0);
    CardReply<QList<CardMessage>> read = readAnnounced(true);
    if (!read.ok())
        return {read.result, {}};
    readAnnouncedReports();
    return {DEV_OK, {read.value, std::exchange(m_reports, {})}};
}

// Each announced message is read by its index (+CMGR), never by listing the storage. A part of a long
// message is held until its other parts came; an index that no longer holds a message (a repeated
// announcement of one already taken away) is passed over. With `skipDelivered`, so is an index that still
// holds the very PDU handed out before (a card repeating its announcement of a message kept on the SIM).
CardReply<QList<CardMessage>> CardSession::readAnnounced(bool skipDelivered)
{
    if (const int rc = usePduMode())
        return {rc, {}};
    CmglResult read{m_heldParts, {}};
    m_heldParts.clear();
    while (!m_announcedMessages.isEmpty()) {
        const int index = m_announcedMessages.takeFirst();
        const AtReply reply = at("AT+CMGR=" + QByteArray::number(index));
        if (reply.status == AtStatus::Timeout || reply.status == AtStatus::Gone) {
            m_announcedMessages.prepend(index);
            m_heldParts = read.entries;
            return {reply.result(), {}};
        }
        const auto entry = reply.ok() ? parseCmgr(reply.lines, index) : std::nullopt;
        if (!entry) {
            writeLog(QStringLiteral("card: announced message %1 not read (%2)").arg(index).arg(reply.result()));
            continue;
        }
        if (skipDelivered && m_delivered.value(index) == entry->pdu)
            continue;
        const bool again = std::any_of(read.entries.cbegin(), read.entries.cend(),
                                       [&](const CmglEntry& e) { return e.index == index && e.pdu == entry->pdu; });
        if (!again)
            read.entries.append(*entry);
    }
    const QList<StoredMessage> messages = storedMessages(read);
    for (const StoredMessage& m : messages) {
        for (const CmglEntry& e : std::as_const(read.entries)) {
            if (!m.indexes.contains(e.index))
                continue;
            if (m.complete() && skipDelivered)
                m_delivered.insert(e.index, e.pdu);
            else if (!m.complete())
                m_heldParts.append(e);
        }
    }
    return {DEV_OK, cardMessages(messages)};
}

// Every message is encoded before the first is sent, so that a refused one never leaves the batch half
// sent. A fault of the card itself (time-out, gone) ends the batch; a message the network refuses does
// not keep the others back. The result is the first failure.
CardReply<QList<int>> CardSession::send(const QList<OutgoingMessage>& messages)
{
    CardReply<QList<int>> sent{DEV_OK, QList<int>(messages.size(), -1)};
    if ((sent.result = start()))
        return sent;
    QList<SubmitResult> batch;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        batch.append(
            encodeSubmitPdus({messages[i].number, messages[i].text, m_reportsOn, m_validity, m_nextReference, false}));
        if (!batch.last().ok()) {
            writeLog(QStringLiteral("card: message %1 not sent: %2").arg(i + 1).arg(batch.last().error));
            sent.result = batch.last().kind == SubmitError::TooManyParts ? DEV_ERR_TEXT_TOO_LONG : DEV_ERR_BAD_ARGUMENT;
            return sent;
        }
        if (batch.last().parts.size() > 1)
            m_nextReference = (m_nextReference + 1) % 256;
    }
    if (messages.isEmpty())
        return sent;
    if ((sent.result = usePduMode()))
        return sent;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const int rc = sendParts(batch.at(i).parts, &sent.value[i]);
        if (sent.result == DEV_OK)
            sent.result = rc;
        if (rc == DEV_ERR_TIMEOUT || rc == DEV_ERR_CARD_GONE)
            break;
    }
    return sent;
}

// The parts of one message; the rest of a message is not sent once a part was refused.
// `reference` receives the message reference of the last part (+CMGS: <mr>[,<ackpdu>]).
int CardSession::sendParts(const QList<SubmitPart>& parts, int* reference)
{
    for (const SubmitPart& part : parts) {
        const AtReply reply =
            m_channel.sendPdu("AT+CMGS=" + QByteArray::number(part.tpduLength), part.pdu.toHex().toUpper());
        if (!reply.ok())
            return reply.result();
        const QByteArray line = reply.line("+CMGS");
        const auto mr = atInt(line.mid(line.indexOf(':') + 1).split(',').value(0).trimmed());
        *reference = mr && *mr >= 0 && *mr <= 255 ? *mr : -1;
    }
    return DEV_OK;
}

// Every part by its own storage index: the message says where it lies, so nothing is read again to find it.
int CardSession::deleteMessage(const CardMessage& message)
{
    if (message.indexes.isEmpty() || message.index() < 0)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = start())
        return rc;
    for (const int index : message.indexes) {
        const AtReply reply = at("AT+CMGD=" + QByteArray::number(index));
        if (!reply.ok())
            return reply.result();
        m_delivered.remove(index);
    }
    return DEV_OK;
}

// +CMGW=<length>,<stat> (TS 27.005 3.5.3): <stat> 0 received unread, 1 received read, 2 stored unsent,
// 3 stored sent. The card answers +CMGW: <index>.
int CardSession::storeMessage(const CardMessage& message)
{
    static constexpr int StatOfState[] = {-1, 1, 0, 3, 2};
    if (const int rc = start())
        return rc;
    const int state = static_cast<int>(message.state);
    if (state < 1 || state > 4)
        return DEV_ERR_BAD_ARGUMENT;
    const int stat = StatOfState[state];
    SubmitResult encoded;
    if (stat <= 1) {
        const QDateTime time = QDateTime::fromString(message.time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        encoded = encodeDeliverPdus({message.number, message.text, time, m_nextReference});
    } else {
        encoded = encodeSubmitPdus({message.number, message.text, false, -1, m_nextReference, false});
    }
    if (!encoded.ok()) {
        writeLog(QStringLiteral("card: message not stored: %1").arg(encoded.error));
        return encoded.kind == SubmitError::TooManyParts ? DEV_ERR_TEXT_TOO_LONG : DEV_ERR_BAD_ARGUMENT;
    }
    if (encoded.parts.size() > 1)
        m_nextReference = (m_nextReference + 1) % 256;
    if (const int rc = usePduMode())
        return rc;
    return writeParts(encoded.parts, stat);
}

// A part the card does not take (its storage full) takes back the parts already written: the card never
// holds half a message.
int CardSession::writeParts(const QList<SubmitPart>& parts, int stat)
{
    QList<int> written;
    for (const SubmitPart& part : parts) {
        const AtReply reply =
            m_channel.sendPdu("AT+CMGW=" + QByteArray::number(part.tpduLength) + "," + QByteArray::number(stat),
                              part.pdu.toHex().toUpper());
        const QByteArray line = reply.line("+CMGW");
        const auto index = atInt(line.mid(line.indexOf(':') + 1).trimmed());
        if (!reply.ok() || !index) {
            for (const int placed : std::as_const(written))
                at("AT+CMGD=" + QByteArray::number(placed));
            return reply.ok() ? DEV_ERR_BAD_REPLY : reply.result();
        }
        written.append(*index);
    }
    return DEV_OK;
}

// Status reports are requested in every SUBMIT while they are on, and routed to us as +CDS.
int CardSession::setDeliveryReports(bool on)
{
    if (const int rc = start())
        return rc;
    m_reportsOn = on;
    return at(routingCommand(on)).result();
}

// PDU mode keeps no validity on the card: each SUBMIT carries its own, and this is the one the session puts in.
CardReply<int> CardSession::validity()
{
    if (const int rc = start())
        return {rc, -1};
    return {DEV_OK, m_validity};
}

int CardSession::setValidity(int validity)
{
    if (const int rc = start())
        return rc;
    if (validity < -1 || validity > 255)
        return DEV_ERR_BAD_ARGUMENT;
    m_validity = validity;
    return DEV_OK;
}

CardReply<QString> CardSession::serviceCentre()
{
    if (const int rc = start())
        return {rc, {}};
    const AtReply reply = at("AT+CSCA?");
    if (!reply.ok())
        return {reply.result(), {}};
    // A number reads right whatever character set the card is in: UCS2 hex is taken only where it decodes
    // to dial characters.
    const auto centre = parseCsca(reply.line("+CSCA"), true);
    if (!centre)
        return {DEV_ERR_BAD_REPLY, {}};
    return {DEV_OK, centre->number};
}

int CardSession::setServiceCentre(const QString& number)
{
    if (const int rc = start())
        return rc;
    if (!isDialString(number))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = useCharset("IRA"))
        return rc;
    const QByteArray type = number.startsWith(QLatin1Char('+')) ? "145" : "129";
    return at("AT+CSCA=\"" + number.toLatin1() + "\"," + type).result();
}

CardReply<CardNotifications> CardSession::notifications()
{
    if (const int rc = start())
        return {rc, {}};
    m_channel.waitUnsolicited([](const QByteArray&) { return false; }, 0);
    readAnnouncedReports();
    return {DEV_OK, std::exchange(m_notifications, {})};
}

// A status report the card stored and announced with +CDSI is read by its index, as +CDS would have carried
// it. It stays on the card (a listing passes over status reports).
void CardSession::readAnnouncedReports()
{
    if (m_announcedReports.isEmpty() || usePduMode() != DEV_OK)
        return;
    while (!m_announcedReports.isEmpty()) {
        const int index = m_announcedReports.takeFirst();
        const AtReply reply = at("AT+CMGR=" + QByteArray::number(index));
        const auto entry = reply.ok() ? parseCmgr(reply.lines, index) : std::nullopt;
        const SmsDecodeResult report = entry ? decodePduHex(entry->pdu) : SmsDecodeResult{};
        if (!entry || !report.ok() || report.pdu.type != SmsType::StatusReport) {
            writeLog(QStringLiteral("card: announced status report %1 not read (%2)").arg(index).arg(reply.result()));
            continue;
        }
        takeStatusReport(report.pdu);
    }
}
