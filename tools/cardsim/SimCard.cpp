/*
 * Answers AT commands for a simulated data card, returning SimReply values. execute upper-cases
 * one command and answers the empty, basic (V.250) and "I" forms itself; for an extended '+' or
 * '^' command it splits the name, the kind (execute, read, set or test) and the comma-separated
 * arguments, and dispatch hands them to a handler for that group. Errors follow the +CMEE mode the
 * card keeps, and simNotReady turns the power-up busy time and the SIM lock state into the code a
 * SIM command answers. Text parameters go through decodeText and encodeText in the +CSCS character
 * set.
 */
#include "SimCard.h"

#include <QTimer>

#include <cctype>

namespace {

// Arguments of an extended command: comma-separated, quotes kept (so a text can hold a comma).
QList<QByteArray> splitArgs(const QByteArray& text)
{
    QList<QByteArray> args;
    QByteArray current;
    bool quoted = false;
    // Quotes stay in the argument and only toggle whether a comma splits: "a,b",1 gives the two
    // arguments "a,b" (quoted) and 1.
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            args.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    // An empty text gives no arguments, while "1," gives "1" and an empty last one.
    if (!text.isEmpty())
        args.append(current.trimmed());
    return args;
}

// Texts for +CMEE=2; any code not listed comes out as "unknown".
const char* verboseCme(int code)
{
    switch (code) {
    case 3:
        return "operation not allowed";
    case 4:
        return "operation not supported";
    case 10:
        return "SIM not inserted";
    case 11:
        return "SIM PIN required";
    case 12:
        return "SIM PUK required";
    case 13:
        return "SIM failure";
    case 14:
        return "SIM busy";
    case 16:
        return "incorrect password";
    case 20:
        return "memory full";
    case 21:
        return "invalid index";
    case 22:
        return "not found";
    case 24:
        return "text string too long";
    case 30:
        return "no network service";
    case 32:
        return "network not allowed - emergency calls only";
    case 50:
        return "incorrect parameters";
    default:
        return "unknown";
    }
}

// The basic commands the card takes and does nothing more about: echo, result codes and the circuit 108 / 109
// behaviour (&C, &D) a USB card has no wires for. X0..X4 choose which result codes are sent: CONNECT <rate>,
// BUSY and NO DIALTONE are all the card ever has.
bool acceptedBasicCommand(const QByteArray& command)
{
    // Only these exact spellings pass: "E" without its digit, "E2" or "S7=60" are refused.
    static const QList<QByteArray> accepted = {"E0",  "E1",  "Z",   "Z0", "V1", "Q0", "&F", "&F0", "&C0", "&C1",
                                               "&D0", "&D1", "&D2", "X0", "X1", "X2", "X3", "X4",  "S0=0"};
    return accepted.contains(command);
}

} // namespace

std::optional<QList<QByteArray>> basicCommands(const QByteArray& text)
{
    // Spaces go and letters are upper-cased first, so "e0 v1" splits as "E0" and "V1".
    const QByteArray upper = text.toUpper().replace(' ', "");
    QList<QByteArray> commands;
    qsizetype i = 0;
    while (i < upper.size()) {
        const qsizetype start = i;
        if (upper[i] == '&')
            ++i;
        // A non-letter where a command must start (a digit, a '+', a trailing '&') rejects the
        // whole line.
        if (i >= upper.size() || !std::isalpha(static_cast<unsigned char>(upper[i])))
            return std::nullopt;
        const bool sRegister = upper[i] == 'S';
        ++i;
        // Only an S command may take '=' among its digits: "S0=0" stays one command, while "E0=1"
        // stops at '=' and then fails.
        while (i < upper.size() &&
               (std::isdigit(static_cast<unsigned char>(upper[i])) || (sRegister && upper[i] == '=')))
            ++i;
        commands.append(upper.mid(start, i - start));
    }
    return commands;
}

QString unquote(const QByteArray& arg)
{
    QByteArray raw = arg.trimmed();
    // Strips one pair of quotes only when both ends have one; a lone quote stays.
    if (raw.size() >= 2 && raw.startsWith('"') && raw.endsWith('"'))
        raw = raw.mid(1, raw.size() - 2);
    return QString::fromUtf8(raw);
}

