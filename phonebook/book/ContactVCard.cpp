/*
 * Turns phone-book contacts into vCard text. Each card gets FN and N first, then TEL, EMAIL and
 * NOTE only for fields with more than white space, and CATEGORIES only when the contact is in a
 * group. vcardCard writes each card, contactsVCard joins the cards in the given order, and
 * saveContactsVCard hands the bytes to saveWholeFile.
 */
#include "ContactVCard.h"

#include "SafeSave.h"
#include "VCardWriter.h"

namespace {

bool hasHan(const QString& text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// family;given;additional;prefix;suffix
QList<QStringList> structuredName(const QString& name)
{
    const QString whole = name.trimmed();
    const qsizetype space = whole.lastIndexOf(QLatin1Char(' '));
    // The split is at the last space, so "Mary Ann Lee" gives family "Lee" and given "Mary Ann"; a
    // single word or a name with Han characters stays whole.
    if (space < 0 || hasHan(whole))
        return {{whole}, {QString()}, {QString()}, {QString()}, {QString()}};
    return {{whole.mid(space + 1)}, {whole.left(space).trimmed()}, {QString()}, {QString()}, {QString()}};
}

void addText(QList<VCardOutProperty>& properties, const char* name, const QString& type, const QString& text)
{
    // Only the blank test trims; a kept field is written as stored.
    if (text.trimmed().isEmpty())
        return;
    properties.append({name, type.isEmpty() ? QStringList() : QStringList{type}, {{text}}});
}

QByteArray cardOf(const ContactCard& card)
{
    const Contact& c = card.contact;
    QList<VCardOutProperty> properties{{"FN", {}, {{c.name}}}, {"N", {}, structuredName(c.name)}};
    addText(properties, "TEL", QStringLiteral("CELL"), c.mobile);
    addText(properties, "TEL", QStringLiteral("WORK"), c.office);
    addText(properties, "TEL", QStringLiteral("HOME"), c.home);
    addText(properties, "EMAIL", QStringLiteral("INTERNET"), c.email);
    addText(properties, "NOTE", {}, c.note);
    if (!card.groups.isEmpty())
        properties.append({"CATEGORIES", {}, {card.groups}});
    return vcardCard(properties);
}

} // namespace

QByteArray contactsVCard(const QList<ContactCard>& cards)
{
    QByteArray out;
    for (const ContactCard& card : cards)
        out += cardOf(card);
    return out;
}

bool saveContactsVCard(const QString& path, const QList<ContactCard>& cards, QString* error)
{
    return saveWholeFile(path, contactsVCard(cards), error, false);
}
