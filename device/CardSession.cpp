#include "CardSession.h"

#include "AtFields.h"
#include "Log.h"
#include "Quirks.h"

#include <QRandomGenerator>

std::optional<QByteArray> pinDigits(QByteArrayView text)
{
    if (text.size() < 4 || text.size() > 8)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toByteArray();
}

bool isDialString(const QString& number)
{
    if (number.isEmpty() || number.size() > 40)
        return false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number[i];
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('*') && c != QLatin1Char('#') &&
            !(c == QLatin1Char('+') && i == 0))
            return false;
    }
    return number != QLatin1String("+");
}

CardSession::CardSession(Transport& transport, Options options, AtChannel::Clock clock)
    : m_channel(transport, std::move(clock)), m_options(std::move(options))
{
    m_nextReference = m_options.firstReference >= 0 ? m_options.firstReference
                                                    : static_cast<int>(QRandomGenerator::global()->bounded(256));
    m_channel.addListener([this](const QByteArray& line, const QByteArray& pdu) { onUnsolicited(line, pdu); });
}

// Echo off, numbered errors and new messages announced, once per session. A card that does not answer at
// all is not a card; one that refuses a setting still is.
int CardSession::start()
{
    if (m_started)
        return DEV_OK;
    for (const QByteArray& command : {QByteArray("ATE0"), QByteArray("AT+CMEE=1"), routingCommand(m_reportsOn)}) {
        const AtReply reply = m_channel.command(command);
        if (reply.status == AtStatus::Timeout || reply.status == AtStatus::Gone)
            return reply.result();
        if (!reply.ok())
            writeLog(
                QStringLiteral("card: %1 refused at start (%2)").arg(QString::fromLatin1(command)).arg(reply.result()));
    }
    m_started = true;
    startRegistrationReports();
    return DEV_OK;
}

// +CNMI=2,1,0,<ds>,0 (3GPP TS 27.005): a new message is stored and announced with +CMTI; status reports
// come as +CDS when asked for. The card's default (mt 0) announces nothing, so without this no new
// message would ever be noticed.
QByteArray CardSession::routingCommand(bool reports)
{
    return reports ? "AT+CNMI=2,1,0,1,0" : "AT+CNMI=2,1,0,0,0";
}

AtReply CardSession::at(const QByteArray& command, int deadlineMs, bool okOptional)
{
    return m_channel.command(command, deadlineMs, okOptional);
}

int CardSession::useCharset(const QByteArray& charset)
{
    if (m_charset == charset)
        return DEV_OK;
    const AtReply reply = at("AT+CSCS=\"" + charset + '"');
    if (reply.ok())
        m_charset = charset;
    return reply.result();
}

// +CPIN? ends without OK on some cards.
std::optional<SimLock> CardSession::simLock(int* result)
{
    const AtReply reply = at("AT+CPIN?", AtDeadline::Pin, true);
    *result = reply.result();
    if (!reply.ok())
        return std::nullopt;
    const auto lock = parseCpin(reply.line("+CPIN"));
    if (!lock)
        *result = DEV_ERR_BAD_REPLY;
    return lock;
}

QString CardSession::manufacturer()
{
    if (m_manufacturer.isEmpty()) {
        const AtReply reply = at("AT+CGMI");
        if (reply.ok())
            m_manufacturer = parseIdentityLine(reply.lines, "+CGMI");
    }
    return m_manufacturer;
}

CardStorage cardStorageOf(QByteArrayView mem)
{
    if (mem == "SM")
        return CardStorage::Sim;
    if (mem == "ME" || mem == "MT")
        return CardStorage::Phone;
    return CardStorage::Other;
}

void CardSession::raise(CardEvent::Kind kind, CardStorage storage, int index, int rssi)
{
    raise(CardEvent{kind, storage, index, rssi, {}});
}

void CardSession::raise(const CardEvent& event)
{
    if (m_eventHandler)
        m_eventHandler(event);
}

