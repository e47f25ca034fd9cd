/*
 * Reply parsers come here for the pieces of an information line. atBody cuts the body off a
 * "<prefix>: body" line, and atFields splits that body into unquoted fields. atInt/atIntOr, atText
 * and atNumber then turn single fields into numbers or text, reading UCS2 hex only where it
 * decodes.
 */
#include "AtFields.h"

#include "SmsCoding.h"

std::optional<QByteArray> atBody(QByteArrayView line, QByteArrayView prefix)
{
    const QByteArray trimmed = line.toByteArray().trimmed();
    // The size check keeps the colon lookup in range, and the colon test rejects a longer name
    // sharing the prefix, such as "+CPINRE: ..." against "+CPINR".
    if (!trimmed.startsWith(prefix) || trimmed.size() <= prefix.size() || trimmed[prefix.size()] != ':')
        return std::nullopt;
    return trimmed.mid(prefix.size() + 1).trimmed();
}

QList<QByteArray> atFields(QByteArrayView body)
{
    QList<QByteArray> fields;
    QByteArray current;
    bool quoted = false;
    for (const char c : body) {
        // The quote is itself kept in the field and stripped after trimming, so "\"a,b\",3" gives
        // "a,b" and "3".
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            fields.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // An empty body still yields one empty field, and a trailing comma an empty last one.
    fields.append(current);
    for (QByteArray& f : fields) {
        f = f.trimmed();
        if (f.size() >= 2 && f.startsWith('"') && f.endsWith('"'))
            f = f.mid(1, f.size() - 2);
    }
    return fields;
}

std::optional<int> atInt(const QByteArray& field, int base)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, base);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int atIntOr(const QList<QByteArray>& fields, int index, int fallback, int base)
{
    if (index < 0 || index >= fields.size())
        return fallback;
    // An out-of-range index and an unreadable field both give `fallback`.
    return atInt(fields[index], base).value_or(fallback);
}

QString atText(const QByteArray& field, bool ucs2)
{
    if (ucs2 && !field.isEmpty()) {
        if (const auto text = decodeUcs2Hex(field))
            return *text;
    }
    return QString::fromLatin1(field);
}

// A plain "1234" is valid hex too, so the UCS2 reading must give dial characters.
QString atNumber(const QByteArray& field, bool ucs2)
{
    if (ucs2) {
        if (const auto text = decodeUcs2Hex(field)) {
            // An empty decoding is not taken as a number, so the raw field is returned.
            bool dial = !text->isEmpty();
            for (const QChar c : *text)
                dial = dial && (c.isDigit() || QStringLiteral("+*#pPwW").contains(c));
            if (dial)
                return *text;
        }
    }
    return QString::fromLatin1(field);
}
