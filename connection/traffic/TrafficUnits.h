#pragma once

#include <QString>

// The units the program shows time, traffic and speed in.

// "hh:mm:ss" with as many hours as there are: totals of a month run past a day.
QString durationText(qint64 seconds);

// A decimal unit of bytes: kB, MB or GB.
struct ByteUnit {
    double bytes; // 1e3, 1e6 or 1e9
    int decimals; // as an amount in this unit is shown
    const char* name;
};
// The unit an amount of `bytes` is shown in.
ByteUnit byteUnitOf(double bytes);
// An amount of traffic in the decimal units people read: "850 kB", "3.0 MB", "1.25 GB".
QString megabytesText(qint64 bytes);
// A speed given in bytes per millisecond (which is decimal kilobytes a second): "308.2 kB/s", "1.25 MB/s".
QString speedText(double bytesPerMs);
