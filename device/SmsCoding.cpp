#include "SmsCoding.h"

#include <algorithm>
#include <cstdlib>

#include <QTimeZone>

#include <cctype>
#include <cstring>

namespace {

constexpr char kNibbles[] = "0123456789*#abc";

int nibbleOf(QChar c)
{
    const char* at = std::strchr(kNibbles, c.toLatin1());
    return (c.unicode() < 128 && c.unicode() != 0 && at) ? static_cast<int>(at - kNibbles) : -1;
}

int bcd(unsigned char octet)
{
    return (octet & 0x0f) * 10 + (octet >> 4);
}

} // namespace

QString decodeSemiOctets(const QByteArray& octets, int digits)
{
    QString out;
    for (const char c : octets) {
        const unsigned char octet = static_cast<unsigned char>(c);
        for (const int nibble : {octet & 0x0f, octet >> 4}) {
            if (nibble == 0x0f || (digits >= 0 && out.size() >= digits))
                return out;
            out.append(QLatin1Char(kNibbles[nibble]));
        }
    }
    return out;
}

std::optional<QByteArray> encodeSemiOctets(QStringView digits)
{
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int low = nibbleOf(digits[i]);
        const int high = i + 1 < digits.size() ? nibbleOf(digits[i + 1]) : 0x0f;
        if (low < 0 || high < 0)
            return std::nullopt;
        out.append(static_cast<char>(low | (high << 4)));
    }
    return out;
}

QDateTime decodeTimestamp(const QByteArray& seven, int* tzQuarters)
{
    const auto* o = reinterpret_cast<const unsigned char*>(seven.constData());
    const int tz = (o[6] & 0x07) * 10 + (o[6] >> 4);
    *tzQuarters = (o[6] & 0x08) ? -tz : tz;
    const QDate date(2000 + bcd(o[0]), bcd(o[1]), bcd(o[2]));
    const QTime time(bcd(o[3]), bcd(o[4]), bcd(o[5]));
    if (!date.isValid() || !time.isValid())
        return {};
    const QTimeZone zone(*tzQuarters * 15 * 60);
    return QDateTime(date, time, zone.isValid() ? zone : QTimeZone(0));
}

QByteArray encodeTimestamp(const QDateTime& time)
{
    const auto swapped = [](int value) { return static_cast<char>(((value % 10) << 4) | (value / 10)); };
    const QDate date = time.date();
    const QTime clock = time.time();
    const int quarters = time.offsetFromUtc() / (15 * 60);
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

QString decodeUcs2(const QByteArray& octets)
{
    QString out;
    out.reserve(octets.size() / 2);
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2) {
        const auto unit = static_cast<char16_t>((static_cast<unsigned char>(octets[i]) << 8) |
                                                static_cast<unsigned char>(octets[i + 1]));
        out.append(QChar(unit));
    }
    return out;
}

QByteArray encodeUcs2(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xff));
    }
    return out;
}

std::optional<QString> decodeUcs2Hex(QByteArrayView hex)
{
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
    return encodeUcs2(text).toHex().toUpper();
}
