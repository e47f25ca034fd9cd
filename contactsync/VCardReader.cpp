#include "VCardReader.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

QList<const VCardProperty*> VCard::all(const char* name) const
{
    QList<const VCardProperty*> found;
    for (const VCardProperty& p : properties) {
        if (p.name == name)
            found.append(&p);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const VCardProperty* a, const VCardProperty* b) { return a->pref < b->pref; });
    return found;
}

const VCardProperty* VCard::first(const char* name) const
{
    const auto found = all(name);
    return found.isEmpty() ? nullptr : found.first();
}

namespace {

// A parsed but not yet decoded line.
struct RawLine {
    QByteArray name;
    QList<QPair<QByteArray, QByteArray>> params; // key upper case; bare 2.1 parameters have key "TYPE"
    QByteArray value;
};

bool isQuotedPrintable(QByteArrayView head)
{
    return head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into logical ones: folding and quoted-printable soft breaks undone.
QList<QByteArray> logicalLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    QByteArray current;
    bool softBreak = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const bool folded = !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
        if (softBreak) {
            current += line;
        } else if (folded && !current.isEmpty()) {
            current += line.mid(1);
        } else {
            if (!current.isEmpty())
                lines.append(current);
            current = line;
        }
        const qsizetype colon = current.indexOf(':');
        softBreak = colon > 0 && current.endsWith('=') && isQuotedPrintable(QByteArrayView(current).first(colon));
        if (softBreak)
            current.chop(1);
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// Splits at `separator` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    if (!text.contains('"'))
        return text.split(separator); // the common case, and much cheaper
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.append(part);
    return parts;
}

std::optional<RawLine> splitLine(const QByteArray& line)
{
    // The value starts at the first ':' outside a quoted parameter value.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return std::nullopt;
    RawLine raw;
    raw.value = line.mid(colon + 1);
    const QByteArrayView headText = QByteArrayView(line).first(colon);
    if (!headText.contains(';')) { // no parameters: the name alone
        raw.name = headText.trimmed().toByteArray().toUpper();
        if (const qsizetype dot = raw.name.lastIndexOf('.'); dot >= 0)
            raw.name = raw.name.mid(dot + 1);
        return raw;
    }
    const QList<QByteArray> head = splitOutsideQuotes(headText.toByteArray(), ';');
    raw.name = head.first().trimmed().toUpper();
    if (const qsizetype dot = raw.name.lastIndexOf('.'); dot >= 0)
        raw.name = raw.name.mid(dot + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype eq = head[i].indexOf('=');
        if (eq < 0) {
            raw.params.append({QByteArray("TYPE"), head[i].trimmed()});
            continue;
        }
        QByteArray value = head[i].mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        raw.params.append({head[i].left(eq).trimmed().toUpper(), value});
    }
    return raw;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" is a byte; an "=" not followed by two hex digits is kept as it is.
QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString decodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    // Plain ASCII reads the same in every charset that extends it (all but the 7-bit escape encodings such
    // as ISO-2022-JP and UTF-7, and the wide ones).
    const QByteArray upper = charset.toUpper();
    const bool extendsAscii = !upper.contains("2022") && !upper.startsWith("UTF-7") && !upper.startsWith("UTF-16") &&
                              !upper.startsWith("UTF-32") && !upper.startsWith("UCS");
    if (extendsAscii &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            const QString text = decoder(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Address books of Chinese systems often write their own code page without saying so.
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        const QString guess = gb(bytes);
        if (!gb.hasError())
            return guess;
    }
    return text;
}

// Splits at unescaped ';' and resolves the escapes of each component.
QStringList unescapeComponents(const QString& text, bool newlineEscapes)
{
    // Most values are one component without escapes: taken as they are.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('\\')))
        return {text};
    QStringList components;
    QString part;
    part.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(';')) {
            components.append(part);
            part.clear();
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char(';') || n == QLatin1Char(',') || n == QLatin1Char('\\')) {
                part += n;
                ++i;
            } else if (newlineEscapes && (n == QLatin1Char('n') || n == QLatin1Char('N'))) {
                part += QLatin1Char('\n');
                ++i;
            } else {
                part += c;
            }
        } else {
            part += c;
        }
    }
    components.append(part);
    return components;
}

VCardProperty decodeProperty(const RawLine& raw, const QByteArray& version)
{
    VCardProperty p;
    p.name = raw.name;
    QByteArray charset;
    bool qp = false;
    for (const auto& [key, value] : raw.params) {
        const QByteArray upper = value.toUpper();
        if (key == "CHARSET")
            charset = value;
        else if (key == "ENCODING" || (key == "TYPE" && upper == "QUOTED-PRINTABLE"))
            qp = qp || upper == "QUOTED-PRINTABLE";
        else if (key == "PREF")
            p.pref = value.toInt();
        else if (key == "TYPE") {
            for (const QByteArray& t : upper.split(','))
                p.types.append(QString::fromLatin1(t.trimmed()));
        }
    }
    if (p.types.contains(QLatin1String("PREF")) && p.pref > 1)
        p.pref = 1;
    const QByteArray bytes = qp ? decodeQuotedPrintable(raw.value) : raw.value;
    p.components = unescapeComponents(decodeCharset(bytes, charset), version != "2.1");
    return p;
}

// Properties the import never reads and whose values may be large.
bool isSkipped(const QByteArray& name)
{
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

QByteArray asUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return QString(utf16(bytes)).toUtf8();
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    return bytes;
}

} // namespace

QList<VCard> parseVCards(const QByteArray& input)
{
    QList<VCard> cards;
    int depth = 0; // inside nested cards (2.1 AGENT) nothing is taken
    VCard card;
    for (const QByteArray& line : logicalLines(asUtf8(input))) {
        const auto raw = splitLine(line);
        if (!raw)
            continue; // blank lines, 2.1 base64 continuation lines, noise between cards
        const bool begin = raw->name == "BEGIN";
        const bool end = !begin && raw->name == "END";
        const bool vcard = (begin || end) && raw->value.trimmed().toUpper() == "VCARD";
        if (begin && vcard) {
            if (depth++ == 0)
                card = VCard();
            continue;
        }
        if (end && vcard) {
            if (depth > 0 && --depth == 0)
                cards.append(card);
            continue;
        }
        if (depth != 1)
            continue;
        if (raw->name == "VERSION")
            card.version = raw->value.trimmed();
        else if (!isSkipped(raw->name))
            card.properties.append(decodeProperty(*raw, card.version));
    }
    if (depth > 0)
        cards.append(card);
    return cards;
}

std::optional<QDate> parseVCardDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4}|--)-?(\\d{2})-?(\\d{2})"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1) == QLatin1String("--") ? 1900 : match.captured(1).toInt();
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
