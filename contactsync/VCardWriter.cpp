/*
 * Builds a vCard 3.0 card as bytes. Each property becomes one logical line, with its texts escaped
 * and its components and values joined by separators. Each line is then folded into CRLF-ended
 * physical lines, placed between the fixed BEGIN and VERSION lines and the END line.
 */
#include "VCardWriter.h"

#include <algorithm>

namespace {

constexpr qsizetype kLineOctets = 75;

bool isUtf8Continuation(char c)
{
    // A UTF-8 continuation octet has the bit pattern 10xxxxxx, and a fold is never placed just
    // before one.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Each text is escaped before joining, so a ',' or ';' inside user text cannot act as a separator;
// components {{"A"},{"B"},{},{},{}} give "A;B;;;".
QByteArray valueOf(const QList<QStringList>& components)
{
    QStringList parts;
    for (const QStringList& component : components) {
        QStringList texts;
        for (const QString& text : component)
            texts.append(escapeVCardText(text));
        parts.append(texts.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(';')).toUtf8();
}

QByteArray lineOf(const VCardOutProperty& property)
{
    QByteArray line = property.name;
    if (!property.types.isEmpty())
        line += ";TYPE=" + property.types.join(QLatin1Char(',')).toLatin1();
    return line + ':' + valueOf(property.components);
}

} // namespace

QString escapeVCardText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i; // CRLF is one line break
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray foldVCardLine(const QByteArray& line)
{
    QByteArray out;
    qsizetype start = 0;
    qsizetype room = kLineOctets;
    // A do-while loop, so an empty line still yields one CRLF.
    do {
        // Worked example: a 200-octet ASCII line folds at octets 75 and 149, giving physical lines
        // of 75, 1+74 and 1+51 octets.
        qsizetype end = std::min(start + room, line.size());
        // Back to the start of a UTF-8 sequence; a sequence is at most 4 octets, so some always fit.
        while (end < line.size() && end > start && isUtf8Continuation(line[end]))
            --end;
        if (start > 0)
            out += ' ';
        out += line.mid(start, end - start);
        out += "\r\n";
        start = end;
        room = kLineOctets - 1; // the leading space of a continuation line is one of its octets
    } while (start < line.size());
    return out;
}

QByteArray vcardCard(const QList<VCardOutProperty>& properties)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    for (const VCardOutProperty& property : properties)
        card += foldVCardLine(lineOf(property));
    return card + "END:VCARD\r\n";
}