// Signal and registration reports the card sends on its own: ^RSSI:<rssi> (Huawei and others) and the
// +CREG / +CGREG / +CEREG codes of report mode 1 or 2; new messages and status reports, stored (+CMTI,
// +CDSI) or delivered straight (+CMT, +CDS).
void CardSession::onUnsolicited(const QByteArray& line, const QByteArray& pdu)
{
    if (line.startsWith("^RSSI:")) {
        const auto rssi = atInt(line.mid(6));
        const bool valid = rssi && *rssi >= 0 && *rssi <= 31;
        if (valid)
            m_reportedRssi = *rssi;
        m_announcements |= DEV_ANNOUNCED_SIGNAL;
        raise(CardEvent::Kind::SignalChanged, CardStorage::Other, -1, valid ? *rssi : 99);
    }
    // +CIEV carries whichever indicator changed (signal, service, roaming): both are asked again.
    if (line.startsWith("+CIEV:")) {
        m_announcements |= DEV_ANNOUNCED_SIGNAL | DEV_ANNOUNCED_REGISTRATION;
        raise(CardEvent::Kind::SignalChanged);
        raise(CardEvent::Kind::RegistrationChanged);
    }
    if (line.startsWith("+CREG:") || line.startsWith("+CGREG:") || line.startsWith("+CEREG:") ||
        line.startsWith("^SRVST:") || line.startsWith("^MODE:")) {
        m_registrationReported = true;
        m_announcements |= DEV_ANNOUNCED_REGISTRATION;
        raise(CardEvent::Kind::RegistrationChanged);
    }
    // A +CUSD no request of ours waits for: the network's own message or menu (3GPP TS 22.090
    // network-initiated USSD). Status 2 (the network ended the session) is passed on too.
    if (line.startsWith("+CUSD:") && !m_ussdWaiting) {
        if (const auto cusd = parseCusd(line); cusd && cusd->status >= 0 && cusd->status <= 2) {
            CardEvent event{CardEvent::Kind::UssdArrived, CardStorage::Other, -1, 99, {cusd->text, cusd->status}};
            raise(event);
        }
    }
    if (line.startsWith("^SIMST:") || line.startsWith("+ZUSIMR:")) {
        m_announcements |= DEV_ANNOUNCED_SIM;
        raise(CardEvent::Kind::SimStateChanged);
    }
    onMessageAnnounced(line);
    onReportAnnounced(line, pdu);
}

void CardSession::onMessageAnnounced(const QByteArray& line)
{
    if (!line.startsWith("+CMTI:") && !line.startsWith("+CMT:"))
        return;
    ++m_notifications.newMessages;
    m_announcements |= DEV_ANNOUNCED_MESSAGE;
    const auto stored = parseStorageIndex(line, "+CMTI");
    if (!stored) {
        raise(CardEvent::Kind::MessageArrived);
        return;
    }
    // A repeated announcement of an index not read yet tells nothing new.
    if (m_announcedMessages.contains(stored->index))
        return;
    m_announcedMessages.append(stored->index);
    raise(CardEvent::Kind::MessageArrived, cardStorageOf(stored->storage), stored->index);
}

void CardSession::onReportAnnounced(const QByteArray& line, const QByteArray& pdu)
{
    if (!line.startsWith("+CDSI:") && !line.startsWith("+CDS:"))
        return;
    ++m_notifications.statusReports;
    m_announcements |= DEV_ANNOUNCED_REPORT;
    if (line.startsWith("+CDS:")) {
        const SmsDecodeResult report = decodePduHex(pdu);
        if (report.ok() && report.pdu.type == SmsType::StatusReport)
            takeStatusReport(report.pdu);
        raise(CardEvent::Kind::StatusReportArrived);
        return;
    }
    const auto stored = parseStorageIndex(line, "+CDSI");
    if (!stored || m_announcedReports.contains(stored->index))
        return;
    m_announcedReports.append(stored->index);
    raise(CardEvent::Kind::StatusReportArrived, cardStorageOf(stored->storage), stored->index);
}

// A status report the card delivered or that was read by its index. The list is kept for arrivals(); a
// reader that only counts (DEV_READ_NOTIFICATIONS) never takes it, so it keeps the latest ones only.
void CardSession::takeStatusReport(const SmsPdu& report)
{
    m_notifications.lastReportReference = report.messageReference;
    m_notifications.lastReportStatus = report.status;
    m_reports.append({report.messageReference, report.status, smsTimeText(report.dischargeTime)});
    if (m_reports.size() > MaxKeptReports)
        m_reports.removeFirst();
}
