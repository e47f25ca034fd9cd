/*
 * Answers numeric field codes with values read from one parsed vCard. vcardField switches on the
 * code and hands off to small readers: plain takes a property's whole value or one component,
 * firstTel picks a TEL line by predicate and preference, address joins ADR parts into lines, and
 * date turns BDAY-style values into a midnight date. A field the card lacks comes back through
 * none() as a null string, while a property that is present always goes through textOf.
 */
#include "VCardContact.h"

namespace {

SyncVariant none()
{
    return SyncVariant::string(std::nullopt);
}

SyncVariant textOf(const QString& text)
{
    // A present property whose text is null is given an empty literal in its place, so toSyncText
    // does not read it the same as a missing field.
    return syncString(text.isNull() ? QString(QLatin1String("")) : text);
}

QString component(const VCardProperty* p, int index)
{
    // QList::value gives a default QString past the end, so N written as "Doe" alone yields no
    // given-name component here.
    return p ? p->components.value(index) : QString();
}

bool hasCjk(const QString& text)
{
    // Code units are checked one by one, so characters outside the Basic Multilingual Plane never
    // match.
    for (const QChar c : text) {
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// N is family;given;additional;prefix;suffix. Chinese names go family first without a space.
QString nameFromN(const VCardProperty& n)
{
    const QString family = n.components.value(0).trimmed();
    const QString given = n.components.value(1).trimmed();
    // For example, family "王" and given "小明" give "王小明", while "Doe;John;Q;Dr.;Jr." gives "Dr.
    // John Q Doe Jr.".
    if (hasCjk(family + given))
        return family + given;
    QStringList parts;
    for (const QString& part : {n.components.value(3), given, n.components.value(2), family, n.components.value(4)}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(QLatin1Char(' '));
}

SyncVariant fullName(const VCard& card)
{
    // An FN of only blanks falls back to N.
    if (const VCardProperty* fn = card.first("FN"); fn && !fn->value().trimmed().isEmpty())
        return textOf(fn->value());
    if (const VCardProperty* n = card.first("N"))
        return textOf(nameFromN(*n));
    return none();
}

// A 4.0 value may be a tel: URI.
QString telNumber(const VCardProperty& p)
{
    QString number = p.value();
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4);
    return number;
}

bool isFax(const VCardProperty& p)
{
    return p.hasType("FAX");
}

// Kinds that say what a number is; VOICE, PREF, INTERNET and the like say nothing about that.
bool hasKind(const VCardProperty& p)
{
    for (const char* kind : {"HOME", "WORK", "CELL", "FAX", "PAGER", "CAR", "ISDN", "VIDEO", "MSG", "BBS", "MODEM",
                             "TEXTPHONE", "OTHER"}) {
        if (p.hasType(kind))
            return true;
    }
    return false;
}

// The first of the most preferred numbers that `pred` accepts, as card.all("TEL") orders them, found without
// building that list: the import asks this of every card for several fields.
template <typename Pred> SyncVariant firstTel(const VCard& card, Pred pred)
{
    const VCardProperty* best = nullptr;
    for (const VCardProperty& p : card.properties) {
        // The strict < keeps the earlier of two lines with equal pref, matching the stable sort in
        // all().
        if (p.name == "TEL" && (!best || p.pref < best->pref) && pred(p))
            best = &p;
    }
    return best ? textOf(telNumber(*best)) : none();
}

SyncVariant mobile(const VCard& card)
{
    const SyncVariant cell = firstTel(card, [](const VCardProperty& p) { return p.hasType("CELL"); });
    // A CELL line wins; otherwise a bare TEL, or one with only VOICE or PREF, stands in as the
    // mobile.
    return !cell.text ? firstTel(card, [](const VCardProperty& p) { return !hasKind(p); }) : cell;
}

SyncVariant email(const VCard& card, int index)
{
    const auto all = card.all("EMAIL");
    // all() puts preferred lines first, so code 1000 reads the most preferred address.
    return index < all.size() ? textOf(all[index]->value()) : none();
}

// ADR is pobox;extended;street;locality;region;code;country: the non-empty parts, one per line.
SyncVariant address(const VCard& card, const char* kind)
{
    // Only the first ADR carrying the kind counts, so unlabelled addresses fill neither 2008 nor
    // 2010; ";;1 Main St;Springfield;;12345;" becomes three lines.
    for (const VCardProperty* p : card.all("ADR")) {
        if (!p->hasType(kind))
            continue;
        QStringList lines;
        for (const QString& part : p->components) {
            if (!part.trimmed().isEmpty())
                lines.append(part.trimmed());
        }
        return textOf(lines.join(QLatin1Char('\n')));
    }
    return none();
}

SyncVariant date(const VCard& card, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        // Only the first name the card has is tried: an unparsable ANNIVERSARY leaves
        // X-ANNIVERSARY unread and yields a date variant with no value rather than a null string.
        if (const VCardProperty* p = card.first(name)) {
            const auto day = parseVCardDate(p->value());
            return syncDate(day ? QDateTime(*day, QTime(0, 0)) : QDateTime());
        }
    }
    return none();
}

SyncVariant plain(const VCard& card, const char* name, int index = -1)
{
    const VCardProperty* p = card.first(name);
    if (!p)
        return none();
    // An index of -1 takes the whole value, with components rejoined by ';'.
    return textOf(index < 0 ? p->value() : component(p, index));
}

} // namespace

SyncVariant vcardField(const VCard& card, int code)
{
    // Codes without a case, such as 4 or 105, fall to the default and read as a null string.
    switch (code) {
    case 1:
        return plain(card, "N", 0);
    case 2:
        return plain(card, "N", 1);
    case 3:
        return plain(card, "N", 2);
    case 5:
        return fullName(card);
    case 101:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("WORK") && isFax(p); });
    case 102:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("HOME") && !isFax(p); });
    case 103:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("HOME") && isFax(p); });
    case 104:
        return mobile(card);
    case 106:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("PAGER"); });
    case 111:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("CAR"); });
    case 112:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("ISDN"); });
    case 116:
        return firstTel(card, [](const VCardProperty& p) { return p.hasType("WORK") && !isFax(p); });
    case 1000:
    case 1001:
    case 1002:
        // Code 1001 asks for index 1, the second EMAIL in preference order.
        return email(card, code - 1000);
    case 2002:
        return plain(card, "ORG", 0);
    case 2004:
        return plain(card, "TITLE");
    case 2005:
        return plain(card, "ORG", 1);
    case 2008:
        return address(card, "WORK");
    case 2010:
        return address(card, "HOME");
    case 2012:
        return plain(card, "URL");
    case 2013:
        return date(card, {"BDAY"});
    case 2014:
        return date(card, {"ANNIVERSARY", "X-ANNIVERSARY"});
    case 2016:
        return plain(card, "NICKNAME");
    case 4086:
        return plain(card, "NOTE");
    default:
        return none();
    }
}
