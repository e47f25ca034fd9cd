/*
 * Splits a "tcp:HOST:PORT" name into host and port, writing `name` only when both parts check out.
 */
#include "PortTransport.h"

#include <algorithm>

bool parseTcpPortName(const QString& port, TcpPortName* name)
{
    if (!port.startsWith(QLatin1String("tcp:")))
        return false;
    // The last colon ends the host, so a bracketed IPv6 host keeps its colons: "tcp:[::1]:7000"
    // gives "::1" and 7000; a colon at index 4 means an empty host.
    const qsizetype colon = port.lastIndexOf(QLatin1Char(':'));
    if (colon <= 4)
        return false;
    QString host = port.mid(4, colon - 4);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QString digits = port.mid(colon + 1);
    bool ok = !digits.isEmpty() && digits.size() <= 5 &&
              std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Five digits at most, so 99999 reaches the range check.
    const uint number = ok ? digits.toUInt(&ok, 10) : 0;
    const bool hostOk = !host.isEmpty() && std::none_of(host.begin(), host.end(), [](QChar c) {
        return c.unicode() <= 0x20 || c == u'[' || c == u']' || c == u'/';
    });
    if (!ok || number == 0 || number > 65535 || !hostOk)
        return false;
    name->host = host;
    name->port = quint16(number);
    return true;
}
