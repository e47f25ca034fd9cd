#include "AtFields.h"
#include "AtReplies.h"

namespace {

// One parenthesised group of a +COPS=? list, quotes respected.
QList<QByteArray> groupsOf(const QByteArray& text)
{
    QList<QByteArray> groups;
    bool quoted = false;
    int depth = 0;
    QByteArray current;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '(') {
            ++depth;
            current.clear();
            continue;
        }
        if (!quoted && c == ')') {
            if (depth > 0)
                groups.append(current);
            depth = 0;
            continue;
        }
        if (depth > 0)
            current.append(c);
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

// solicited:   +CREG: <n>,<stat>[,<lac>,<ci>[,<AcT>]]
// unsolicited: +CREG: <stat>[,<lac>,<ci>[,<AcT>]]
// <lac> and <ci> are hex, quoted or not, with leading zeros or blanks; an unreadable one stays -1.
std::optional<Registration> parseCreg(QByteArrayView line, QByteArrayView prefix, bool solicited)
{
    const auto body = atBody(line, prefix);
    if (!body)
        return std::nullopt;
    const QList<QByteArray> f = atFields(*body);
    const int first = solicited ? 1 : 0;
    Registration r;
    r.mode = solicited ? atIntOr(f, 0, -1) : -1;
    r.state = atIntOr(f, first, -1);
    if (r.state < 0)
        return std::nullopt;
    r.lac = atIntOr(f, first + 1, -1, 16);
    r.cellId = atIntOr(f, first + 2, -1, 16);
    r.act = atIntOr(f, first + 3, -1);
    return r;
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
