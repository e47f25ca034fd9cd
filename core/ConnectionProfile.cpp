/*
 * Turns Profile.ini's authType and ipType text into values; anything unrecognised becomes
 * PAP-or-CHAP or IPv4.
 */
#include "ConnectionProfile.h"

int parseDialAuth(const QString& text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    if (ok && (code == DialAuthNone || code == DialAuthPap || code == DialAuthChap))
        return code;
    return DialAuthPapOrChap;
}

QString parsePdpType(const QString& text)
{
    // Trimmed and upper-cased first, so " ipv6 " yields "IPV6".
    const QString type = text.trimmed().toUpper();
    for (const char* known : {PdpIpv6, PdpIpv4v6}) {
        if (type == QLatin1String(known))
            return type;
    }
    return QString::fromLatin1(PdpIpv4);
}
