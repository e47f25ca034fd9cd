#pragma once

#include <QString>

// What the phone book's search field finds: a contact whose name holds the typed text anywhere (letter case
// and spaces ignored), or whose number holds the typed digits anywhere. Numbers are compared by their
// digits alone, so spaces, dashes and a leading "+" do not matter, and a number typed with its country code
// ("+44 7700 900123", "0044...") finds it written nationally ("07700 900123") and the other way round.
// An empty text (or only spaces) finds everyone.
class ContactSearch
{
public:
    explicit ContactSearch(const QString& text);

    bool matches(const QString& name, const QString& number) const;

private:
    bool matchesNumber(const QString& number) const;

    QString m_name;               // the text case-folded, without white space
    QString m_digits;             // the digits of a text that reads as a number; empty otherwise
    bool m_international = false; // typed with "+" or "00": m_digits starts with the country code
    bool m_trunk = false;         // typed with a single leading "0": m_digits is the national number after it
};
