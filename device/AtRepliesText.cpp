#include "AtFields.h"
#include "AtReplies.h"

#include "Gsm7.h"
#include "SmsCoding.h"

#include <cctype>

namespace {

bool isHexText(const QByteArray& s)
{
    if (s.isEmpty() || s.size() % 2 != 0)
        return false;
    for (const char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// UTF-16 a person could have written: line ends, Latin, Greek, Cyrillic, Hebrew, Arabic, general
// punctuation, CJK. Packed GSM 7-bit hex read as UTF-16 falls outside almost at once.
bool plausibleUcs2(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = u == 0x0a || u == 0x0d || (u >= 0x20 && u <= 0x7ff) || (u >= 0x2000 && u <= 0x206f) ||
                        (u >= 0x3000 && u <= 0x303f) || (u >= 0x4e00 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef);
        if (!ok)
            return false;
    }
    return !text.isEmpty();
}

QString untilNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// Packed septets as hex; a trailing CR is the padding of a string of 8n-1 characters.
QString packedGsm7(const QByteArray& hex)
{
    const QByteArray octets = QByteArray::fromHex(hex);
    QString text = gsm7Decode(unpackSeptets(octets, static_cast<int>(octets.size()) * 8 / 7));
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

enum class CbsAlphabet { Gsm7, EightBit, Ucs2, Ucs2WithLanguage };

// CBS data coding scheme (TS 23.038 clause 5), as USSD uses it.
CbsAlphabet cbsAlphabet(int dcs)
{
    const int group = dcs >> 4;
    if (dcs == 0x11)
        return CbsAlphabet::Ucs2WithLanguage;
    if ((group >= 0x4 && group <= 0x7) || group == 0x9) {
        const int bits = (dcs >> 2) & 0x3;
        return bits == 1 ? CbsAlphabet::EightBit : bits == 2 ? CbsAlphabet::Ucs2 : CbsAlphabet::Gsm7;
    }
    if (group == 0xf && (dcs & 0x04))
        return CbsAlphabet::EightBit;
    return CbsAlphabet::Gsm7;
}

// +CPBR entries of some cards carry an empty field after the index: +CPBR: 1,,"+3123",145,"Mama GSM"
QList<QByteArray> withoutEmptySecondField(QList<QByteArray> f)
{
    if (f.size() >= 5 && f[1].isEmpty() && !f[2].isEmpty() && atInt(f[3]))
        f.removeAt(1);
    return f;
}

} // namespace

// +CPBR: <index>,<number>,<type>,<text>[,<hidden>][,...further Rel-6 fields]
QList<PhonebookEntry> parseCpbr(const QList<QByteArray>& lines, bool ucs2)
{
    QList<PhonebookEntry> entries;
    for (const QByteArray& line : lines) {
        const auto body = atBody(line, "+CPBR");
        if (!body || body->startsWith('('))
            continue;
        const QList<QByteArray> f = withoutEmptySecondField(atFields(*body));
        const auto index = atInt(f.value(0));
        if (!index)
            continue;
        PhonebookEntry e{*index, atNumber(f.value(1), ucs2), atIntOr(f, 2, 129), atText(f.value(3), ucs2)};
        // Type 145 is an international number; many cards store it without its "+" (3GPP TS 24.008).
        if (e.type == 145 && !e.number.isEmpty() && !e.number.startsWith(QLatin1Char('+')))
            e.number.prepend(QLatin1Char('+'));
        entries.append(e);
    }
    return entries;
}

// +CPBR: (<first>-<last>),[<nlength>],[<tlength>],...
std::optional<IndexRange> parseCpbrRange(QByteArrayView line)
{
    const auto body = atBody(line, "+CPBR");
    if (!body || !body->startsWith('('))
        return std::nullopt;
    const QByteArray range = body->mid(1, body->indexOf(')') - 1);
    const QList<QByteArray> ends = range.split('-');
    const auto first = atInt(ends.value(0));
    const auto last = atInt(ends.value(ends.size() - 1));
    if (!first || !last || *first > *last || *first < 0)
        return std::nullopt;
    const QList<QByteArray> lengths = body->mid(body->indexOf(')') + 1).split(',');
    return IndexRange{*first, *last, atInt(lengths.value(1).trimmed()).value_or(-1),
                      atInt(lengths.value(2).trimmed()).value_or(-1)};
}

// +CUSD: <m>[,<str>[,<dcs>]]     <str> may span lines (already joined by the caller)
// An absent <dcs> is 0, the GSM 7-bit default alphabet (3GPP TS 27.007 7.15).
std::optional<UssdReply> parseCusd(QByteArrayView line)
{
    const auto body = atBody(line, "+CUSD");
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    const auto m = atInt(f.value(0));
    if (!m)
        return std::nullopt;
    const int dcs = atIntOr(f, 2, 0);
    return UssdReply{*m, f.size() > 1 ? decodeUssdText(f[1], dcs) : QString(), dcs};
}

// With a GSM 7-bit coding the string should be text in the TE character set, yet cards send packed
// septets as hex, or UTF-16 hex when +CSCS is UCS2; hex is read as whichever of the two makes sense.
QString decodeUssdText(const QByteArray& str, int dcs)
{
    if (dcs < 0 || !isHexText(str))
        return QString::fromLatin1(str);
    switch (cbsAlphabet(dcs)) {
    case CbsAlphabet::Ucs2:
        return untilNul(decodeUcs2(QByteArray::fromHex(str)));
    case CbsAlphabet::Ucs2WithLanguage: // two packed GSM 7-bit characters of language first
        return untilNul(decodeUcs2(QByteArray::fromHex(str).mid(2)));
    case CbsAlphabet::EightBit:
        return QString::fromLatin1(QByteArray::fromHex(str));
    case CbsAlphabet::Gsm7:
        break;
    }
    if (str.size() % 4 == 0) {
        const QString ucs2 = decodeUcs2(QByteArray::fromHex(str));
        if (plausibleUcs2(ucs2))
            return ucs2;
    }
    return packedGsm7(str);
}

QString parseIdentityLine(const QList<QByteArray>& lines, QByteArrayView prefix)
{
    for (const QByteArray& line : lines) {
        QByteArray text = atBody(line, prefix).value_or(line.trimmed());
        if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
            text = text.mid(1, text.size() - 2);
        if (!text.isEmpty())
            return QString::fromLatin1(text);
    }
    return {};
}
