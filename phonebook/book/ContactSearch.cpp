#include "ContactSearch.h"

namespace {

// `text` without white space and case-folded, written into `out` (whose room is reused).
void foldInto(QStringView text, QString& out)
{
    out.resize(0);
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    // Folded in place: the buffer is not shared, so no new one is made unless a character folds into two.
    out = std::move(out).toCaseFolded();
}

QString folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    foldInto(text, out);
    return out;
}

// How a number begins. "+44 7700" and "0044 7700" are international (digits "447700"); "07700" is national
// with the trunk prefix 0 (digits "7700").
struct NumberForm {
    bool international = false;
    bool trunk = false;
};

// The form of `text`, with its digits (without the "00" or trunk "0" the form takes off) written into
// `digits`.
NumberForm numberForm(QStringView text, QString& digits)
{
    NumberForm form;
    digits.resize(0);
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    if (text.trimmed().startsWith(QLatin1Char('+'))) {
        form.international = true;
    } else if (digits.startsWith(QLatin1String("00"))) {
        form.international = true;
        digits.remove(0, 2);
    } else if (digits.startsWith(QLatin1Char('0'))) {
        form.trunk = true;
        digits.remove(0, 1);
    }
    return form;
}

// Only digits, white space and the marks numbers are written with: anything else is a name.
bool readsAsNumber(const QString& text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!c.isSpace() && !QStringLiteral("+-().").contains(c))
            return false;
    }
    return digit;
}

// Country codes have one to three digits (ITU-T E.164).
constexpr int MaxCountryCode = 3;

// `text` without its first `count` characters; empty when it has no more.
QStringView after(QStringView text, int count)
{
    return count < text.size() ? text.sliced(count) : QStringView();
}

// Whether `typed` begins `stored` once a country code of one to three digits is taken off one of them:
// "7700" (typed 07700) against "447700900123" (stored +44...), or "4477" (typed +4477) against "7700900123"
// (stored 07700...) or "861391234" (typed +86 139 1234) against "13912345678" (stored without a trunk 0).
bool sameAfterCountryCode(QStringView typed, QStringView stored, bool codeOnStored)
{
    for (int cc = 1; cc <= MaxCountryCode; ++cc) {
        const QStringView a = codeOnStored ? after(stored, cc) : stored;
        const QStringView b = codeOnStored ? typed : after(typed, cc);
        if (!b.isEmpty() && a.startsWith(b))
            return true;
    }
    return false;
}

} // namespace

ContactSearch::ContactSearch(const QString& text) : m_name(folded(text))
{
    if (!readsAsNumber(text))
        return;
    const NumberForm form = numberForm(text, m_digits);
    m_international = form.international;
    m_trunk = form.trunk;
    if (m_digits.isEmpty()) {
        // "0" or "00" alone: the zeros are what is looked for.
        m_international = m_trunk = false;
        for (const QChar c : text) {
            if (c.isDigit())
                m_digits += c;
        }
    }
    m_typed = m_trunk ? QLatin1Char('0') + m_digits : m_digits;
}

bool ContactSearch::matches(QStringView name, QStringView number) const
{
    return findsEveryone() || matchesName(name) || matchesNumber(number);
}

bool ContactSearch::matchesName(QStringView name) const
{
    foldInto(name, m_foldedName);
    return m_foldedName.contains(m_name);
}

bool ContactSearch::matchesNumber(QStringView number) const
{
    if (m_digits.isEmpty())
        return false;
    const NumberForm form = numberForm(number, m_numberDigits);
    // The digits as typed, anywhere in the number ("4477" inside "+447700...", "0770" inside "07700...").
    m_numberAll.resize(0);
    if (form.trunk)
        m_numberAll.append(QLatin1Char('0'));
    m_numberAll.append(m_numberDigits);
    if (m_numberAll.contains(m_typed) || (m_international && m_numberDigits.contains(m_digits)))
        return true;
    // Typed nationally, stored with the country code, or the other way round.
    if (m_trunk && form.international)
        return sameAfterCountryCode(m_digits, m_numberDigits, true);
    if (m_international && !form.international)
        return sameAfterCountryCode(m_digits, m_numberDigits, false);
    return false;
}
