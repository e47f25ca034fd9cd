// The packet domain: contexts (+CGDCONT), their activation (+CGACT) and packet domain event reporting
// (+CGEREP), after 3GPP TS 27.007 chapter 10. A dial on the modem port activates the context it names.
#include "SimCard.h"

namespace {

// 27.007 10.1.1: <cid> ranges from 1 to a maximum the card names in the test command's answer.
constexpr int kMaxCid = 11;

const QStringList& pdpTypes()
{
    static const QStringList types = {QStringLiteral("IP"), QStringLiteral("IPV6"), QStringLiteral("IPV4V6")};
    return types;
}

} // namespace

bool SimCard::dialled(int cid)
{
    if (!m_contexts.contains(cid))
        return false;
    m_contexts[cid].active = true;
    m_dataCid = cid;
    return true;
}

void SimCard::callEnded(const QByteArray& cause)
{
    if (m_dataCid == 0)
        return;
    m_contexts[m_dataCid].active = false;
    m_dataCid = 0;
    m_lastCause = cause;
}

SimReply SimCard::packetCommand(const QByteArray& name, char kind, const Args& args)
{
    if (name == "+CGEREP") {
        // <mode> 0-2 (buffer, discard or forward +CGEV codes), <bfr> 0-1; a card without events to report
        // still keeps what was set.
        SimReply reply;
        if (kind == 't') {
            reply.lines = {"+CGEREP: (0-2),(0,1)"};
        } else if (kind == '?') {
            reply.lines = {"+CGEREP: " + QByteArray::number(m_cgerepMode) + "," + QByteArray::number(m_cgerepBuffer)};
        } else if (kind == '=') {
            const int mode = args.value(0).toInt();
            const int buffer = args.value(1, "0").toInt();
            if (mode < 0 || mode > 2 || buffer < 0 || buffer > 1)
                return cmeError(50);
            m_cgerepMode = mode;
            m_cgerepBuffer = buffer;
        }
        return reply;
    }
    if (name == "+CGDCONT")
        return cgdcont(kind, args);
    return cgact(kind, args);
}

// +CGDCONT=<cid>[,<PDP_type>[,<APN>[,<PDP_addr>[,<d_comp>[,<h_comp>]]]]]; <cid> alone undefines the context.
SimReply SimCard::cgdcont(char kind, const Args& args)
{
    SimReply reply;
    if (kind == 't') {
        for (const QString& type : pdpTypes())
            reply.lines.append("+CGDCONT: (1-" + QByteArray::number(kMaxCid) + "),\"" + type.toUtf8() +
                               "\",,,(0-2),(0-4)");
        return reply;
    }
    if (kind == '?') {
        for (auto it = m_contexts.cbegin(); it != m_contexts.cend(); ++it) {
            const QByteArray address = it->type == QLatin1String("IP") ? "0.0.0.0" : "";
            reply.lines.append("+CGDCONT: " + QByteArray::number(it.key()) + ",\"" + it->type.toUtf8() + "\",\"" +
                               it->apn.toUtf8() + "\",\"" + address + "\",0,0");
        }
        return reply;
    }
    bool ok = false;
    const int cid = args.value(0).toInt(&ok);
    if (kind != '=' || !ok || cid < 1 || cid > kMaxCid)
        return cmeError(50);
    if (args.size() == 1) {
        m_contexts.remove(cid);
        return reply;
    }
    SimContext context = m_contexts.value(cid);
    const QString type = unquote(args[1]).toUpper();
    if (!pdpTypes().contains(type))
        return cmeError(50);
    context.type = type;
    // The APN is an IRA string whatever +CSCS says: it names a host, as ModemManager and real cards take it.
    context.apn = unquote(args.value(2));
    m_contexts.insert(cid, context);
    if (cid == 1)
        apn = context.apn;
    return reply;
}

// +CGACT=<state>[,<cid>[,<cid>...]]: without a <cid> every defined context.
SimReply SimCard::cgact(char kind, const Args& args)
{
    SimReply reply;
    if (kind == 't') {
        reply.lines = {"+CGACT: (0,1)"};
        return reply;
    }
    if (kind == '?') {
        for (auto it = m_contexts.cbegin(); it != m_contexts.cend(); ++it)
            reply.lines.append("+CGACT: " + QByteArray::number(it.key()) + "," + QByteArray(it->active ? "1" : "0"));
        return reply;
    }
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    const int state = args.value(0).toInt();
    if (kind != '=' || args.isEmpty() || (state != 0 && state != 1))
        return cmeError(50);
    QList<int> cids;
    for (qsizetype i = 1; i < args.size(); ++i)
        cids.append(args[i].toInt());
    if (cids.isEmpty())
        cids = m_contexts.keys();
    for (const int cid : cids) {
        if (!m_contexts.contains(cid))
            return cmeError(50);
    }
    if (state == 1 && registration != 1 && registration != 5)
        return cmeError(30);
    for (const int cid : cids) {
        m_contexts[cid].active = state == 1;
        // Deactivating the data call's context ends the call: the modem port drops to command mode, as a
        // card does when the network tears the context down, DTR or not.
        if (state == 0 && cid == m_dataCid) {
            m_dataCid = 0;
            m_lastCause = "Regular deactivation";
            emit dataCallEnded();
        }
    }
    return reply;
}