SimCard::SimCard()
{
    m_sinceStart.start();
}

void SimCard::powerUp()
{
    // Restarting here makes busySeconds count from power-up rather than from construction.
    m_sinceStart.restart();
    if (quirks.reportModeOne)
        m_cregMode = m_cgregMode = 1;
    if (simState == SimState::Ready && pinEnabled)
        simState = SimState::NeedPin;
    // A SIM whose PIN attempts are spent powers up asking for its PUK; with no PUK attempts it is blocked.
    if (pinEnabled && pinLeft == 0)
        simState = pukLeft == 0 ? SimState::Blocked : SimState::NeedPuk;
    // Context 1 takes the scenario's apn; insert replaces an earlier context 1.
    m_contexts.insert(1, SimContext{QStringLiteral("IP"), apn, false});
}

SimReply SimCard::cmeError(int code) const
{
    SimReply reply;
    // Mode 0 gives plain ERROR, 2 the text, and any other value the number.
    if (m_cmee == 0)
        reply.final = "ERROR";
    else if (m_cmee == 2)
        reply.final = QByteArray("+CME ERROR: ") + verboseCme(code);
    else
        reply.final = "+CME ERROR: " + QByteArray::number(code);
    return reply;
}

SimReply SimCard::cmsError(int code) const
{
    SimReply reply;
    // +CMS errors have no text form: every non-zero mode gives the number.
    reply.final = m_cmee == 0 ? QByteArray("ERROR") : "+CMS ERROR: " + QByteArray::number(code);
    return reply;
}

std::optional<int> SimCard::simNotReady(bool sms) const
{
    // During the first busySeconds every SIM command is busy (14, or 314 for SMS) whatever the
    // lock state; the qint64 keeps the product from overflowing int.
    if (m_sinceStart.elapsed() < qint64(busySeconds) * 1000)
        return sms ? 314 : 14;
    switch (simState) {
    case SimState::Ready:
        return std::nullopt;
    case SimState::NeedPin:
        return sms ? 311 : 11;
    case SimState::NeedPuk:
        return sms ? 316 : 12;
    case SimState::Blocked:
        return sms ? 310 : 13;
    }
    return std::nullopt;
}

void SimCard::later(int ms, std::function<void()> action)
{
    // Tied to the card as context, so a pending action is dropped if the card is destroyed first.
    QTimer::singleShot(ms, this, std::move(action));
}

SimReply SimCard::execute(const QByteArray& command)
{
    const QByteArray upper = command.toUpper();
    if (upper.isEmpty() && quirks.bareAtError) {
        SimReply refused;
        refused.final = "ERROR";
        return refused;
    }
    if (upper.isEmpty())
        return {};
    if (upper == "I")
        return identity("I");
    // Anything not starting with '+' or '^' is a run of basic commands; one unknown among them
    // makes the line ERROR, and accepted ones change nothing.
    if (!upper.startsWith('+') && !upper.startsWith('^')) {
        const auto basic = basicCommands(upper);
        if (!basic || !std::all_of(basic->begin(), basic->end(), acceptedBasicCommand))
            return unknownCommand();
        return {};
    }
    qsizetype end = 1;
    // The name runs over letters, digits and '^': "+CPIN?" gives "+CPIN".
    while (end < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[end])) || upper[end] == '^'))
        ++end;
    const QByteArray name = upper.left(end);
    // Taken from the original text, not `upper`, so quoted arguments keep their case.
    QByteArray rest = command.mid(end);
    char kind = 'x'; // x: execute, ?: read, =: set, t: test (=?)
    // "=?" is tested before '=' since it starts with it; read and test drop any text after their
    // marker.
    if (rest.startsWith("=?")) {
        kind = 't';
        rest.clear();
    } else if (rest.startsWith('?')) {
        kind = '?';
        rest.clear();
    } else if (rest.startsWith('=')) {
        kind = '=';
        rest = rest.mid(1);
    }
    return dispatch(name, kind, splitArgs(rest));
}

