#include "VCardReader.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <string_view>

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
    // The first of the most preferred, as all() orders them, without building the list.
    const VCardProperty* best = nullptr;
    for (const VCardProperty& p : properties) {
        if (p.name == name && (!best || p.pref < best->pref))
            best = &p;
    }
    return best;
}

namespace {

// A parsed but not yet decoded line; every part is a view into the logical line.
struct RawLine {
    QByteArrayView name;                                                  // without its group, as written
    QVarLengthArray<std::pair<QByteArrayView, QByteArrayView>, 4> params; // bare 2.1 parameters have key "TYPE"
    QByteArrayView value;
};

// ASCII case-insensitive equality with a keyword written in upper case.
bool sameWord(QByteArrayView a, std::string_view upper)
{
    if (a.size() != static_cast<qsizetype>(upper.size()))
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char c = a[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != upper[static_cast<std::size_t>(i)])
            return false;
    }
    return true;
}

// The names and types nearly every card has, shared instead of allocated once per line.
QByteArray propertyName(QByteArrayView name)
{
    static const QByteArray known[] = {"FN", "N", "TEL", "EMAIL", "ADR", "ORG", "TITLE", "NOTE", "BDAY", "URL"};
    for (const QByteArray& k : known) {
        if (sameWord(name, std::string_view(k.constData(), static_cast<std::size_t>(k.size()))))
            return k;
    }
    return name.toByteArray().toUpper();
}

QString typeName(QByteArrayView type)
{
    static const QString known[] = {QStringLiteral("CELL"),  QStringLiteral("HOME"),     QStringLiteral("WORK"),
                                    QStringLiteral("VOICE"), QStringLiteral("INTERNET"), QStringLiteral("PREF"),
                                    QStringLiteral("FAX"),   QStringLiteral("OTHER")};
    static const std::string_view words[] = {"CELL", "HOME", "WORK", "VOICE", "INTERNET", "PREF", "FAX", "OTHER"};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        if (sameWord(type, words[i]))
            return known[i];
    }
    return QString::fromLatin1(type.toByteArray().toUpper());
}

// A property's first type goes into a list shared by every property of that one type (TEL;TYPE=CELL and the
// like): a list allocated per property is one more block for each card to make and, at the end, to free.
void appendType(QStringList& types, const QString& type)
{
    static const QStringList single[] = {
        {QStringLiteral("CELL")},     {QStringLiteral("HOME")}, {QStringLiteral("WORK")}, {QStringLiteral("VOICE")},
        {QStringLiteral("INTERNET")}, {QStringLiteral("PREF")}, {QStringLiteral("FAX")},  {QStringLiteral("OTHER")}};
    if (types.isEmpty()) {
        for (const QStringList& list : single) {
            if (list.first() == type) {
                types = list;
                return;
            }
        }
    }
    types.append(type);
}

