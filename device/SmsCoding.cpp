/*
 * Converts SMS fields between PDU octets and Qt types: semi-octet digit strings, seven-octet time
 * stamps, big-endian UTF-16 and its hex text. The digit table kNibbles and its inverse kNibbleOf
 * serve both directions of the semi-octet coding. zoneOfQuarters keeps a mutex-guarded cache of
 * zones that decodeTimestamp reads from any thread; the other functions hold no state.
 */
#include "SmsCoding.h"

#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace {

// Indexed by nibble value 0 to 14; 0x0F has no character because it is the filler, which decoding
// stops at before indexing.
constexpr char kNibbles[] = "0123456789*#abc";

// The nibble of each ASCII character that has one, -1 for the others.
constexpr auto kNibbleOf = [] {
    std::array<qint8, 128> t{};
    for (qint8& nibble : t)
        nibble = -1;
    // Stops at the terminating NUL, so 15 characters get a nibble; for example '#' gets 11.
    for (int nibble = 0; kNibbles[nibble]; ++nibble)
        t[static_cast<unsigned char>(kNibbles[nibble])] = static_cast<qint8>(nibble);
    return t;
}();

int nibbleOf(QChar c)
{
    return c.unicode() < 128 ? kNibbleOf[c.unicode()] : -1;
}

// The zone of a time stamp's offset, in quarter hours; an offset Qt cannot take (beyond 14 hours) is read as
// UTC. The time-stamp octet holds up to 7 tens and 15 units of quarters either way. Made once each: making a
// zone formats its name, which costs as much as the rest of a PDU's decoding.
QTimeZone zoneOfQuarters(int quarters)
{
    constexpr int Most = 7 * 10 + 15;
    static std::mutex lock;
    static std::array<QTimeZone, 2 * Most + 1> zones;
    static std::array<bool, 2 * Most + 1> made{};
    // Quarters run from -85 to 85, giving indices 0 to 170; for example -8 quarters (minus two
    // hours) lands at index 77.
    const std::size_t at = static_cast<std::size_t>(quarters + Most);
    const std::lock_guard guard(lock);
    if (!made[at]) {
        // For example 8 quarters gives 7200 seconds; 85 quarters (21¼ hours) is beyond Qt's range
        // and becomes UTC.
        const QTimeZone zone(quarters * 15 * 60);
        zones[at] = zone.isValid() ? zone : QTimeZone(0);
        made[at] = true;
    }
    return zones[at];
}

int bcd(unsigned char octet)
{
    // The low nibble holds the tens: octet 0x42 reads as 2 * 10 + 4 = 24.
    return (octet & 0x0f) * 10 + (octet >> 4);
}

} // namespace

QString decodeSemiOctets(QByteArrayView octets, int digits, QStringView prefix)
{
    // For example 3 octets with digits 5 give a limit of 5; with -1 the limit is 6.
    const qsizetype limit = digits >= 0 ? std::min<qsizetype>(digits, octets.size() * 2) : octets.size() * 2;
    QString out(prefix.size() + limit, Qt::Uninitialized);
    std::copy(prefix.begin(), prefix.end(), out.begin());
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + prefix.size();
    qsizetype count = 0;
    for (; count < limit; ++count) {
        const auto octet = static_cast<unsigned char>(octets[count / 2]);
        const int nibble = count % 2 ? octet >> 4 : octet & 0x0f;
        // The filler ends the digits early, and the resize below trims the unused room.
        if (nibble == 0x0f)
            break;
        to[count] = static_cast<char16_t>(kNibbles[nibble]);
    }
    out.resize(prefix.size() + count);
    return out;
}

std::optional<QByteArray> encodeSemiOctets(QStringView digits)
{
    // An odd count fills the last high nibble with 0xF: "123" gives 0x21 0xF3.
    QByteArray out((digits.size() + 1) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int low = nibbleOf(digits[i]);
        const int high = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0x0f;
        if (low < 0 || high < 0)
            return std::nullopt;
        out[i / 2] = static_cast<char>(low | (high << 4));
    }
    return out;
}

QDateTime decodeTimestamp(QByteArrayView seven, int* tzQuarters)
{
    const auto* o = reinterpret_cast<const unsigned char*>(seven.data());
    // The low three bits are the tens and the high nibble the units: 0x23 gives 3 * 10 + 2 = 32
    // quarters, eight hours.
    const int tz = (o[6] & 0x07) * 10 + (o[6] >> 4);
    *tzQuarters = (o[6] & 0x08) ? -tz : tz;
    const QDate date(2000 + bcd(o[0]), bcd(o[1]), bcd(o[2]));
    const QTime time(bcd(o[3]), bcd(o[4]), bcd(o[5]));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, zoneOfQuarters(*tzQuarters));
}

QByteArray encodeTimestamp(const QDateTime& time)
{
    const auto swapped = [](int value) { return static_cast<char>(((value % 10) << 4) | (value / 10)); };
    const QDate date = time.date();
    const QTime clock = time.time();
    const int quarters = time.offsetFromUtc() / (15 * 60);
    // 79 is the largest count whose tens digit fits the three bits below the sign bit: swapped(79)
    // gives 0x97, with bit 3 clear.
    const int zone = std::min(std::abs(quarters), 79);
    QByteArray seven;
    seven += swapped(std::clamp(date.year() - 2000, 0, 99));
    seven += swapped(date.month());
    seven += swapped(date.day());
    seven += swapped(clock.hour());
    seven += swapped(clock.minute());
    seven += swapped(clock.second());
    seven += static_cast<char>(swapped(zone) | (quarters < 0 ? 0x08 : 0));
    return seven;
}

QString decodeUcs2(QByteArrayView octets)
{
    QString out(octets.size() / 2, Qt::Uninitialized);
    qFromBigEndian<char16_t>(octets.data(), out.size(), out.data());
    return out;
}

QByteArray encodeUcs2(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // The high octet goes first; a character outside the BMP is written as its two surrogate
        // units.
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xff));
    }
    return out;
}

std::optional<QString> decodeUcs2Hex(QByteArrayView hex)
{
    // Each UTF-16 unit takes four hex digits, and any character that is not a hex digit makes the
    // whole text rejected.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return decodeUcs2(QByteArray::fromHex(hex.toByteArray()));
}

QByteArray encodeUcs2Hex(QStringView text)
{
    // For example "é" gives "00E9".
    return encodeUcs2(text).toHex().toUpper();
}
