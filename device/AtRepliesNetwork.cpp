#include "AtFields.h"
#include "AtReplies.h"

#include <cctype>

namespace {

// The parenthesised groups of a +COPS=? list, quotes respected. A ')' outside any group closes the group
// before it once more: "(2,\"A\",\"A\",\"310260\"),2)" is that operator with <AcT> 2.
QList<QByteArray> groupsOf(const QByteArray& text)
{
    QList<QByteArray> groups;
    bool quoted = false;
    int depth = 0;
    QByteArray current;
    QByteArray outside; // what came since the last group closed
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '(') {
            ++depth;
            current.clear();
            outside.clear();
            continue;
        }
        if (!quoted && c == ')') {
            if (depth > 0)
                groups.append(current);
            else if (!groups.isEmpty() && !outside.trimmed().isEmpty())
                groups.last() += outside;
            depth = 0;
            outside.clear();
            continue;
        }
        if (depth > 0)
            current.append(c);
        else
            outside.append(c);
    }
    return groups;
}

bool hasQuote(const QByteArray& group)
{
    return group.contains('"');
}

} // namespace

// +CSQ: <rssi>,<ber>     (no blank after the colon and zero padding both occur)
std::optional<SignalQuality> parseCsq(QByteArrayView line)
{
    const auto body = atBody(line, "+CSQ");
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    const auto rssi = atInt(f.value(0));
    const auto ber = atInt(f.value(1));
    if (!rssi || !ber)
        return std::nullopt;
    return SignalQuality{*rssi, *ber};
}

namespace {

struct RawField {
    QByteArray text; // trimmed, without its quotes
    bool quoted = false;
};

QList<RawField> rawFields(const QByteArray& body)
{
    QList<RawField> out;
    for (const QByteArray& f : atFields(body)) // atFields drops one pair of quotes; the raw text tells
        out.append({f, false});
    qsizetype field = 0;
    bool inQuotes = false;
    bool sawQuote = false;
    for (const char c : body) {
        if (c == '"') {
            inQuotes = !inQuotes;
            sawQuote = true;
        } else if (c == ',' && !inQuotes) {
            if (field < out.size())
                out[field].quoted = sawQuote;
            ++field;
            sawQuote = false;
        }
    }
    if (field < out.size())
        out[field].quoted = sawQuote;
    return out;
}

// A location field: quoted, or hex with letters, or longer than the digits of <n>, <stat> and <AcT>
// (three at most, zero padded as "001").
bool looksLikeLocation(const RawField& f)
{
    if (f.quoted || f.text.size() > 3)
        return true;
    for (const char c : f.text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// Which form a line has:
//   solicited   <n>,<stat>                  2 fields
//               <n>,<stat>,<lac>,<ci>[,...] 4 or more, <lac> (the third) a string
//   unsolicited <stat>                      1 field
//               <stat>,<lac>,<ci>[,...]     3 or more, <lac> (the second) a string
// <n> is 0 to 3; where the shape does not tell, the caller's hint does.
bool solicitedForm(const QList<RawField>& f, bool hint)
{
    if (f.size() <= 1)
        return false;
    if (f.size() == 2)
        return true;
    // A quoted field is always <lac> or <ci>: the fields before the first one are <n>,<stat> or <stat>,
    // however wide the card padded them ("002,0011,\"1a2b\"").
    for (qsizetype i = 1; i < f.size() && i <= 2; ++i) {
        if (f[i].quoted)
            return i == 2;
    }
    if (looksLikeLocation(f[1]))
        return false;
    if (f.size() == 3) // an unsolicited code, unless a cut-off reply left its <lac> half-quoted
        return f[2].text.startsWith('"');
    if (looksLikeLocation(f[2]))
        return true;
    const auto first = atInt(f[0].text);
    if (!first || *first > 3)
        return false;
    return hint;
}

} // namespace

// <lac> and <ci> are hex, quoted or not, with leading zeros or blanks; an unreadable one stays -1.
std::optional<Registration> parseCreg(QByteArrayView line, QByteArrayView prefix, bool solicited)
{
    const auto body = atBody(line, prefix);
    if (!body || body->isEmpty())
        return std::nullopt;
    const QList<RawField> raw = rawFields(*body);
    QList<QByteArray> f;
    for (const RawField& r : raw)
        f.append(r.text);
    const bool withMode = solicitedForm(raw, solicited);
    const int first = withMode ? 1 : 0;
    Registration r;
    r.mode = withMode ? atIntOr(f, 0, -1) : -1;
    r.state = atIntOr(f, first, -1);
    if (r.state < 0 || (withMode && r.mode < 0))
        return std::nullopt;
    r.lac = atIntOr(f, first + 1, -1, 16);
    r.cellId = atIntOr(f, first + 2, -1, 16);
    r.act = atIntOr(f, first + 3, -1);
    return r;
}

std::optional<Registration> parseRegistrationReply(const QList<QByteArray>& lines, QByteArrayView prefix)
{
    std::optional<Registration> unsolicited;
    for (const QByteArray& line : lines) {
        const auto r = parseCreg(line, prefix, true);
        if (r && r->solicited())
            return r;
        if (r)
            unsolicited = r;
    }
    return unsolicited;
}

bool isRegistered(int state)
{
    return state == 1 || state == 5 || state == 6 || state == 7;
}

// +COPS: <mode>[,<format>,<oper>[,<AcT>]]
std::optional<OperatorSelection> parseCops(QByteArrayView line, bool ucs2)
{
    const auto body = atBody(line, "+COPS");
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    OperatorSelection s{atIntOr(f, 0, -1), atIntOr(f, 1, -1), atText(f.value(2), ucs2), atIntOr(f, 3, -1)};
    if (s.mode < 0)
        return std::nullopt;
    return s;
}

// +COPS: (<stat>,"<long>","<short>","<numeric>"[,<AcT>]),...[,,(<modes>),(<formats>)]
// Cards break this in many ways: one +COPS: line per operator, the list continued on the next line, empty
// or unquoted names, a stray ')' before <AcT>, no comma before the mode list. Every group with a quoted
// field and a numeric ID is an operator; the mode and format lists (numbers only) are not.
QList<NetworkOperator> parseCopsList(const QList<QByteArray>& lines, bool ucs2)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += atBody(line, "+COPS").value_or(line.trimmed()) + ',';
    QList<NetworkOperator> operators;
    for (const QByteArray& group : groupsOf(text)) {
        const QList<QByteArray> f = atFields(group);
        const auto state = atInt(f.value(0));
        if (!hasQuote(group) || f.size() < 4 || !state || f[3].isEmpty())
            continue;
        operators.append({*state, atText(f[1], ucs2), atText(f[2], ucs2), atNumber(f[3], ucs2), atIntOr(f, 4, -1)});
    }
    return operators;
}
