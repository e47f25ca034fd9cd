#include "TrafficUnits.h"

#include <algorithm>

QString durationText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Decimal units (1 kB = 1000 bytes), as the operators count a data allowance; below a megabyte whole
// kilobytes, below a gigabyte one decimal, above it two. The thresholds sit where rounding would show
// "1000" of the smaller unit.
ByteUnit byteUnitOf(double bytes)
{
    if (bytes < 999.5e3)
        return {1e3, 0, "kB"};
    if (bytes < 999.95e6)
        return {1e6, 1, "MB"};
    return {1e9, 2, "GB"};
}

QString megabytesText(qint64 bytes)
{
    const double b = double(std::max<qint64>(bytes, 0));
    const ByteUnit unit = byteUnitOf(b);
    return QString::number(b / unit.bytes, 'f', unit.decimals) + QLatin1Char(' ') + QLatin1String(unit.name);
}

QString speedText(double bytesPerMs)
{
    const double kBps = std::max(bytesPerMs, 0.0); // bytes per millisecond are kilobytes per second
    if (kBps < 999.95)
        return QString::number(kBps, 'f', 1) + QStringLiteral(" kB/s");
    return QString::number(kBps / 1000, 'f', 2) + QStringLiteral(" MB/s");
}
