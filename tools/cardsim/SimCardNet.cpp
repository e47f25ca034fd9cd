// The network side: operators and registration (+COPS, +CREG, +CGREG), signal (+CSQ), USSD (+CUSD),
// packet contexts (+CGDCONT) and the vendor's frequency lock.
#include "SimCard.h"
#include "SimPdu.h"

SimOperator* SimCard::currentOperator()
{
    for (SimOperator& op : operators) {
        if (op.status == 2)
            return &op;
    }
    return nullptr;
}

SimReply SimCard::networkCommand(const QByteArray& name, char kind, const Args& args)
{
    SimReply reply;
    if (name == "+CSQ") {
        reply.lines = {"+CSQ: " + QByteArray::number(signal) + ",99"};
        return reply;
    }
    if (name == "+CREG" || name == "+CGREG")
        return registrationCommand(name, kind, args);
    if (name == "+CGATT") {
        // Attached to the packet service whenever the card is registered (27.007 10.1.9).
        const bool attached = registration == 1 || registration == 5;
        if (kind == '?')
            reply.lines = {"+CGATT: " + QByteArray(attached ? "1" : "0")};
        else if (kind == 't')
            reply.lines = {"+CGATT: (0,1)"};
        else if (kind == '=' && args.value(0) != "0" && args.value(0) != "1")
            return cmeError(4);
        return reply;
    }
    if (name == "+CRC" && kind != 'x') {
        // Extended ring format: accepted, as there is never a ring to report.
        if (kind == '?')
            reply.lines = {"+CRC: 0"};
        else if (kind == 't')
            reply.lines = {"+CRC: (0,1)"};
        return reply;
    }
    if (name == "+CLIP") {
        // Calling line identification: a data card takes no voice calls, so there is never one to show.
        if (kind == '=')
            m_clip = args.value(0).toInt() == 1;
        else if (kind == '?')
            reply.lines = {"+CLIP: " + QByteArray(m_clip ? "1" : "0") + ",1"};
        else if (kind == 't')
            reply.lines = {"+CLIP: (0,1)"};
        return reply;
    }
    if (name == "+CFUN") {
        // 1 full functionality, 0 minimum, 4 radio off (27.007 8.2).
        if (kind == '?') {
            reply.lines = {"+CFUN: " + QByteArray::number(m_cfun)};
        } else if (kind == 't') {
            reply.lines = {"+CFUN: (0,1,4),(0,1)"};
        } else if (kind == '=') {
            const int fun = args.value(0).toInt();
            if (fun != 0 && fun != 1 && fun != 4)
                return cmeError(4);
            m_cfun = fun;
        }
        return reply;
    }
    if (name == "+COPS")
        return cops(kind, args);
    if (name == "+CUSD")
        return cusd(kind, args);
    if (name == "+WS46")
        return ws46(kind, args);
    if (name == "^FREQLOCK") {
        if (kind == '?')
            reply.lines = {"^FREQLOCK: " + QByteArray::number(frequency)};
        else if (kind == '=' && !args.isEmpty() && args[0].toInt() >= 0)
            frequency = args[0].toInt();
        else
            return cmeError(4);
        return reply;
    }
    return optionalCommand(name, kind, args);
}

// <stat> and, in report mode 2 while registered, location area, cell and access technology. The read
// command puts <n> in front; the unsolicited code has the rest alone.
QByteArray SimCard::registrationFields(int mode) const
{
    QByteArray fields = QByteArray::number(registration);
    if (mode >= 2 && (registration == 1 || registration == 5)) {
        const SimOperator* op = nullptr;
        for (const SimOperator& o : operators) {
            if (o.status == 2)
                op = &o;
        }
        fields += ",\"00C3\",\"" + QByteArray::number(0x2F01 + (op ? op->numeric.toInt() % 97 : 0), 16).toUpper() +
                  "\"," + QByteArray::number(op ? op->act : 2);
    }
    return fields;
}

SimReply SimCard::registrationCommand(const QByteArray& name, char kind, const Args& args)
{
    SimReply reply;
    int& mode = name == "+CREG" ? m_cregMode : m_cgregMode;
    if (kind == '=') {
        const int wanted = args.value(0).toInt();
        if (wanted < 0 || wanted > 2)
            return cmeError(4);
        mode = wanted;
    } else if (kind == '?') {
        // A card that re-reports on every cell reselection: the code comes in the middle of the query.
        if (quirks.reportModeOne && mode > 0)
            reply.lines.append(name + ": " + registrationFields(mode));
        reply.lines.append(name + ": " + QByteArray::number(mode) + "," + registrationFields(mode));
    } else if (kind == 't') {
        reply.lines = {name + ": (0-2)"};
    }
    return reply;
}

