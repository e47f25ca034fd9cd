#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Field helpers shared by the AT reply parsers.

// The body of an information line "<prefix>: body" (the space after the colon is optional, as some cards
// leave it out); nullopt when `line` does not start with `prefix` and a colon.
std::optional<QByteArray> atBody(QByteArrayView line, QByteArrayView prefix);

// Splits at commas outside double quotes; each field is trimmed and loses one pair of enclosing quotes.
// A string with quotes inside ("Do"nnes") keeps them: only the outermost pair goes.
QList<QByteArray> atFields(QByteArrayView body);

// A decimal (or hex) integer field; nullopt when empty or not a number. Leading zeros are fine ("031").
std::optional<int> atInt(const QByteArray& field, int base = 10);
int atIntOr(const QList<QByteArray>& fields, int index, int fallback, int base = 10);

// Text of a string field the card sent in its character set: with +CSCS="UCS2" strings are hex of UTF-16;
// a field that is not valid UCS2 hex is taken as it stands (some cards send plain text all the same).
QString atText(const QByteArray& field, bool ucs2);

// A phone number in the card's character set: UCS2 hex only where it decodes to dial characters.
QString atNumber(const QByteArray& field, bool ucs2);
