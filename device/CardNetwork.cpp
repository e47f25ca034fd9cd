#include "CardSession.h"
#include "CardTerms.h"
#include "Log.h"
#include "Quirks.h"

#include <QScopeGuard>

namespace {

bool registered(const std::optional<Registration>& r)
{
    return r && isRegistered(r->state);
}

// The packet domain as the card reports it: the registered one of GPRS/UMTS (+CGREG) and LTE (+CEREG),
// else whichever was read.
const std::optional<Registration>& packetDomain(const CardSession::Domains& d)
{
    if (registered(d.eps) && !registered(d.packet))
        return d.eps;
    return d.packet ? d.packet : d.eps;
}

// 3GPP TS 27.007 <AcT>: the access technology the card is on, from the most specific report.
int accessTechnology(const std::optional<OperatorSelection>& selection, const CardSession::Domains& d)
{
    if (selection && selection->act >= 0)
        return selection->act;
    for (const auto* r : {&d.eps, &d.packet, &d.circuit}) {
        if (*r && (*r)->act >= 0)
            return (*r)->act;
    }
    return -1;
}

// A +CUSD string may span lines (a CR LF inside the quotes): lines are joined until the quotes close.
QList<QByteArray> cusdLines(const QList<QByteArray>& lines)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("+CUSD:"))
            continue;
        QByteArray line = lines[i];
        while (line.count('"') % 2 == 1 && i + 1 < lines.size())
            line += '\n' + lines[++i];
        out.append(line);
    }
    return out;
}

// The +CUSD codes of one request as they come: the answer (0 done, 1 asks for more), another's (2, 3),
// or the end of it (4 not supported, 5 network time-out).
struct UssdWait {
    std::optional<UssdReply> answer;
    std::optional<UssdReply> other;
    int failure = DEV_OK;
    void consider(const QByteArray& line)
    {
        const auto r = parseCusd(line);
        if (!r)
            return;
        if (r->status == 0 || r->status == 1)
            answer = r;
        else if (r->status == 4)
            failure = DEV_ERR_USSD_NOT_SUPPORTED;
        else if (r->status == 5)
            failure = DEV_ERR_USSD_TIMEOUT;
        else if (!other)
            other = r;
    }
};

} // namespace

// Manual registration on the operator given as MCC and MNC. The operator is a string in the character set
// of +CSCS: after the phone book switched to UCS2, plain digits would be read as UCS2 hex.
int CardSession::selectNetwork(int id)
{
    if (const int rc = start())
        return rc;
    if (id < 10000 || id > 999999)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = useCharset("IRA"))
        return rc;
    return at("AT+COPS=1,2,\"" + QByteArray::number(id) + '"', AtDeadline::Register).result();
}

int CardSession::selectFrequency(int frequency)
{
    if (const int rc = start())
        return rc;
    if (frequency < 0)
        return DEV_ERR_BAD_ARGUMENT;
    const QString maker = manufacturer();
    const CardQuirks* quirks = quirksFor(maker);
    if (quirks && quirks->frequencyCommand)
        return at(quirks->frequencyCommand + QByteArray::number(frequency), AtDeadline::Register).result();
    if (m_channel.isGone())
        return DEV_ERR_CARD_GONE;
    writeLog(QStringLiteral("card: no frequency lock is known for the cards of \"%1\"").arg(maker));
    return DEV_ERR_NOT_SUPPORTED;
}

int CardSession::selectNetworkAutomatically()
{
    if (const int rc = start())
        return rc;
    return at("AT+COPS=0", AtDeadline::Register).result();
}

// Report mode 2 (state, location and access technology, unsolicited too) for every domain the card has:
// a card left in mode 0 or 1 by another program answers without location, and a card without LTE
// refuses +CEREG, which is then not asked again.
void CardSession::startRegistrationReports()
{
    if (!at("AT+CREG=2").ok())
        writeLog(QStringLiteral("card: +CREG=2 refused"));
    m_packetDomain = at("AT+CGREG=2").ok();
    m_epsDomain = at("AT+CEREG=2").ok();
}

// The registration of each domain the card has; a domain that cannot be read is left out.
CardSession::Domains CardSession::readDomains()
{
    Domains d;
    const AtReply creg = at("AT+CREG?");
    d.circuit = creg.ok() ? parseRegistrationReply(creg.lines, "+CREG") : std::nullopt;
    if (m_packetDomain) {
        const AtReply cgreg = at("AT+CGREG?");
        d.packet = cgreg.ok() ? parseRegistrationReply(cgreg.lines, "+CGREG") : std::nullopt;
    }
    if (m_epsDomain) {
        const AtReply cereg = at("AT+CEREG?");
        d.eps = cereg.ok() ? parseRegistrationReply(cereg.lines, "+CEREG") : std::nullopt;
    }
    if (m_channel.isGone())
        d.result = DEV_ERR_CARD_GONE;
    else if (!d.circuit && !d.packet && !d.eps)
        d.result = creg.ok() ? DEV_ERR_BAD_REPLY : creg.result();
    return d;
}

// The rule of DEV_GET_READY_TO_SEND (devcommand.h). A locked SIM is an answer (false), not a failure.
CardReply<bool> CardSession::readyToSend()
{
    if (const int rc = start())
        return {rc, false};
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return {rc, false};
    if (*lock != SimLock::Ready)
        return {DEV_OK, false};
    const Domains d = readDomains();
    if (d.result != DEV_OK)
        return {d.result, false};
    return {DEV_OK, registered(d.circuit) || registered(d.packet) || registered(d.eps)};
}