SimReply SimCard::cops(char kind, const Args& args)
{
    SimReply reply;
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    if (kind == '?') {
        const SimOperator* op = currentOperator();
        if (!op || (registration != 1 && registration != 5)) {
            reply.lines = {"+COPS: " + QByteArray::number(m_copsMode)};
            return reply;
        }
        if (quirks.copsWithoutName && !m_copsFormatChosen) {
            reply.lines = {"+COPS: " + QByteArray::number(m_copsMode) + ",0,"};
            return reply;
        }
        const QString name = m_copsFormat == 2 ? op->numeric : m_copsFormat == 1 ? op->shortName : op->longName;
        reply.lines = {"+COPS: " + QByteArray::number(m_copsMode) + "," + QByteArray::number(m_copsFormat) + ",\"" +
                       encodeText(name) + "\"," + QByteArray::number(op->act)};
        return reply;
    }
    if (kind == 't') {
        QByteArray list = "+COPS: ";
        for (const SimOperator& op : operators)
            list += "(" + QByteArray::number(op.status) + ",\"" + encodeText(op.longName) + "\",\"" +
                    encodeText(op.shortName) + "\",\"" + encodeText(op.numeric) + "\"," + QByteArray::number(op.act) +
                    "),";
        reply.lines = {list + ",(0,1,2,3,4),(0,1,2)"};
        reply.delayMs = scanMs;
        return reply;
    }
    const int mode = args.value(0).toInt();
    if (mode == 3) {
        m_copsFormat = args.value(1).toInt();
        m_copsFormatChosen = true;
        return reply;
    }
    if (mode == 2) {
        m_copsMode = 2;
        registration = 0;
        for (SimOperator& op : operators)
            op.status = op.status == 2 ? 1 : op.status;
        return reply;
    }
    SimOperator* target = nullptr;
    if (mode == 1 || mode == 4) {
        const QString wanted = decodeText(args.value(2));
        for (SimOperator& op : operators) {
            if (op.numeric == wanted || op.longName == wanted || op.shortName == wanted)
                target = &op;
        }
        if (!target)
            return cmeError(mode == 4 ? 30 : 32);
        if (target->status == 3)
            return cmeError(32); // a forbidden network refuses registration
    } else if (mode == 0) {
        for (SimOperator& op : operators) {
            if (op.status != 3 && (!target || op.numeric == imsi.left(5)))
                target = &op;
        }
        if (!target)
            return cmeError(30);
    } else {
        return cmeError(4);
    }
    for (SimOperator& op : operators)
        op.status = op.status == 2 ? 1 : op.status;
    target->status = 2;
    m_copsMode = mode == 4 ? 1 : mode;
    registration = target->numeric == imsi.left(5) ? 1 : 5;
    if (mode == 1 || mode == 4)
        m_copsFormat = args.value(1).toInt(); // the format of <oper> stays chosen for later reads
    if (m_cregMode > 0)
        later(10, [this] { emit unsolicited("+CREG: " + registrationFields(m_cregMode)); });
    return reply;
}

// +CUSD=[<n>[,<str>[,<dcs>]]]: <n> 0/1 switches the result code presentation, 2 cancels the session.
SimReply SimCard::cusd(char kind, const Args& args)
{
    if (kind == 't' || kind == '?') {
        SimReply settings;
        settings.lines = {kind == 't' ? QByteArray("+CUSD: (0-2)")
                                      : "+CUSD: " + QByteArray::number(m_cusdPresentation)};
        return settings;
    }
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    const int n = args.value(0).toInt();
    if (n < 0 || n > 2)
        return cmeError(50);
    if (n != 2)
        m_cusdPresentation = n;
    if (n == 2 || args.size() < 2)
        return {};
    if (registration != 1 && registration != 5)
        return cmeError(30);
    if (quirks.ussdNotSupported || quirks.ussdTimeout) {
        const QByteArray code = quirks.ussdNotSupported ? "+CUSD: 4" : "+CUSD: 5";
        later(100, [this, code] { emit unsolicited(code); });
        return {};
    }
    // The request is a string in the +CSCS character set, as every string parameter is.
    const QString request = decodeText(args.value(1));
    const auto reply = ussdReplies.value(request, {0, ussdReply});
    later(300, [this, reply] { ussdFromNetwork(reply.first, reply.second); });
    return {};
}

// The text goes out in the character set +CSCS chose, with the data coding scheme (3GPP TS 23.038) that tells
// it: 72 (0x48, UCS2) for UCS2 hex, 15 (GSM 7-bit, language unspecified) otherwise. A network that always
// answers in UCS2 (ussd_ucs2) is passed on as such.
void SimCard::ussdFromNetwork(int status, const QString& text)
{
    const bool ucs2 = ussdUcs2 || m_charset == QLatin1String("UCS2");
    const QByteArray coded = ucs2 ? simpdu::ucs2Hex(text) : text.toUtf8();
    const QByteArray dcs = ucs2 ? "72" : "15";
    emit unsolicited("+CUSD: " + QByteArray::number(status) + ",\"" + coded + "\"," + dcs);
}