bool isQuotedPrintable(QByteArrayView head)
{
    // Nearly every line's head has no '-', which the word needs: one fast scan answers those.
    return head.contains('-') && head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Physical lines joined into logical ones: folding and quoted-printable soft breaks undone. A line that
// needed no joining is a view into the input; a joined one lives in a buffer of the reader, so each view
// holds until the next call. Each byte is looked at a fixed number of times: the ':' that ends a line's
// name and parameters is searched for only in the part appended last, so a long line folded a hundred
// thousand times costs no more than the same line unfolded.
class LogicalLines
{
public:
    LogicalLines(QByteArrayView bytes, const std::function<bool()>& cancelled) : m_bytes(bytes), m_cancelled(cancelled)
    {
    }

    // False at the end of the input, and once `cancelled` said so.
    bool next(QByteArrayView* line)
    {
        for (;;) {
            if (m_pos > m_bytes.size() || isCancelled()) {
                if (m_current.isEmpty() || m_stopped)
                    return false;
                *line = m_current;
                m_current = {};
                return true;
            }
            const QByteArrayView physical = nextPhysical();
            const bool folded = !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t');
            if (m_softBreak) {
                append(physical);
            } else if (folded && !m_current.isEmpty()) {
                append(physical.sliced(1));
            } else {
                const QByteArrayView finished = m_current;
                m_current = physical;
                m_colon = physical.indexOf(':');
                m_quotedPrintable = m_colon > 0 && isQuotedPrintable(physical.first(m_colon));
                updateSoftBreak();
                if (!finished.isEmpty()) {
                    *line = finished;
                    return true;
                }
                continue;
            }
            updateSoftBreak();
        }
    }

    bool stopped() const { return m_stopped; }

private:
    // Asked once every few thousand physical lines: cheap enough, and soon enough to stop in milliseconds.
    bool isCancelled()
    {
        if (!m_stopped && m_cancelled && ++m_sinceAsked >= 4096) {
            m_sinceAsked = 0;
            m_stopped = m_cancelled();
        }
        return m_stopped;
    }

    // Lines end in LF or CRLF; the piece after the last line break is a line too.
    QByteArrayView nextPhysical()
    {
        const qsizetype start = m_pos;
        qsizetype end = m_bytes.indexOf('\n', start);
        if (end < 0)
            end = m_bytes.size();
        m_pos = end + 1;
        QByteArrayView physical = m_bytes.sliced(start, end - start);
        if (physical.endsWith('\r'))
            physical.chop(1);
        return physical;
    }

    void append(QByteArrayView more)
    {
        // The line being finished may still be read by the caller: it is a view into the input or into the
        // buffer, and the buffer is rewritten only for the line after it.
        if (m_current.data() != m_joined.constData() || m_current.isEmpty())
            m_joined = m_current.toByteArray();
        else
            m_joined.truncate(m_current.size());
        const qsizetype before = m_joined.size();
        m_joined.append(more);
        m_current = m_joined;
        if (m_colon < 0) {
            const qsizetype colon = more.indexOf(':');
            if (colon >= 0) {
                m_colon = before + colon;
                m_quotedPrintable = m_colon > 0 && isQuotedPrintable(m_current.first(m_colon));
            }
        }
    }

    void updateSoftBreak()
    {
        m_softBreak = m_quotedPrintable && m_current.endsWith('=');
        if (m_softBreak)
            m_current.chop(1);
    }

    QByteArrayView m_bytes;
    const std::function<bool()>& m_cancelled;
    qsizetype m_pos = 0;
    QByteArrayView m_current;
    QByteArray m_joined;
    qsizetype m_colon = -1;         // the first ':' of the current line, or -1
    bool m_quotedPrintable = false; // the current line's parameters say QUOTED-PRINTABLE
    bool m_softBreak = false;
    bool m_stopped = false;
    int m_sinceAsked = 0;
};

QByteArrayView withoutGroup(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 ? name.sliced(dot + 1) : name;
}

std::optional<RawLine> splitLine(QByteArrayView line)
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
    raw.value = line.sliced(colon + 1);
    const QByteArrayView head = line.first(colon);
    // Parameters are separated by ';' outside double quotes.
    qsizetype start = 0;
    quoted = false;
    bool first = true;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted))
            continue;
        const QByteArrayView part = head.sliced(start, i - start);
        start = i + 1;
        if (first) {
            raw.name = withoutGroup(part.trimmed());
            first = false;
            continue;
        }
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) {
            raw.params.append({QByteArrayView("TYPE"), part.trimmed()});
            continue;
        }
        QByteArrayView value = part.sliced(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        raw.params.append({part.first(eq).trimmed(), value});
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

QString decodeCharset(QByteArrayView bytes, const QByteArray& charset)
{
    // Plain ASCII reads the same in every charset that extends it (all but the 7-bit escape encodings such
    // as ISO-2022-JP and UTF-7, and the wide ones).
    const auto extends = [](const QByteArray& upper) {
        return !upper.contains("2022") && !upper.startsWith("UTF-7") && !upper.startsWith("UTF-16") &&
               !upper.startsWith("UTF-32") && !upper.startsWith("UCS");
    };
    const bool extendsAscii = charset.isEmpty() || extends(charset.toUpper());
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

// A value with ';' but no escapes (N, ADR, ORG): each component is a piece of the text, made in one go.
QStringList splitComponents(const QString& text)
{
    QStringList components;
    components.reserve(text.count(QLatin1Char(';')) + 1);
    for (qsizetype start = 0;;) {
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), start);
        const qsizetype end = semicolon < 0 ? text.size() : semicolon;
        components.append(end > start ? text.sliced(start, end - start) : QString());
        if (semicolon < 0)
            return components;
        start = semicolon + 1;
    }
}

