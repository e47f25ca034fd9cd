// Message storage and sending: +CMGF, +CPMS, +CMGL, +CMGR, +CMGD, +CMGS, +CNMI, +CSCA (3GPP TS 27.005).
#include "SimCard.h"
#include "SimPdu.h"

#include <QDateTime>

#include <utility>

int SimCard::storeMessage(int stat, const QByteArray& pdu)
{
    int index = 1;
    while (std::any_of(messages.begin(), messages.end(), [index](const SimMessage& m) { return m.index == index; }))
        ++index;
    messages.append(SimMessage{index, stat, pdu});
    std::sort(messages.begin(), messages.end(),
              [](const SimMessage& a, const SimMessage& b) { return a.index < b.index; });
    return index;
}

void SimCard::receive(const QByteArray& pduHex)
{
    if (m_cnmiMt == 2 || m_cnmiMt == 3) {
        // Routed to the program as it stands, not stored (27.005 3.4.1: no +CNMA is asked for here).
        emit unsolicited("+CMT: ," + QByteArray::number(simpdu::tpduLength(pduHex)) + "\r\n" + pduHex.toUpper());
        return;
    }
    if (messages.size() >= storageSize)
        return; // a full store drops what arrives, as the network retries later
    const int index = storeMessage(0, pduHex.toUpper());
    if (m_cnmiMt != 0 && !quirks.announcesNothing)
        emit unsolicited("+CMTI: \"SM\"," + QByteArray::number(index));
}

void SimCard::announceAgain(int index)
{
    emit unsolicited("+CMTI: \"SM\"," + QByteArray::number(index));
}

SimReply SimCard::smsCommand(const QByteArray& name, char kind, const Args& args)
{
    SimReply reply;
    if (name == "+CMGF") {
        if (kind == '?')
            reply.lines = {"+CMGF: 0"};
        else if (kind == 't')
            reply.lines = {"+CMGF: (0)"};
        else if (kind == '=' && args.value(0).toInt() != 0)
            return cmsError(303); // text mode is not offered: PDU mode only
        return reply;
    }
    if (name == "+CNMI") {
        if (kind == '=') {
            m_cnmiMt = args.value(1).toInt();
            m_cnmiDs = args.value(3).toInt();
        } else if (kind == '?') {
            reply.lines = {"+CNMI: 2," + QByteArray::number(m_cnmiMt) + ",0," + QByteArray::number(m_cnmiDs) + ",0"};
        } else if (kind == 't') {
            // <mode>, <mt> (stored and announced, or routed as +CMT), <bm>, <ds> (+CDS or stored), <bfr>
            reply.lines = {"+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)"};
        }
        return reply;
    }
    if (name == "+CSMS" || name == "+CSMP")
        return reply;
    if (const auto error = simNotReady(true))
        return cmsError(*error);
    if (name == "+CSCA") {
        if (kind == '?')
            reply.lines = {"+CSCA: \"" + encodeText(smsc) + (smsc.startsWith(QLatin1Char('+')) ? "\",145" : "\",129")};
        else if (kind == '=')
            smsc = decodeText(args.value(0));
        return reply;
    }
    if (name == "+CPMS") {
        const QByteArray counts = QByteArray::number(messages.size()) + "," + QByteArray::number(storageSize);
        if (kind == '?')
            reply.lines = {"+CPMS: \"SM\"," + counts + ",\"SM\"," + counts + ",\"SM\"," + counts};
        else if (kind == 't')
            reply.lines = {"+CPMS: (\"SM\"),(\"SM\"),(\"SM\")"};
        else
            reply.lines = {"+CPMS: " + counts + "," + counts + "," + counts};
        return reply;
    }
    if (name == "+CMGL")
        return cmgl(args);
    if (name == "+CMGR")
        return cmgr(args);
    if (name == "+CMGD")
        return cmgd(args);
    if (name == "+CMSS")
        return cmss(args);
    if (kind == 't')
        return reply;
    if (kind != '=' || args.isEmpty() || args[0].toInt() < 1)
        return cmsError(304);
    // +CMGS=<length> / +CMGW=<length>[,<stat>]: the PDU follows the prompt.
    m_pendingLength = args[0].toInt();
    m_pendingWrite = name == "+CMGW";
    m_pendingWriteStat = args.size() > 1 ? args[1].toInt() : 2;
    if (m_pendingWrite && (m_pendingWriteStat < 0 || m_pendingWriteStat > 3))
        return cmsError(304);
    reply.prompt = true;
    reply.final.clear();
    return reply;
}

