#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class PhoneBookStore;

// The phone book's names by number, for the message list. A number matches with and without its country
// code or trunk prefix: "+86 138 0013 8000", "008613800138000" and "13800138000" are one number, and so
// are "+44 20 7946 0018" and "020 7946 0018". Short numbers (service codes such as 10086) match only
// whole.
class ContactNames
{
public:
    // Every contact's mobile, office and home number.
    void load(PhoneBookStore& book);
    void add(const QString& number, const QString& name);
    void clear();
    bool isEmpty() const { return m_byTail.isEmpty(); }

    // The name of the contact with that number, or an empty string.
    QString nameOf(const QString& number) const;

    // The digits that identify a number: dial characters only, without "+", an international "00" or a
    // trunk "0".
    static QString significant(const QString& number);

private:
    // Numbers at least this long match when one ends with the other: a national number is never shorter.
    static constexpr int TailLength = 7;
    // Keyed by the last digits (or the whole of a shorter number): significant number and name.
    QHash<QString, QList<QPair<QString, QString>>> m_byTail;
};
