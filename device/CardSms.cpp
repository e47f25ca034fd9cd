#include "AtFields.h"
#include "CardResults.h"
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

void fillRecords(const QList<StoredMessage>& messages)
{
    CardResults& results = cardResults();
    results.messages.clear();
    results.messageParts.clear();
    results.messageTexts.clear();
    for (const StoredMessage& m : messages) {
        if (!m.complete())
            continue; // the missing parts may still come; the parts stay on the card meanwhile
        QString text;
        for (const QString& part : m.texts)
            text += part;
        DevMessageRecord r{};
        r.word0 = m.indexes.first();
        r.word1 = static_cast<int32_t>(m.indexes.size());
        r.status = recordState(m.stat);
        r.number = results.messageTexts.add(m.first.address.number);
        r.text = results.messageTexts.add(text);
        r.time = results.messageTexts.add(smsTimeText(m.first.serviceCentreTime));
        results.messages.push_back(r);
        results.messageParts.append(m.indexes);
    }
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

int CardSession::readMessages(DevMessageRecord** records, int* count)
{
    *count = 0;
    if (const int rc = usePduMode())
        return rc;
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
        return list.result();
    const CmglResult parsed = parseCmgl(list.lines);
    for (const QString& error : parsed.errors)
        writeLog(QStringLiteral("card: ") + error);
    // The listing holds whatever was announced and every part held back: it is the card's whole truth.
    m_announcedMessages.clear();
    m_heldParts.clear();
    fillRecords(storedMessages(parsed));
    *records = cardResults().messages.data();
    *count = static_cast<int>(cardResults().messages.size());
    return DEV_OK;
}

// Each announced message is read by its index (+CMGR), never by listing the storage. A part of a long
// message is held until its other parts came; an index that no longer holds a message (a repeated
// announcement of one already taken away) is passed over.
int CardSession::readAnnounced(DevMessageRecord** records, int* count)
{
    *count = 0;
    *records = nullptr;
    if (const int rc = usePduMode())
        return rc;
    CmglResult read{m_heldParts, {}};
    m_heldParts.clear();
    while (!m_announcedMessages.isEmpty()) {
        const int index = m_announcedMessages.takeFirst();
        const AtReply reply = at("AT+CMGR=" + QByteArray::number(index));
        if (reply.status == AtStatus::Timeout || reply.status == AtStatus::Gone) {
            m_announcedMessages.prepend(index);
            m_heldParts = read.entries;
            return reply.result();
        }
        const auto entry = reply.ok() ? parseCmgr(reply.lines, index) : std::nullopt;
        if (!entry) {
            writeLog(QStringLiteral("card: announced message %1 not read (%2)").arg(index).arg(reply.result()));
            continue;
        }
        const bool again = std::any_of(read.entries.cbegin(), read.entries.cend(),
                                       [&](const CmglEntry& e) { return e.index == index && e.pdu == entry->pdu; });
        if (!again)
            read.entries.append(*entry);
    }
    const QList<StoredMessage> messages = storedMessages(read);
    for (const StoredMessage& m : messages) {
        if (m.complete())
            continue;
        for (const CmglEntry& e : std::as_const(read.entries)) {
            if (m.indexes.contains(e.index))
                m_heldParts.append(e);
        }
    }
    fillRecords(messages);
    *records = cardResults().messages.data();
    *count = static_cast<int>(cardResults().messages.size());
    return DEV_OK;
}

// Every record is encoded before the first is sent, so that a refused record never leaves the batch half
// sent. A fault of the card itself (time-out, gone) ends the batch; a message the network refuses does
// not keep the others back. The result is the first failure.
int CardSession::sendMessages(const DevMessageRecord* records, int count)
{
    if (count < 0)
        return DEV_ERR_BAD_ARGUMENT;
    std::vector<int32_t>& references = cardResults().sentReferences;
    references.assign(static_cast<std::size_t>(count), -1);
    QList<SubmitResult> batch;
    for (int i = 0; i < count; ++i) {
        batch.append(encodeSubmitPdus(
            {devText(records[i].number), devText(records[i].text), m_reportsOn, m_validity, m_nextReference, false}));
        if (!batch.last().ok()) {
            writeLog(QStringLiteral("card: message %1 not sent: %2").arg(i + 1).arg(batch.last().error));
            return batch.last().kind == SubmitError::TooManyParts ? DEV_ERR_TEXT_TOO_LONG : DEV_ERR_BAD_ARGUMENT;
        }
        if (batch.last().parts.size() > 1)
            m_nextReference = (m_nextReference + 1) % 256;
    }
    if (count == 0)
        return DEV_OK;
    if (const int rc = usePduMode())
        return rc;
    int first = DEV_OK;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const int rc = sendParts(batch.at(i).parts, &references[static_cast<std::size_t>(i)]);
        if (first == DEV_OK)
            first = rc;
        if (rc == DEV_ERR_TIMEOUT || rc == DEV_ERR_CARD_GONE)
            break;
    }
    return first;
}

// The parts of one message; the rest of a message is not sent once a part was refused.
// `reference` receives the message reference of the last part (+CMGS: <mr>[,<ackpdu>]).
int CardSession::sendParts(const QList<SubmitPart>& parts, int32_t* reference)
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

int CardSession::deleteMessage(const DevMessageRecord* record)
{
    const CardResults& results = cardResults();
    const auto& messages = results.messages;
    if (messages.empty() || record < messages.data() || record >= messages.data() + messages.size())
        return DEV_ERR_BAD_ARGUMENT;
    for (const int index : results.messageParts.at(record - messages.data())) {
        const AtReply reply = at("AT+CMGD=" + QByteArray::number(index));
        if (!reply.ok())
            return reply.result();
    }
    return DEV_OK;
}

