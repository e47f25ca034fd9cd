#include "CardSession.h"

#include "CardResults.h"
#include "Log.h"
#include "Quirks.h"

#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

const DevChar* TextPool::add(const QString& text)
{
    m_texts.append(text.isNull() ? QString(QLatin1String("")) : text);
    return reinterpret_cast<const DevChar*>(m_texts.constLast().utf16());
}

CardResults& cardResults()
{
    static CardResults results;
    return results;
}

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

namespace {

constexpr int kReads[] = {
    DEV_READ_ANNOUNCED_MESSAGES, DEV_READ_MESSAGES,           DEV_READ_IDENTITY,      DEV_READ_SIGNAL,
    DEV_READ_REGISTRATION,       DEV_READ_NETWORK_SCAN,       DEV_READ_SIM_PHONEBOOK, DEV_READ_SERVICE_CENTRE,
    DEV_READ_NOTIFICATIONS,      DEV_READ_SIM_PHONEBOOK_INFO, DEV_READ_CARD_STATE,    DEV_READ_SENT_REFERENCES,
    DEV_READ_NETWORK_NUMERIC};
constexpr int kWrites[] = {
    DEV_WRITE_DELETE_SIM_ENTRY, DEV_WRITE_SEND_MESSAGES,  DEV_WRITE_DIAL, DEV_WRITE_SIM_ENTRY,
    DEV_WRITE_DELETE_MESSAGE,   DEV_WRITE_SERVICE_CENTRE, DEV_WRITE_USSD, DEV_WRITE_STORE_MESSAGE};
constexpr int kSettings[] = {
    DEV_SET_REPORTS_ON,     DEV_SET_REPORTS_OFF,  DEV_SET_NETWORK_ID,   DEV_SET_FREQUENCY,     DEV_SET_PIN,
    DEV_GET_PIN_STATE,      DEV_GET_PUK_ATTEMPTS, DEV_GET_PIN_ATTEMPTS, DEV_GET_READY_TO_SEND, DEV_SET_PIN_REQUEST_OFF,
    DEV_SET_PIN_REQUEST_ON, DEV_SET_NETWORK_AUTO, DEV_SET_VALIDITY,     DEV_GET_VALIDITY};

template <std::size_t N> bool known(const int (&commands)[N], int cmd)
{
    return std::find(std::begin(commands), std::end(commands), cmd) != std::end(commands);
}

} // namespace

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

