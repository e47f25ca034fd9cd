#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// Field codings shared by the PDU codec and the AT replies: semi-octet digits, time stamps, UCS2.

// Digits of swapped semi-octets (low nibble first). Nibbles A..E are '*', '#', 'a', 'b', 'c'; F is the
// filler of an odd count. `digits` limits the count; -1 reads up to the filler. The text starts with `prefix`.
QString decodeSemiOctets(QByteArrayView octets, int digits, QStringView prefix = {});
// The semi-octets of a digit string ('0'..'9', '*', '#', 'a'..'c'); nullopt for any other character.
std::optional<QByteArray> encodeSemiOctets(QStringView digits);

// Seven swapped semi-octet pairs YY MM DD hh mm ss TZ; the time zone counts quarter hours, bit 3 of its
// octet being the sign. An impossible date gives an invalid QDateTime.
QDateTime decodeTimestamp(QByteArrayView seven, int* tzQuarters);
// The same seven octets for a time in its own offset from UTC (years 2000 to 2099; others are clamped).
QByteArray encodeTimestamp(const QDateTime& time);

// Big-endian UTF-16; an odd trailing octet is dropped.
QString decodeUcs2(QByteArrayView octets);
QByteArray encodeUcs2(QStringView text);

// Hex text of big-endian UTF-16 (what a card sends with +CSCS="UCS2"); nullopt when `hex` is not that.
std::optional<QString> decodeUcs2Hex(QByteArrayView hex);
QByteArray encodeUcs2Hex(QStringView text);