CardReply<CardIdentity> CardSession::identity()
{
    if (const int rc = start())
        return {rc, {}};
    const AtReply maker = at("AT+CGMI");
    if (!maker.ok())
        return {maker.result(), {}};
    const auto field = [this](const QByteArray& command, QByteArrayView prefix) {
        const AtReply reply = at(command);
        return reply.ok() ? parseIdentityLine(reply.lines, prefix) : QString();
    };
    m_manufacturer = parseIdentityLine(maker.lines, "+CGMI");
    CardIdentity id;
    id.manufacturer = m_manufacturer;
    id.model = field("AT+CGMM", "+CGMM");
    id.revision = field("AT+CGMR", "+CGMR");
    id.imei = field("AT+CGSN", "+CGSN");
    id.imsi = field("AT+CIMI", "+CIMI");
    return {m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_OK, id};
}

CardReply<CardSignal> CardSession::signalQuality()
{
    if (const int rc = start())
        return {rc, {}};
    const AtReply reply = at("AT+CSQ");
    if (!reply.ok())
        return {reply.result(), {}};
    const auto quality = parseCsq(reply.line("+CSQ"));
    if (!quality)
        return {DEV_ERR_BAD_REPLY, {}};
    return {DEV_OK, {quality->rssi, quality->ber}};
}

// +COPS=3,0 first: some cards answer +COPS? without a name until a format is chosen, and a manual
// registration leaves many in the numeric format.
CardReply<CardRegistration> CardSession::registration()
{
    if (const int rc = start())
        return {rc, {}};
    const Domains d = readDomains();
    if (d.result != DEV_OK)
        return {d.result, {}};
    at("AT+COPS=3,0");
    const AtReply cops = at("AT+COPS?");
    const auto selection = cops.ok() ? parseCops(cops.line("+COPS"), m_charset == "UCS2") : std::nullopt;
    const std::optional<Registration>& packet = packetDomain(d);
    const std::optional<Registration>& located = d.circuit && d.circuit->lac >= 0 ? d.circuit : packet;
    const CardRegistration r{
        d.circuit ? d.circuit->state : -1,      packet ? packet->state : -1,      located ? located->lac : -1,
        located ? located->cellId : -1,         selection ? selection->mode : -1, accessTechnology(selection, d),
        selection ? selection->name : QString()};
    return {m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_OK, r};
}

// +COPS=3,2 asks for the numeric form; the long name is chosen again afterwards, as the other readers of
// +COPS? expect it.
CardReply<QString> CardSession::networkNumeric()
{
    if (const int rc = start())
        return {rc, {}};
    at("AT+COPS=3,2");
    const AtReply cops = at("AT+COPS?");
    at("AT+COPS=3,0");
    if (!cops.ok())
        return {cops.result(), {}};
    const auto selection = parseCops(cops.line("+COPS"), m_charset == "UCS2");
    if (!selection || selection->name.isEmpty())
        return {m_channel.isGone() ? int(DEV_ERR_CARD_GONE) : int(DEV_CME_NO_NETWORK), {}};
    return {DEV_OK, selection->name};
}

CardReply<QList<CardOperator>> CardSession::scanNetworks()
{
    if (const int rc = start())
        return {rc, {}};
    const AtReply reply = at("AT+COPS=?", AtDeadline::Scan);
    if (!reply.ok())
        return {reply.result(), {}};
    QList<CardOperator> operators;
    for (const NetworkOperator& op : parseCopsList(reply.lines, m_charset == "UCS2"))
        operators.append({op.state, op.longName, op.shortName, op.numeric, op.act});
    return {DEV_OK, operators};
}

// The answer may come before OK, after it as an unsolicited code, or after a "+CUSD: 2" / "+CUSD: 3"
// of the network or another client, which is taken only when nothing better follows. Status 4 (the
// network does not support the request) and 5 (network time-out) end the request at once.
// +CUSD=2 ends the session; a card with no session open answers OK all the same.
int CardSession::cancelUssd()
{
    if (const int rc = start())
        return rc;
    return at("AT+CUSD=2").result();
}

CardReply<UssdAnswer> CardSession::ussd(const QString& request)
{
    if (const int rc = start())
        return {rc, {}};
    if (!isUssdText(request))
        return {DEV_ERR_BAD_ARGUMENT, {}};
    if (const int rc = useCharset("IRA"))
        return {rc, {}};
    m_ussdWaiting = true;
    const auto waited = qScopeGuard([this] { m_ussdWaiting = false; });
    const AtReply reply = at("AT+CUSD=1,\"" + request.toLatin1() + "\",15", AtDeadline::Ussd);
    if (!reply.ok())
        return {reply.result(), {}};
    UssdWait wait;
    for (const QByteArray& line : cusdLines(reply.lines))
        wait.consider(line);
    while (!wait.answer && wait.failure == DEV_OK && !m_channel.isGone()) {
        const QByteArray line =
            m_channel.waitUnsolicited([](const QByteArray& l) { return l.startsWith("+CUSD:"); },
                                      AtDeadline::scaled(wait.other ? AtDeadline::Default : AtDeadline::Ussd));
        if (line.isEmpty())
            break;
        wait.consider(line);
    }
    if (wait.failure != DEV_OK && !wait.answer)
        return {wait.failure, {}};
    const std::optional<UssdReply> result = wait.answer ? wait.answer : wait.other;
    if (!result)
        return {m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_ERR_TIMEOUT, {}};
    return {DEV_OK, {result->text, result->status}};
}