int CardSession::read(int cmd, void* a, void* b)
{
    if (!known(kReads, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    if (!a)
        return DEV_ERR_BAD_ARGUMENT;
    if (cmd == DEV_READ_CARD_STATE)
        return readCardState(static_cast<DevCardStateRecord*>(a));
    if (const int rc = start())
        return rc;
    switch (cmd) {
    case DEV_READ_MESSAGES:
        return b ? readMessages(static_cast<DevMessageRecord**>(a), static_cast<int*>(b)) : DEV_ERR_BAD_ARGUMENT;
    case DEV_READ_ANNOUNCED_MESSAGES:
        return b ? readAnnounced(static_cast<DevMessageRecord**>(a), static_cast<int*>(b)) : DEV_ERR_BAD_ARGUMENT;
    case DEV_READ_IDENTITY:
        return readIdentity(static_cast<DevIdentityRecord*>(a));
    case DEV_READ_SIGNAL:
        return readSignal(static_cast<DevSignalRecord*>(a));
    case DEV_READ_REGISTRATION:
        return readRegistration(static_cast<DevRegistrationRecord*>(a));
    case DEV_READ_NETWORK_SCAN:
        return b ? scanNetworks(static_cast<DevOperatorRecord**>(a), static_cast<int*>(b)) : DEV_ERR_BAD_ARGUMENT;
    case DEV_READ_SIM_PHONEBOOK:
        return b ? readPhonebook(static_cast<DevPhonebookRecord**>(a), static_cast<int*>(b)) : DEV_ERR_BAD_ARGUMENT;
    case DEV_READ_SERVICE_CENTRE:
        return readServiceCentre(static_cast<const DevChar**>(a));
    case DEV_READ_NOTIFICATIONS:
        return readNotifications(static_cast<DevNotificationRecord*>(a));
    case DEV_READ_SIM_PHONEBOOK_INFO:
        return readPhonebookInfo(static_cast<DevPhonebookInfoRecord*>(a));
    case DEV_READ_SENT_REFERENCES:
        if (!b)
            return DEV_ERR_BAD_ARGUMENT;
        *static_cast<const int32_t**>(a) = cardResults().sentReferences.data();
        *static_cast<int*>(b) = static_cast<int>(cardResults().sentReferences.size());
        return DEV_OK;
    case DEV_READ_NETWORK_NUMERIC:
        return readNetworkNumeric(static_cast<const DevChar**>(a));
    }
    return DEV_ERR_NOT_SUPPORTED;
}

int CardSession::write(int cmd, void* a, int b)
{
    if (!known(kWrites, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    if (!a && !(cmd == DEV_WRITE_SEND_MESSAGES && b == 0))
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = start())
        return rc;
    switch (cmd) {
    case DEV_WRITE_DELETE_SIM_ENTRY:
        return deletePhonebookEntry(static_cast<const DevSimEntryRecord*>(a));
    case DEV_WRITE_SEND_MESSAGES:
        return sendMessages(static_cast<const DevMessageRecord*>(a), b);
    case DEV_WRITE_DIAL:
        return dial(static_cast<const DevDialRecord*>(a));
    case DEV_WRITE_SIM_ENTRY:
        return writePhonebookEntry(static_cast<const DevPhonebookRecord*>(a));
    case DEV_WRITE_DELETE_MESSAGE:
        return deleteMessage(static_cast<const DevMessageRecord*>(a));
    case DEV_WRITE_SERVICE_CENTRE:
        return writeServiceCentre(static_cast<const DevChar*>(a));
    case DEV_WRITE_USSD:
        return sendUssd(static_cast<DevUssdRecord*>(a));
    case DEV_WRITE_STORE_MESSAGE:
        return storeMessage(static_cast<const DevMessageRecord*>(a));
    }
    return DEV_ERR_NOT_SUPPORTED;
}

int CardSession::systemSetting(int cmd, void* arg)
{
    if (!known(kSettings, cmd))
        return DEV_ERR_NOT_SUPPORTED;
    const bool needsArg = cmd != DEV_SET_REPORTS_ON && cmd != DEV_SET_REPORTS_OFF && cmd != DEV_SET_NETWORK_AUTO;
    if (needsArg && !arg)
        return DEV_ERR_BAD_ARGUMENT;
    if (const int rc = start())
        return rc;
    switch (cmd) {
    case DEV_SET_REPORTS_ON:
    case DEV_SET_REPORTS_OFF:
        return setReports(cmd == DEV_SET_REPORTS_ON);
    case DEV_SET_NETWORK_ID:
        return setNetworkId(static_cast<const int*>(arg));
    case DEV_SET_FREQUENCY:
        return setFrequency(static_cast<const int*>(arg));
    case DEV_SET_PIN:
        return enterPin(static_cast<const char*>(arg));
    case DEV_GET_PIN_STATE:
        return pinState(static_cast<int*>(arg));
    case DEV_GET_PUK_ATTEMPTS:
    case DEV_GET_PIN_ATTEMPTS:
        return attempts(cmd == DEV_GET_PUK_ATTEMPTS, static_cast<char**>(arg));
    case DEV_GET_READY_TO_SEND:
        return readyToSend(static_cast<int*>(arg));
    case DEV_SET_PIN_REQUEST_OFF:
    case DEV_SET_PIN_REQUEST_ON:
        return setPinRequest(cmd == DEV_SET_PIN_REQUEST_ON, static_cast<const char*>(arg));
    case DEV_SET_NETWORK_AUTO:
        return setNetworkAuto();
    case DEV_SET_VALIDITY:
        return setValidity(static_cast<const int*>(arg));
    case DEV_GET_VALIDITY:
        *static_cast<int*>(arg) = m_validity;
        return DEV_OK;
    }
    return DEV_ERR_NOT_SUPPORTED;
}
