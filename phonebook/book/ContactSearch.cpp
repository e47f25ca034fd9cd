#include "ContactSearch.h"

namespace {

QString folded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out.toCaseFolded();
}

// The form of a number: its digits, and how it begins. "+44 7700" and "0044 7700" are international
// (digits "447700"); "07700" is national with the trunk prefix 0 (digits "7700").
struct NumberForm {
    QString digits;
    bool international = false;
    bool trunk = false;
};

NumberForm numberForm(const QString& text)
{
    NumberForm form;
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('+'))) {
        form.international = true;
    } else if (digits.startsWith(QLatin1String("00"))) {
        form.international = true;
        digits.remove(0, 2);
    } else if (digits.startsWith(QLatin1Char('0'))) {
        form.trunk = true;
        digits.remove(0, 1);
    }
    form.digits = digits;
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

// Whether `typed` begins `stored` once a country code of one to three digits is taken off one of them:
// "7700" (typed 07700) against "447700900123" (stored +44...), or "4477" (typed +4477) against "7700900123"
// (stored 07700...) or "861391234" (typed +86 139 1234) against "13912345678" (stored without a trunk 0).
bool sameAfterCountryCode(const QString& typed, const QString& stored, bool codeOnStored)
{
    for (int cc = 1; cc <= MaxCountryCode; ++cc) {
        const QString a = codeOnStored ? stored.mid(cc) : stored;
        const QString b = codeOnStored ? typed : typed.mid(cc);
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
    const NumberForm form = numberForm(text);
    m_digits = form.digits;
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
}

bool ContactSearch::matches(const QString& name, const QString& number) const
{
    if (m_name.isEmpty())
        return true;
    return folded(name).contains(m_name) || matchesNumber(number);
}

bool ContactSearch::matchesNumber(const QString& number) const
{
    if (m_digits.isEmpty())
        return false;
    const NumberForm form = numberForm(number);
    QString all = form.digits;
    if (form.trunk)
        all.prepend(QLatin1Char('0'));
    // The digits as typed, anywhere in the number ("4477" inside "+447700...", "0770" inside "07700...").
    const QString typed = m_trunk ? QLatin1Char('0') + m_digits : m_digits;
    if (all.contains(typed) || (m_international && form.digits.contains(m_digits)))
        return true;
    // Typed nationally, stored with the country code, or the other way round.
    if (m_trunk && form.international)
        return sameAfterCountryCode(m_digits, form.digits, true);
    if (m_international && !form.international)
        return sameAfterCountryCode(m_digits, form.digits, false);
    return false;
}
