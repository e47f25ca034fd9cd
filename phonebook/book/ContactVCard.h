#pragma once

#include "PhoneBookStore.h"

#include <QByteArray>
#include <QStringList>

// A contact as it leaves the phone book: its fields and the names of the groups it is in.
struct ContactCard {
    Contact contact;
    QStringList groups;
};

// The contacts as a vCard 3.0 file (VCardWriter): one card per contact, in the order given.
//
//   FN          the name, as the phone book shows it
//   N           family;given;;;  a name of two or more words without Chinese characters is split before its
//               last word ("Mary Lee" is Lee;Mary); any other name goes whole into the family name, which is
//               where a Chinese name starts (the phone book does not know where a surname ends)
//   TEL         TYPE=CELL the mobile number, TYPE=WORK the office phone, TYPE=HOME the home phone
//   EMAIL       TYPE=INTERNET
//   NOTE        the note
//   CATEGORIES  the groups, one value each
//
// A field the contact does not have is left out; FN and N are always there, as RFC 2426 asks.
QByteArray contactsVCard(const QList<ContactCard>& cards);

// Writes the file whole or not at all (a full disk keeps any earlier file), with the mode such a file would
// normally get; `error` says why it failed.
bool saveContactsVCard(const QString& path, const QList<ContactCard>& cards, QString* error);