// +CMGW=<length>,<stat> (TS 27.005 3.5.3): <stat> 0 received unread, 1 received read, 2 stored unsent,
// 3 stored sent. The card answers +CMGW: <index>.
int CardSession::storeMessage(const DevMessageRecord* record)
{
    static constexpr int StatOfStatus[] = {-1, 1, 0, 3, 2};
    if (record->status < 1 || record->status > 4)
        return DEV_ERR_BAD_ARGUMENT;
    const int stat = StatOfStatus[record->status];
    const QString number = devText(record->number);
    const QString text = devText(record->text);
    SubmitResult encoded;
    if (stat <= 1) {
        QDateTime time = QDateTime::fromString(devText(record->time), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        encoded = encodeDeliverPdus({number, text, time, m_nextReference});
    } else {
        encoded = encodeSubmitPdus({number, text, false, -1, m_nextReference, false});
    }
    if (!encoded.ok()) {
        writeLog(QStringLiteral("card: message not stored: %1").arg(encoded.error));
        return encoded.kind == SubmitError::TooManyParts ? DEV_ERR_TEXT_TOO_LONG : DEV_ERR_BAD_ARGUMENT;
    }
    if (encoded.parts.size() > 1)
        m_nextReference = (m_nextReference + 1) % 256;
    if (const int rc = usePduMode())
        return rc;
    QList<int> written;
    for (const SubmitPart& part : std::as_const(encoded.parts)) {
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
int CardSession::setReports(bool on)
{
    m_reportsOn = on;
    return at(routingCommand(on)).result();
}

int CardSession::setValidity(const int* validity)
{
    if (*validity < -1 || *validity > 255)
        return DEV_ERR_BAD_ARGUMENT;
    m_validity = *validity;
    return DEV_OK;
}

int CardSession::readServiceCentre(const DevChar** number)
{
    const AtReply reply = at("AT+CSCA?");
    if (!reply.ok())
        return reply.result();
    // A number reads right whatever character set the card is in: UCS2 hex is taken only where it decodes
    // to dial characters.
    const auto centre = parseCsca(reply.line("+CSCA"), true);
    if (!centre)
        return DEV_ERR_BAD_REPLY;
    cardResults().serviceCentre.clear();
    *number = cardResults().serviceCentre.add(centre->number);
    return DEV_OK;
}

int CardSession::writeServiceCentre(const DevChar* number)
{
    const QString text = devText(number);
    if (!isDialString(text))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = useCharset("IRA"))
        return rc;
    const QByteArray type = text.startsWith(QLatin1Char('+')) ? "145" : "129";
    return at("AT+CSCA=\"" + text.toLatin1() + "\"," + type).result();
}

int CardSession::readNotifications(DevNotificationRecord* record)
{
    m_channel.waitUnsolicited([](const QByteArray&) { return false; }, 0);
    readAnnouncedReports();
    *record = m_notifications;
    m_notifications = {0, 0, -1, -1};
    return DEV_OK;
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
        m_notifications.lastReportReference = report.pdu.messageReference;
        m_notifications.lastReportStatus = report.pdu.status;
    }
}

// Signal and registration reports the card sends on its own: ^RSSI:<rssi> (Huawei and others) and the
// +CREG / +CGREG / +CEREG codes of report mode 1 or 2.
void CardSession::onUnsolicited(const QByteArray& line, const QByteArray& pdu)
{
    if (line.startsWith("^RSSI:")) {
        const auto rssi = atInt(line.mid(6));
        if (rssi && *rssi >= 0 && *rssi <= 31)
            m_reportedRssi = *rssi;
        m_announcements |= DEV_ANNOUNCED_SIGNAL;
    }
    // +CIEV carries whichever indicator changed (signal, service, roaming): both are asked again.
    if (line.startsWith("+CIEV:"))
        m_announcements |= DEV_ANNOUNCED_SIGNAL | DEV_ANNOUNCED_REGISTRATION;
    if (line.startsWith("+CREG:") || line.startsWith("+CGREG:") || line.startsWith("+CEREG:") ||
        line.startsWith("^SRVST:") || line.startsWith("^MODE:")) {
        m_registrationReported = true;
        m_announcements |= DEV_ANNOUNCED_REGISTRATION;
    }
    if (line.startsWith("^SIMST:") || line.startsWith("+ZUSIMR:"))
        m_announcements |= DEV_ANNOUNCED_SIM;
    if (line.startsWith("+CMTI:") || line.startsWith("+CMT:")) {
        ++m_notifications.newMessages;
        m_announcements |= DEV_ANNOUNCED_MESSAGE;
    }
    if (const auto stored = parseStorageIndex(line, "+CMTI"); stored && !m_announcedMessages.contains(stored->index))
        m_announcedMessages.append(stored->index);
    if (line.startsWith("+CDSI:") || line.startsWith("+CDS:"))
        m_announcements |= DEV_ANNOUNCED_REPORT;
    if (line.startsWith("+CDSI:"))
        ++m_notifications.statusReports;
    if (const auto stored = parseStorageIndex(line, "+CDSI"); stored && !m_announcedReports.contains(stored->index))
        m_announcedReports.append(stored->index);
    if (line.startsWith("+CDS:")) {
        ++m_notifications.statusReports;
        const SmsDecodeResult report = decodePduHex(pdu);
        if (report.ok() && report.pdu.type == SmsType::StatusReport) {
            m_notifications.lastReportReference = report.pdu.messageReference;
            m_notifications.lastReportStatus = report.pdu.status;
        }
    }
}
