// The network side: operators and registration (+COPS, +CREG, +CGREG), signal (+CSQ), USSD (+CUSD),
// packet contexts (+CGDCONT) and the vendor's frequency lock.
#include "SimCard.h"
#include "SimPdu.h"

namespace {

QByteArray q(const QString& text)
{
    return '"' + text.toUtf8() + '"';
}

} // namespace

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
    if (name == "+CREG" || name == "+CGREG") {
        int& mode = name == "+CREG" ? m_cregMode : m_cgregMode;
        if (kind == '=')
            mode = args.value(0).toInt();
        else if (kind == '?')
            reply.lines = {name + ": " + QByteArray::number(mode) + "," + QByteArray::number(registration)};
        else if (kind == 't')
            reply.lines = {name + ": (0-2)"};
        return reply;
    }
    if (name == "+CGDCONT") {
        if (kind == '=' && args.size() >= 3)
            apn = unquote(args[2]);
        else if (kind == '?')
            reply.lines = {"+CGDCONT: 1,\"IP\"," + q(apn) + ",\"0.0.0.0\",0,0"};
        return reply;
    }
    if (name == "+COPS")
        return cops(kind, args);
    if (name == "+CUSD")
        return cusd(args);
    if (name == "^FREQLOCK") {
        if (kind == '?')
            reply.lines = {"^FREQLOCK: " + QByteArray::number(frequency)};
        else if (kind == '=' && !args.isEmpty() && args[0].toInt() >= 0)
            frequency = args[0].toInt();
        else
            return cmeError(4);
        return reply;
    }
    return cmeError(4);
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
    if (m_cregMode > 0)
        later(10, [this] { emit unsolicited("+CREG: " + QByteArray::number(registration)); });
    return reply;
}

SimReply SimCard::cusd(const Args& args)
{
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    if (args.value(0).toInt() == 2 || args.size() < 2)
        return {};
    if (registration != 1 && registration != 5)
        return cmeError(30);
    const QByteArray text = ussdUcs2 ? simpdu::ucs2Hex(ussdReply) : ussdReply.toUtf8();
    const QByteArray dcs = ussdUcs2 ? "72" : "15";
    later(300, [this, text, dcs] { emit unsolicited("+CUSD: 0,\"" + text + "\"," + dcs); });
    return {};
}
