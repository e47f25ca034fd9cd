#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <array>

// Connection time and traffic, in whole seconds and whole decimal megabytes (1 000 000 bytes). Sums
// saturate at the largest 32-bit value instead of wrapping: the file holds signed 32-bit fields.
struct TrafficTriple {
    qint32 seconds = 0;
    qint32 downMB = 0;
    qint32 upMB = 0;
    friend bool operator==(const TrafficTriple&, const TrafficTriple&) = default;

    void add(const TrafficTriple& gain);
    bool isNegative() const { return seconds < 0 || downMB < 0 || upMB < 0; }
};

// The accumulated totals of timeFlow.dat: the running totals (everything ever counted), one entry per month
// number, one per calendar year, the totals of the last day that counted anything, and those of every
// other day that counted anything since the day history was first written.
//
// timeFlow.dat, big-endian 32-bit signed integers, no magic, no version:
//   header:  seconds, download MB, upload MB
//   then any number of records: tag, key, seconds, download MB, upload MB
//     tag 252: key is a month number 1-12
//     tag 254: key is a calendar year
//     tag 250: key is a day as yyyymmdd; the figures are that day's. It is also the last day anything was
//              counted, which tells the year a month entry belongs to (older readers skip this tag).
//     tag 248: key is a day as yyyymmdd other than the one of tag 250; the figures are that day's (the day
//              history; older readers skip this tag too, and keep it as a record of another tag).
//     any other tag: kept as it is and written back, so a newer writer's records survive.
// Months are written in ascending month order, then years in ascending year order, then the day record,
// then the day history in ascending day order, then the records of other tags. The last day is never in
// the history as well: a reader that knows only tag 250 moves it on as it always did, and what it wrote
// back of the history still reads as it was.
//
// Month entries are keyed by the month number alone, as the file always was; the day record dates them:
// a month at or before the last day's month belongs to the last day's year, a later month to the year
// before. An entry of an earlier year than the one being counted starts again from zero.
class TrafficTotals
{
public:
    TrafficTriple running;
    QMap<int, TrafficTriple> months;
    QMap<int, TrafficTriple> years;
    QDate lastDay; // invalid in a file written before the day record existed
    TrafficTriple dayTotals;
    // Every other day that counted anything (tag 248), before the last day unless the clock was turned back.
    QMap<QDate, TrafficTriple> days;

    enum class LoadResult { Loaded, Missing, Damaged };

    // Reads the file. A missing file leaves everything zero. A damaged file (truncated, a month outside
    // 1-12, an impossible day, a negative figure, a month, year or day given twice) keeps every figure that can be kept
    // (a repeated entry is added up); the file itself is then set aside as "<path>.damaged" before the next save, so
    // nothing it held is lost.
    LoadResult load(const QString& path);
    // Writes the file atomically (a temporary file renamed over it): a crash never leaves half a file.
    bool save(const QString& path, QString* error);

    QByteArray serialize() const;
    // The figures of `bytes` that can be kept; `damaged` tells whether anything was wrong.
    static TrafficTotals parse(const QByteArray& bytes, bool* damaged);

    // Adds a gain made on `day` to the running totals, to its day, month and year.
    void add(const QDate& day, const TrafficTriple& gain);

    // What the statistics show for the day, the month and the year of `today`: zero where nothing was
    // counted then. Any day of the history can be asked for.
    TrafficTriple dayOf(const QDate& today) const;
    TrafficTriple monthOf(const QDate& today) const;
    TrafficTriple yearOf(const QDate& today) const;

    // The year the entry of `month` was counted in: the last day dates it (the year of `today` in a file
    // written before the day record existed, where the months count as current).
    int yearOfMonthEntry(int month, const QDate& today) const;
    // The first day of the history, or the last day when there is no history yet; invalid when neither.
    QDate firstRecordedDay() const;

private:
    bool monthIsOf(int month, int year) const;

    QList<std::array<qint32, 5>> m_otherRecords;
    bool m_setAside = false; // the damaged original must be kept before it is replaced
};
