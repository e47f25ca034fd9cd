// Commands a 3G card answers that its own programs seldom use but ModemManager and other clients ask for:
// the radio access choice (+WS46), indicators (+CIND), extended signal quality (+CESQ), flow control (+IFC),
// the last call's cause (+CEER), the preferred operator list (+CPOL, +CPLS), calls (+CLCC) and the network
// time zone update (+CTZU), after 3GPP TS 27.007 and ITU-T V.250.
//
// +CEMODE (EPS mode of operation, 27.007 10.1.28) is for UEs that support E-UTRAN; a 3G card does not
// know it and answers ERROR, as it does for every command it lacks.
#include "SimCard.h"

#include <algorithm>

namespace {

// 27.007 +WS46: 12 GERAN only, 22 UTRAN only, 25 "3GPP systems" (every radio the card has: GERAN and UTRAN).
const QList<int>& radioChoices()
{
    static const QList<int> choices = {12, 22, 25};
    return choices;
}

} // namespace

SimReply SimCard::optionalCommand(const QByteArray& name, char kind, const Args& args)
{
    SimReply reply;
    if (name == "+CIND")
        return cind(kind);
    if (name == "+CESQ")
        return cesq(kind);
    if (name == "+IFC" || name == "+CTZU" || name == "+CPLS") {
        // Settings the card keeps: +IFC <DCE_by_DTE>,<DTE_by_DCE> (0 none, 1 XON/XOFF, 2 RTS/CTS), +CTZU
        // automatic time zone update on/off, +CPLS the preferred list (0: the user's, EF_PLMNwAcT).
        const bool ifc = name == "+IFC";
        const QByteArray range = ifc ? "(0-2),(0-2)" : name == "+CTZU" ? "(0,1)" : "(0)";
        if (kind == 't') {
            reply.lines = {name + ": " + range};
        } else if (kind == '?') {
            reply.lines = {name + ": " +
                           (ifc ? QByteArray::number(m_ifcDce) + "," + QByteArray::number(m_ifcDte)
                                : QByteArray::number(name == "+CTZU" ? m_ctzu : m_cpls))};
        } else if (kind == '=') {
            const int first = args.value(0).toInt();
            const int second = args.value(1, "0").toInt();
            const int most = ifc ? 2 : name == "+CTZU" ? 1 : 0;
            if (args.isEmpty() || first < 0 || first > most || second < 0 || second > (ifc ? 2 : 0))
                return cmeError(50);
            (ifc ? m_ifcDce : name == "+CTZU" ? m_ctzu : m_cpls) = first;
            if (ifc)
                m_ifcDte = second;
        }
        return reply;
    }
    if (name == "+CPOL") {
        // The SIM's preferred operator list is empty: the read command lists nothing, the format is taken.
        if (const auto error = simNotReady(false))
            return cmeError(*error);
        if (kind == 't')
            reply.lines = {"+CPOL: (1-8),(0-2)"};
        else if (kind == '=' && args.value(1).toInt() > 2)
            return cmeError(50);
        return reply;
    }
    if (name == "+CLCC") {
        // A data card has no voice calls to list: the test and the list itself both answer a bare OK.
        return reply;
    }
    if (name == "+CEER" && kind == 'x') {
        reply.lines = {"+CEER: " + m_lastCause};
        return reply;
    }
    return unknownCommand();
}

SimReply SimCard::ws46(char kind, const Args& args)
{
    SimReply reply;
    if (kind == 't') {
        QByteArray list;
        for (const int choice : radioChoices())
            list += (list.isEmpty() ? "" : ",") + QByteArray::number(choice);
        reply.lines = {"+WS46: (" + list + ")"};
    } else if (kind == '?') {
        reply.lines = {"+WS46: " + QByteArray::number(m_ws46)};
    } else if (kind == '=') {
        const int wanted = args.value(0).toInt();
        if (!radioChoices().contains(wanted))
            return cmeError(50);
        m_ws46 = wanted;
    }
    return reply;
}

// Indicators a USB card has (no battery): "signal" in bars 0-5, "service", "roam", "smsfull" and "message"
// (an unread message waits).
SimReply SimCard::cind(char kind)
{
    SimReply reply;
    if (kind == 't') {
        reply.lines = {R"(+CIND: ("signal",(0-5)),("service",(0,1)),("roam",(0,1)),("smsfull",(0,1)),)"
                       R"(("message",(0,1)))"};
        return reply;
    }
    if (kind != '?')
        return cmeError(50);
    const bool registered = registration == 1 || registration == 5;
    const bool unread = std::any_of(messages.begin(), messages.end(), [](const SimMessage& m) { return m.stat == 0; });
    const int bars = signal >= 99 ? 0 : std::min(5, (signal + 5) / 6);
    reply.lines = {"+CIND: " + QByteArray::number(bars) + "," + QByteArray(registered ? "1" : "0") + "," +
                   QByteArray(registration == 5 ? "1" : "0") + "," +
                   QByteArray(messages.size() >= storageSize ? "1" : "0") + "," + QByteArray(unread ? "1" : "0")};
    return reply;
}

// +CESQ: <rxlev>,<ber>,<rscp>,<ecno>,<rsrq>,<rsrp>. On UTRAN only RSCP and Ec/No are known; the GSM and
// E-UTRAN fields say "not known" (99 / 255). RSCP is taken from the +CSQ level (-113 dBm + 2 per step,
// index 0 below -120 dBm, one per dBm); Ec/No as a good cell's -2.5 dB (index 44, half a dB per step).
SimReply SimCard::cesq(char kind)
{
    SimReply reply;
    if (kind == 't') {
        reply.lines = {"+CESQ: (0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)"};
        return reply;
    }
    if (kind != 'x')
        return cmeError(50);
    const bool known = signal < 99 && (registration == 1 || registration == 5);
    const int rscp = known ? std::clamp(-113 + 2 * signal + 121, 0, 96) : 255;
    const int ecno = known ? 44 : 255;
    reply.lines = {"+CESQ: 99,99," + QByteArray::number(rscp) + "," + QByteArray::number(ecno) + ",255,255"};
    return reply;
}