SimReply SimCard::dispatch(const QByteArray& name, char kind, const Args& args)
{
    // Every extended command reaching here is counted, unknown names included.
    ++commandCounts[name];
    if (name == "+CGMI" || name == "+CGMM" || name == "+CGMR" || name == "+CGSN" || name == "+GMI" || name == "+GMM" ||
        name == "+GMR" || name == "+GSN" || name == "+CIMI" || name == "+GCAP")
        return identity(name);
    if (name == "+CMEE") {
        // A missing argument counts as 0, so "+CMEE=" switches to plain ERROR.
        if (kind == '=')
            m_cmee = args.value(0).toInt();
        SimReply reply;
        if (kind == '?')
            reply.lines.append("+CMEE: " + QByteArray::number(m_cmee));
        return reply;
    }
    if (name == "+CPIN" || name == "+CPINR" || name == "+CLCK" || name == "+CPWD" || name == "^CPIN")
        return pinCommand(name, kind, args);
    if (name == "+CSCS" || name == "+CPBS" || name == "+CPBR" || name == "+CPBW")
        return phonebookCommand(name, kind, args);
    if (name == "+CSIM" || name == "+CRSM" || name == "+CNUM")
        return simFileCommand(name, kind, args);
    if (name == "+CGDCONT" || name == "+CGACT" || name == "+CGEREP")
        return packetCommand(name, kind, args);
    if (name == "+CMGF" || name == "+CPMS" || name == "+CMGL" || name == "+CMGR" || name == "+CMGD" ||
        name == "+CMGS" || name == "+CNMI" || name == "+CSCA" || name == "+CSMS" || name == "+CSMP" ||
        name == "+CMGW" || name == "+CMSS")
        return smsCommand(name, kind, args);
    // Every other name, unknown ones included, goes to networkCommand.
    return networkCommand(name, kind, args);
}

SimReply SimCard::identity(const QByteArray& name)
{
    SimReply reply;
    // V.250 +GCAP: GSM/UMTS commands (+CGSM), data compression (+DS) and error control (+ES).
    const QByteArray capabilities = "+GCAP: +CGSM,+DS,+ES";
    if (name == "I") {
        reply.lines = {"Manufacturer: " + manufacturer.toUtf8(), "Model: " + model.toUtf8(),
                       "Revision: " + revision.toUtf8(), "IMEI: " + imei.toUtf8(), capabilities};
    } else if (name == "+GCAP") {
        reply.lines = {capabilities};
    } else if (name == "+CGMI" || name == "+GMI") {
        reply.lines = {manufacturer.toUtf8()};
    } else if (name == "+CGMM" || name == "+GMM") {
        reply.lines = {model.toUtf8()};
    } else if (name == "+CGMR" || name == "+GMR") {
        reply.lines = {revision.toUtf8()};
    } else if (name == "+CGSN" || name == "+GSN") {
        reply.lines = {imei.toUtf8()};
    } else {
        // Only +CIMI needs a usable SIM; the other identities answer while the SIM is locked or
        // busy.
        if (const auto error = simNotReady(false))
            return cmeError(*error);
        reply.lines = {imsi.toUtf8()};
    }
    return reply;
}

// ITU-T V.250: a command the card does not know is answered with a plain ERROR, whatever +CMEE says.
SimReply SimCard::unknownCommand()
{
    SimReply reply;
    reply.final = "ERROR";
    return reply;
}

QString SimCard::decodeText(const QByteArray& quoted) const
{
    const QByteArray raw = unquote(quoted).toUtf8();
    // In UCS2 each 4 hex digits give one UTF-16 unit: "00410042" gives "AB"; a short trailing
    // group is dropped and a non-hex group becomes U+0000.
    if (m_charset == QLatin1String("UCS2")) {
        QString text;
        for (qsizetype i = 0; i + 4 <= raw.size(); i += 4)
            text.append(QChar(char16_t(raw.mid(i, 4).toUShort(nullptr, 16))));
        return text;
    }
    return QString::fromUtf8(raw);
}

QByteArray SimCard::encodeText(const QString& text) const
{
    if (m_charset == QLatin1String("UCS2")) {
        QByteArray hex;
        // Each UTF-16 unit becomes 4 upper-case hex digits: "A" gives "0041".
        for (const QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex;
    }
    // The GSM and IRA sets hold no Chinese: such characters come out as "?", as real cards do.
    QByteArray out;
    for (const QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return out;
}
