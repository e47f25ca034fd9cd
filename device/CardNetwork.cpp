#include "CardResults.h"
#include "CardSession.h"
#include "Log.h"
#include "Quirks.h"

namespace {

// Registered on the home network or roaming (also for SMS only): messages can go out.
bool canSend(int state)
{
    return state == 1 || state == 5 || state == 6 || state == 7;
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

bool isUssdRequest(const QString& text)
{
    if (text.isEmpty() || text.size() > 160)
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('*') && c != QLatin1Char('#') &&
            c != QLatin1Char('+'))
            return false;
    }
    return true;
}

} // namespace

// Manual registration on the operator given as MCC and MNC. The operator is a string in the character set
// of +CSCS: after the phone book switched to UCS2, plain digits would be read as UCS2 hex.
int CardSession::setNetworkId(const int* id)
{
    if (*id < 10000 || *id > 999999)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = useCharset("IRA"))
        return rc;
    return at("AT+COPS=1,2,\"" + QByteArray::number(*id) + '"', AtDeadline::Register).result();
}

int CardSession::setFrequency(const int* value)
{
    if (*value < 0)
        return DEV_ERR_BAD_ARGUMENT;
    const QString maker = manufacturer();
    const CardQuirks* quirks = quirksFor(maker);
    if (quirks && quirks->frequencyCommand)
        return at(quirks->frequencyCommand + QByteArray::number(*value), AtDeadline::Register).result();
    if (m_channel.isGone())
        return DEV_ERR_CARD_GONE;
    writeLog(QStringLiteral("card: no frequency lock is known for the cards of \"%1\"").arg(maker));
    return DEV_ERR_NOT_SUPPORTED;
}

int CardSession::setNetworkAuto()
{
    return at("AT+COPS=0", AtDeadline::Register).result();
}

// The SIM unlocked and the card registered; a locked SIM is an answer (0), not a failure.
int CardSession::readyToSend(int* ready)
{
    *ready = 0;
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (*lock != SimLock::Ready)
        return DEV_OK;
    const AtReply reply = at("AT+CREG?");
    if (!reply.ok())
        return reply.result();
    const auto registration = parseCreg(reply.line("+CREG"), "+CREG", true);
    if (!registration)
        return DEV_ERR_BAD_REPLY;
    *ready = canSend(registration->state) ? 1 : 0;
    return DEV_OK;
}

int CardSession::readIdentity(DevIdentityRecord* record)
{
    const AtReply maker = at("AT+CGMI");
    if (!maker.ok())
        return maker.result();
    TextPool& pool = cardResults().identity;
    pool.clear();
    const auto field = [this, &pool](const QByteArray& command, QByteArrayView prefix) {
        const AtReply reply = at(command);
        return pool.add(reply.ok() ? parseIdentityLine(reply.lines, prefix) : QString());
    };
    m_manufacturer = parseIdentityLine(maker.lines, "+CGMI");
    record->manufacturer = pool.add(m_manufacturer);
    record->model = field("AT+CGMM", "+CGMM");
    record->revision = field("AT+CGMR", "+CGMR");
    record->imei = field("AT+CGSN", "+CGSN");
    record->imsi = field("AT+CIMI", "+CIMI");
    return m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_OK;
}

int CardSession::readSignal(DevSignalRecord* record)
{
    const AtReply reply = at("AT+CSQ");
    if (!reply.ok())
        return reply.result();
    const auto quality = parseCsq(reply.line("+CSQ"));
    if (!quality)
        return DEV_ERR_BAD_REPLY;
    *record = {quality->rssi, quality->ber, quality->dbm()};
    return DEV_OK;
}

int CardSession::readRegistration(DevRegistrationRecord* record)
{
    const AtReply creg = at("AT+CREG?");
    if (!creg.ok())
        return creg.result();
    const auto circuit = parseCreg(creg.line("+CREG"), "+CREG", true);
    if (!circuit)
        return DEV_ERR_BAD_REPLY;
    const AtReply cgreg = at("AT+CGREG?");
    const auto packet = cgreg.ok() ? parseCreg(cgreg.line("+CGREG"), "+CGREG", true) : std::nullopt;
    const AtReply cops = at("AT+COPS?");
    const auto selection = cops.ok() ? parseCops(cops.line("+COPS"), m_charset == "UCS2") : std::nullopt;
    cardResults().registration.clear();
    *record = {circuit->state,
               packet ? packet->state : -1,
               circuit->lac,
               circuit->cellId,
               selection ? selection->mode : -1,
               selection && selection->act >= 0 ? selection->act : circuit->act,
               cardResults().registration.add(selection ? selection->name : QString())};
    return m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_OK;
}

int CardSession::scanNetworks(DevOperatorRecord** records, int* count)
{
    *count = 0;
    const AtReply reply = at("AT+COPS=?", AtDeadline::Scan);
    if (!reply.ok())
        return reply.result();
    CardResults& results = cardResults();
    results.operators.clear();
    results.operatorTexts.clear();
    for (const NetworkOperator& op : parseCopsList(reply.lines, m_charset == "UCS2")) {
        TextPool& t = results.operatorTexts;
        results.operators.push_back({op.state, t.add(op.longName), t.add(op.shortName), t.add(op.numeric), op.act});
    }
    *records = results.operators.data();
    *count = static_cast<int>(results.operators.size());
    return DEV_OK;
}

// The answer may come before OK, after it as an unsolicited code, or after a "+CUSD: 2" / "+CUSD: 3"
// of the network or another client, which is taken only when nothing better follows.
int CardSession::sendUssd(DevUssdRecord* record)
{
    const QString request = devText(record->request);
    if (!isUssdRequest(request))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = useCharset("IRA"))
        return rc;
    const AtReply reply = at("AT+CUSD=1,\"" + request.toLatin1() + "\",15", AtDeadline::Ussd);
    if (!reply.ok())
        return reply.result();
    std::optional<UssdReply> answer;
    std::optional<UssdReply> other;
    const auto consider = [&](const QByteArray& line) {
        const auto r = parseCusd(line);
        if (r && (r->status == 0 || r->status == 1))
            answer = r;
        else if (r && !other)
            other = r;
    };
    for (const QByteArray& line : cusdLines(reply.lines))
        consider(line);
    while (!answer && !m_channel.isGone()) {
        const QByteArray line =
            m_channel.waitUnsolicited([](const QByteArray& l) { return l.startsWith("+CUSD:"); },
                                      AtDeadline::scaled(other ? AtDeadline::Default : AtDeadline::Ussd));
        if (line.isEmpty())
            break;
        consider(line);
    }
    const std::optional<UssdReply> result = answer ? answer : other;
    if (!result)
        return m_channel.isGone() ? DEV_ERR_CARD_GONE : DEV_ERR_TIMEOUT;
    cardResults().ussd.clear();
    record->reply = cardResults().ussd.add(result->text);
    record->status = result->status;
    return DEV_OK;
}
