#pragma once

#include <QString>
#include <QStringView>

// What the phone book's search field finds: a contact whose name holds the typed text anywhere (letter case
// and spaces ignored), or whose number holds the typed digits anywhere. Numbers are compared by their
// digits alone, so spaces, dashes and a leading "+" do not matter, and a number typed with its country code
// ("+44 7700 900123", "0044...") finds it written nationally ("07700 900123") and the other way round.
// An empty text (or only spaces) finds everyone.
//
// matches() is asked once per contact of the phone book, so it allocates nothing once its work buffers have
// grown to the longest name and number: one search belongs to one thread.
class ContactSearch
{
public:
    explicit ContactSearch(const QString& text);

    // True for every contact (an empty text): the caller need not ask per contact.
    bool findsEveryone() const { return m_name.isEmpty(); }
    bool matches(QStringView name, QStringView number) const;

private:
    bool matchesName(QStringView name) const;
    bool matchesNumber(QStringView number) const;

    QString m_name;               // the text case-folded, without white space
    QString m_digits;             // the digits of a text that reads as a number; empty otherwise
    QString m_typed;              // m_digits as typed: with the trunk 0 when it was typed with one
    bool m_international = false; // typed with "+" or "00": m_digits starts with the country code
    bool m_trunk = false;         // typed with a single leading "0": m_digits is the national number after it
    // Work buffers of matches(), kept between calls so that their room is reused.
    mutable QString m_foldedName;
    mutable QString m_numberDigits;
    mutable QString m_numberAll;
};
