/*
 * Checks APN, login and USSD text against character rules and maps an access technology number to
 * its short name; each function stands alone, keeps no state and needs no call order.
 */
#include "CardTerms.h"

#include <QRegularExpression>

#include <algorithm>

bool isValidApn(const QString& apn)
{
    // Static, so the pattern is compiled once. Labels joined by single dots: "cmnet" and "a.b-c"
    // match; "a..b" and ".internet" fail.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$"));
    return apn.isEmpty() || (apn.size() <= 100 && shape.match(apn).hasMatch());
}

bool isLoginText(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool isUssdText(const QString& text)
{
    return !text.isEmpty() && text.size() <= 160 && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+';
    });
}

QString accessTechnologyName(int act)
{
    // Unlisted codes, negative ones included, fall to the default and give an empty name.
    switch (act) {
    case 0: // GSM
    case 1: // GSM Compact
        return QStringLiteral("GSM");
    case 2: // UTRAN
        return QStringLiteral("UMTS");
    case 3: // GSM with EGPRS
        return QStringLiteral("EDGE");
    case 4: // UTRAN with HSDPA
        return QStringLiteral("HSDPA");
    case 5: // UTRAN with HSUPA
        return QStringLiteral("HSUPA");
    case 6: // UTRAN with HSDPA and HSUPA
        return QStringLiteral("HSPA");
    case 7: // E-UTRAN
        return QStringLiteral("LTE");
    default:
        return {};
    }
}
