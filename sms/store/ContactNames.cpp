/*
 * Indexes the phone book's numbers by their last seven significant digits. nameOf() normalises a
 * query the same way, so it only compares numbers that share that tail.
 */
#include "ContactNames.h"

#include "PhoneBookStore.h"

void ContactNames::load(PhoneBookStore& book)
{
    clear();
    if (!book.open())
        return;
    for (const Contact& c : book.contacts()) {
        for (const QString* number : {&c.mobile, &c.office, &c.home})
            add(*number, c.name);
    }
}

void ContactNames::add(const QString& number, const QString& name)
{
    const QString digits = significant(number);
    if (digits.isEmpty() || name.trimmed().isEmpty())
        return;
    // A number shorter than seven digits is its own key, so "10086" only meets other "10086"
    // entries.
    QList<QPair<QString, QString>>& bucket = m_byTail[digits.right(TailLength)];
    for (const auto& entry : std::as_const(bucket)) {
        if (entry.first == digits)
            return; // the first contact of a number names it
    }
    bucket.append({digits, name});
}

void ContactNames::clear()
{
    m_byTail.clear();
}

QString ContactNames::nameOf(const QString& number) const
{
    const QString digits = significant(number);
    if (digits.isEmpty())
        return QString();
    const auto bucket = m_byTail.constFind(digits.right(TailLength));
    if (bucket == m_byTail.constEnd())
        return QString();
    const QString* best = nullptr;
    for (const auto& [known, name] : *bucket) {
        if (known == digits)
            return name;
        // One of them carries a country code the other lacks.
        if (!best && known.size() >= TailLength && digits.size() >= TailLength &&
            (known.endsWith(digits) || digits.endsWith(known)))
            best = &name;
    }
    return best ? *best : QString();
}

QString ContactNames::significant(const QString& number)
{
    QString digits;
    digits.reserve(number.size());
    bool international = false;
    for (const QChar c : number) {
        if (c.isSpace() || c == u'-' || c == u'(' || c == u')' || c == u'.')
            continue;
        // A plus only counts before the first digit and only once. A later one falls through to
        // the non-digit test and empties the result.
        if (c == u'+' && digits.isEmpty() && !international) {
            international = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return QString(); // a name as sender ("Bank"), not a number
        digits.append(c);
    }
    // For example, "+86 138-0013 8000" becomes "8613800138000", and "020 7946 0018" loses its
    // trunk 0 and becomes "2079460018".
    if (!international && digits.startsWith(QStringLiteral("00")))
        digits.remove(0, 2);
    else if (!international && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}
