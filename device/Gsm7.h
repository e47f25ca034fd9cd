#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038), and the packing of septets into
// octets. A septet array holds one code (0..127) per byte; extension characters take two codes, ESC (0x1B)
// and the character's code.

inline constexpr char Gsm7Escape = 0x1b;

// Septet codes of `text`; nullopt when a character is in neither table.
std::optional<QByteArray> gsm7Encode(QStringView text);

// Septets the text takes, -1 when a character is in neither table.
int gsm7Septets(QStringView text);

// packSeptets(*gsm7Encode(text), septetOffset) in one step; the septet count goes to `septets`.
std::optional<QByteArray> gsm7EncodePacked(QStringView text, int septetOffset = 0, int* septets = nullptr);

// Septets one character costs (1, 2 for an extension character), 0 when it has no GSM 7-bit code.
int gsm7Cost(char32_t ch);

// Text of a septet array. An ESC before a code without an extension character shows the basic character
// of that code, as the alphabet prescribes; ESC ESC and a trailing ESC show a space.
QString gsm7Decode(const QByteArray& septets);

// gsm7Decode(unpackSeptets(octets, count, septetOffset)) in one step, without the septet array.
QString gsm7DecodePacked(QByteArrayView octets, int count, int septetOffset = 0);

// Packs septets into octets, least significant bit first, the first septet starting `septetOffset`
// septets into the output (the room a user-data header and its fill bits take). The bytes before that
// position are zero.
QByteArray packSeptets(const QByteArray& septets, int septetOffset = 0);

// Reads `count` septets starting `septetOffset` septets into `octets`; the caller has checked that
// `octets` holds them.
QByteArray unpackSeptets(const QByteArray& octets, int count, int septetOffset = 0);

// Octets that `septets` septets occupy when packed.
inline int septetOctets(int septets)
{
    return (septets * 7 + 7) / 8;
}
