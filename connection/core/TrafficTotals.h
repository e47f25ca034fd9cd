#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Connection time and traffic, in whole seconds and whole decimal megabytes (1 000 000 bytes).
struct TrafficTriple {
    qint32 seconds = 0;
    qint32 downMB = 0;
    qint32 upMB = 0;
    friend bool operator==(const TrafficTriple&, const TrafficTriple&) = default;
};

// The accumulated totals of timeFlow.dat: the running totals, one entry per month number (1-12, shared by
// the same month of different years, as the file format keys them) and one per calendar year.
//
// timeFlow.dat, big-endian 32-bit signed integers, no magic, no version:
//   header:  seconds, download MB, upload MB
//   then any number of records: tag, key, seconds, download MB, upload MB
//     tag 252: key is a month number 1-12
//     tag 254: key is a calendar year
// Months are written in ascending month order, then years in ascending year order.
class TrafficTotals
{
public:
    TrafficTriple running;
    QMap<int, TrafficTriple> months;
    QMap<int, TrafficTriple> years;

    enum class LoadResult { Loaded, Missing, Damaged };

    // Reads the file. A missing file leaves everything zero. A damaged file (truncated, an unknown tag, a
    // month outside 1-12) keeps every record before the damage; the file itself is then set aside as
    // "<path>.damaged" before the next save, so nothing it held is lost.
    LoadResult load(const QString& path);
    // Writes the file atomically (a temporary file renamed over it): a crash never leaves half a file.
    bool save(const QString& path, QString* error);

    QByteArray serialize() const;
    // The records of `bytes` up to the first damage; `damaged` tells whether anything was left out.
    static TrafficTotals parse(const QByteArray& bytes, bool* damaged);

    // Adds a triple to the running totals, to `month` and to `year`.
    void add(int year, int month, const TrafficTriple& gain);

private:
    bool m_setAside = false; // the damaged original must be kept before it is replaced
};
