/*
 * Runs the SIM phone-book commands through a Card, turning its replies into a SimBook or a result
 * code, and trims names to fit the card.
 */
#include "SimPhoneBook.h"

#include "Card.h"

int readSimBook(Card& card, SimBook* book)
{
    const CardReply<SimContactLimits> limits = card.simContactLimits();
    // On failure the card's result is returned and `book` is left untouched.
    if (!limits.ok())
        return limits.result;
    const CardReply<QList<SimContact>> contacts = card.simContacts();
    if (!contacts.ok())
        return contacts.result;
    book->entries = contacts.value;
    // Positions are inclusive, so first 1 and last 250 give a capacity of 250.
    book->capacity = limits.value.last - limits.value.first + 1;
    book->nameLength = limits.value.nameLength;
    return DEV_OK;
}

int deleteSimEntry(Card& card, int position)
{
    return card.deleteSimContact(position);
}

int writeSimEntry(Card& card, const QString& name, const QString& number)
{
    return card.writeSimContact({0, name, number});
}

QString simName(const QString& name, int length)
{
    if (length < 0 || name.size() <= length)
        return name;
    qsizetype cut = length;
    // With length 3 and a surrogate pair at indexes 2 and 3, cut drops to 2 so half a character is
    // never kept.
    if (cut > 0 && name[cut - 1].isHighSurrogate())
        --cut;
    return name.left(cut);
}