// Splits at unescaped ';' and resolves the escapes of each component.
QStringList unescapeComponents(const QString& text, bool newlineEscapes)
{
    // Most values are one component without escapes: taken as they are.
    const bool semicolon = text.contains(QLatin1Char(';'));
    const bool escapes = text.contains(QLatin1Char('\\'));
    if (!semicolon && !escapes)
        return {text};
    if (!escapes)
        return splitComponents(text);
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

VCardProperty decodeProperty(const RawLine& raw, bool newlineEscapes)
{
    VCardProperty p;
    p.name = propertyName(raw.name);
    QByteArray charset;
    bool qp = false;
    for (const auto& [key, value] : raw.params) {
        if (sameWord(key, "CHARSET"))
            charset = value.toByteArray();
        else if (sameWord(key, "ENCODING") || (sameWord(key, "TYPE") && sameWord(value, "QUOTED-PRINTABLE")))
            qp = qp || sameWord(value, "QUOTED-PRINTABLE");
        else if (sameWord(key, "PREF"))
            p.pref = value.toByteArray().toInt();
        else if (sameWord(key, "TYPE")) {
            for (qsizetype start = 0; start <= value.size();) {
                qsizetype comma = value.indexOf(',', start);
                if (comma < 0)
                    comma = value.size();
                appendType(p.types, typeName(value.sliced(start, comma - start).trimmed()));
                start = comma + 1;
            }
        }
    }
    if (p.pref > 1 && p.types.contains(QLatin1String("PREF")))
        p.pref = 1;
    const QString text =
        qp ? decodeCharset(decodeQuotedPrintable(raw.value.toByteArray()), charset) : decodeCharset(raw.value, charset);
    p.components = unescapeComponents(text, newlineEscapes);
    return p;
}

// Properties the import never reads and whose values may be large.
bool isSkipped(QByteArrayView name)
{
    return sameWord(name, "PHOTO") || sameWord(name, "LOGO") || sameWord(name, "SOUND") || sameWord(name, "KEY");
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

struct VCardStream::State {
    State(const QByteArray& input, std::function<bool()> cancelledBy)
        : bytes(asUtf8(input)), cancelled(std::move(cancelledBy)), lines(bytes, cancelled)
    {
    }
    const QByteArray bytes;
    const std::function<bool()> cancelled;
    LogicalLines lines;
    int depth = 0; // inside nested cards (2.1 AGENT) nothing is taken
    VCard card;
};

VCardStream::VCardStream(const QByteArray& bytes, std::function<bool()> cancelled)
    : m_state(std::make_unique<State>(bytes, std::move(cancelled)))
{
}

VCardStream::~VCardStream() = default;

bool VCardStream::stopped() const
{
    return m_state->lines.stopped();
}

bool VCardStream::next(VCard* out)
{
    State& s = *m_state;
    QByteArrayView line;
    while (s.lines.next(&line)) {
        const auto raw = splitLine(line);
        if (!raw)
            continue; // blank lines, 2.1 base64 continuation lines, noise between cards
        const bool begin = sameWord(raw->name, "BEGIN");
        const bool end = !begin && sameWord(raw->name, "END");
        const bool vcard = (begin || end) && sameWord(raw->value.trimmed(), "VCARD");
        if (begin && vcard) {
            if (s.depth++ == 0)
                s.card = VCard();
            continue;
        }
        if (end && vcard) {
            if (s.depth > 0 && --s.depth == 0) {
                *out = std::move(s.card);
                return true;
            }
            continue;
        }
        if (s.depth != 1)
            continue;
        if (sameWord(raw->name, "VERSION"))
            s.card.version = raw->value.trimmed().toByteArray();
        else if (!isSkipped(raw->name))
            s.card.properties.append(decodeProperty(*raw, s.card.version != "2.1"));
    }
    // A card left open at the end counts, unless the reading was stopped.
    if (s.depth > 0 && !s.lines.stopped()) {
        s.depth = 0;
        *out = std::move(s.card);
        return true;
    }
    return false;
}

QList<VCard> parseVCards(const QByteArray& input, const std::function<bool()>& cancelled)
{
    QList<VCard> cards;
    VCardStream stream(input, cancelled);
    VCard card;
    while (stream.next(&card))
        cards.append(std::move(card));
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
