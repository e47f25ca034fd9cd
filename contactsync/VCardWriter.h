#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One property to write: its name, its TYPE values, and its value as components separated by ';', each a
// list of values separated by ',' (RFC 2426 section 4): N is five components of one value each, CATEGORIES
// one component of as many values as there are categories, TEL one component of one value.
struct VCardOutProperty {
    QByteArray name;
    QStringList types;
    QList<QStringList> components;
};

// Writes vCard 3.0 (RFC 2426) in UTF-8:
//
//   card   := "BEGIN:VCARD" CRLF "VERSION:3.0" CRLF line* "END:VCARD" CRLF
//   line   := name [";TYPE=" type *("," type)] ":" value CRLF        (folded, see foldVCardLine)
//   value  := component *(";" component),  component := text *("," text)
//
// Each text is escaped (escapeVCardText). Names and types are written as given: they are the writer's own
// upper-case words, never user text.
QByteArray vcardCard(const QList<VCardOutProperty>& properties);

// A text value with "\" written as "\\", "," as "\,", ";" as "\;" and a line break (CRLF, CR or LF) as
// "\n", so that no user text can end a line or split a value.
QString escapeVCardText(const QString& text);

// One logical line (without its line break) as the physical lines of the file, each ended by CRLF: a line
// longer than 75 octets is folded by a CRLF and one space before the octet that would be the 76th, the space
// counting toward the next line's 75 (RFC 6350 section 3.2, which RFC 2426 section 2.6 shares); a fold
// never falls inside a UTF-8 sequence, so every physical line is valid UTF-8 on its own.
QByteArray foldVCardLine(const QByteArray& line);