SimReply SimCard::cmgl(const Args& args)
{
    // +CMGL[=<stat>[,<mode>]]: <mode> 1 lists without changing the status of unread messages (an extension
    // many cards have; a card without it refuses the parameter).
    const int wanted = args.isEmpty() ? 0 : args[0].toInt();
    if (wanted < 0 || wanted > 4)
        return cmsError(302);
    const int mode = args.size() > 1 ? args[1].toInt() : 0;
    if (args.size() > 1 && (quirks.cmglWithoutMode || mode < 0 || mode > 1))
        return cmsError(304);
    if (messages.isEmpty() && quirks.emptyStoreError)
        return cmsError(321);
    SimReply reply;
    for (SimMessage& message : messages) {
        if (wanted != 4 && message.stat != wanted)
            continue;
        reply.lines.append("+CMGL: " + QByteArray::number(message.index) + "," + QByteArray::number(message.stat) +
                           ",," + QByteArray::number(simpdu::tpduLength(message.pdu)));
        reply.lines.append(message.pdu);
        if (message.stat == 0 && mode == 0)
            message.stat = 1; // listing an unread message reads it
    }
    return reply;
}

SimReply SimCard::cmgr(const Args& args)
{
    const int index = args.value(0).toInt();
    for (SimMessage& message : messages) {
        if (message.index != index)
            continue;
        SimReply reply;
        reply.lines = {"+CMGR: " + QByteArray::number(message.stat) + ",," +
                           QByteArray::number(simpdu::tpduLength(message.pdu)),
                       message.pdu};
        if (message.stat == 0)
            message.stat = 1;
        return reply;
    }
    return cmsError(321);
}

SimReply SimCard::cmgd(const Args& args)
{
    const int index = args.value(0).toInt();
    const int flag = args.value(1).toInt();
    if (flag == 4) {
        messages.clear();
        return {};
    }
    if (index < 1 || index > storageSize)
        return cmsError(321);
    messages.removeIf([index](const SimMessage& m) { return m.index == index; });
    return {};
}

SimReply SimCard::finishPrompt(const QByteArray& pdu)
{
    const int length = m_pendingLength;
    m_pendingLength = -1;
    if (length < 0)
        return cmsError(302);
    QString why;
    if (std::exchange(m_pendingWrite, false)) {
        // +CMGW: the message goes to storage with its <stat> and stays there until sent with +CMSS. A
        // received message (<stat> 0 or 1) may be written too, so only its length is checked then.
        const bool received = m_pendingWriteStat <= 1;
        if (received ? simpdu::tpduLength(pdu.trimmed()) != length : !simpdu::parseSubmit(pdu.trimmed(), length, &why))
            return cmsError(304);
        if (messages.size() >= storageSize)
            return cmsError(322);
        SimReply reply;
        reply.lines = {"+CMGW: " + QByteArray::number(storeMessage(m_pendingWriteStat, pdu.trimmed().toUpper()))};
        return reply;
    }
    if (!simpdu::parseSubmit(pdu.trimmed(), length, &why))
        return cmsError(304);
    return submitted(pdu.trimmed().toUpper());
}

// +CMSS=<index>[,<da>[,<toda>]]: sends a stored SUBMIT; a stored unsent one is marked sent (27.005 3.5.2).
SimReply SimCard::cmss(const Args& args)
{
    const int index = args.value(0).toInt();
    for (SimMessage& message : messages) {
        if (message.index != index)
            continue;
        if (!simpdu::parseSubmit(message.pdu, simpdu::tpduLength(message.pdu), nullptr))
            return cmsError(302); // a received message cannot be sent
        SimReply reply = submitted(message.pdu);
        if (!reply.lines.isEmpty() && reply.lines.first().startsWith("+CMGS:")) {
            reply.lines.first().replace(0, 6, "+CMSS:");
            if (message.stat == 2)
                message.stat = 3;
        }
        return reply;
    }
    return cmsError(321);
}

SimReply SimCard::submitted(const QByteArray& pdu)
{
    const auto submit = simpdu::parseSubmit(pdu, simpdu::tpduLength(pdu), nullptr);
    if (registration != 1 && registration != 5)
        return cmsError(331); // no network service
    // A sent message is not kept: a card stores only what +CMGW writes (27.005).
    const quint8 reference = m_nextReference++;
    const QDateTime sentAt = QDateTime::currentDateTime();
    if (submit->destination == ownNumber) {
        const QByteArray deliver = simpdu::deliverFrom(*submit, ownNumber, smsc, sentAt);
        later(deliverMs, [this, deliver] { receive(deliver); });
    }
    if (submit->statusReportRequested) {
        const QString recipient = submit->destination;
        later(reportMs, [this, reference, recipient, sentAt] {
            const QByteArray report =
                simpdu::statusReport(reference, recipient, smsc, sentAt, QDateTime::currentDateTime());
            if (m_cnmiDs == 1 && !quirks.storesReports) {
                emit unsolicited("+CDS: " + QByteArray::number(simpdu::tpduLength(report)) + "\r\n" + report);
            } else if ((m_cnmiDs == 2 || quirks.storesReports) && messages.size() < storageSize) {
                const int index = storeMessage(0, report);
                emit unsolicited("+CDSI: \"SM\"," + QByteArray::number(index));
            }
        });
    }
    SimReply reply;
    reply.lines = {"+CMGS: " + QByteArray::number(reference)};
    return reply;
}
