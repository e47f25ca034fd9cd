/*
 * Reads and writes timeFlow.dat with QDataStream, whose default big-endian order matches the file,
 * and keeps the totals by day, month number and year. parse reads record by record; it drops or
 * merges what it cannot keep as it is and reports that through `damaged`, and load turns that into
 * m_setAside so that save copies the original to "<path>.damaged" before it writes anything.
 * serialize writes the records back in the documented order, followed by any records of unknown
 * tags exactly as they were read. add spreads each gain over the running totals, the month, the
 * year and the day, and monthIsOf uses lastDay to decide whether a month entry is current.
 */
#include "TrafficTotals.h"

#include "SafeSave.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <limits>

namespace {

constexpr qint32 kMonthTag = 252;
constexpr qint32 kYearTag = 254;
constexpr qint32 kDayTag = 250;
constexpr qint32 kHistoryTag = 248;

// The sum is taken in 64 bits, where it cannot overflow, and then clamped: 2147483000 + 1000 gives
// 2147483647.
qint32 saturatedSum(qint32 a, qint32 b)
{
    const qint64 sum = qint64(a) + qint64(b);
    return qint32(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void writeRecord(QDataStream& out, qint32 tag, qint32 key, const TrafficTriple& t)
{
    // Five qint32 fields make every record 20 bytes.
    out << tag << key << t.seconds << t.downMB << t.upMB;
}

qint32 dayKey(const QDate& day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

QDate dayFromKey(qint32 key)
{
    // A key of 0 or less gives an invalid date, and so does a positive key that names no day, such
    // as month 13; parse counts either one as damage.
    return key > 0 ? QDate(key / 10000, key / 100 % 100, key % 100) : QDate();
}

// Puts a record's figures under `key`; a key seen before is damage, and both figures are kept by adding
// them up.
template <typename Key> void put(QMap<Key, TrafficTriple>& map, const Key& key, const TrafficTriple& t, bool* damaged)
{
    auto it = map.find(key);
    if (it == map.end()) {
        map.insert(key, t);
        return;
    }
    *damaged = true;
    // A key given twice is merged with the saturating add, so neither figure is lost.
    it->add(t);
}

} // namespace

void TrafficTriple::add(const TrafficTriple& gain)
{
    seconds = saturatedSum(seconds, gain.seconds);
    downMB = saturatedSum(downMB, gain.downMB);
    upMB = saturatedSum(upMB, gain.upMB);
}

TrafficTotals TrafficTotals::parse(const QByteArray& bytes, bool* damaged)
{
    TrafficTotals totals;
    *damaged = false;
    QDataStream in(bytes);
    in >> totals.running.seconds >> totals.running.downMB >> totals.running.upMB;
    // A header that is cut short leaves everything at zero, and only a non-empty file counts as
    // damaged, so a freshly created empty file loads cleanly.
    if (in.status() != QDataStream::Ok) {
        *damaged = !bytes.isEmpty();
        return TrafficTotals{};
    }
    // A negative header is cleared but reading goes on, since the records that follow are still
    // aligned.
    if (totals.running.isNegative()) {
        *damaged = true;
        totals.running = {};
    }
    bool haveDay = false;
    while (!in.atEnd()) {
        qint32 tag = 0;
        qint32 key = 0;
        TrafficTriple t;
        in >> tag >> key >> t.seconds >> t.downMB >> t.upMB;
        if (in.status() != QDataStream::Ok) {
            *damaged = true; // cut short: nothing after it can be read
            break;
        }
        // A record with a negative figure is skipped whole; the next read still starts on a record
        // boundary.
        if (t.isNegative()) {
            *damaged = true;
            continue;
        }
        if (tag == kMonthTag) {
            if (key < 1 || key > 12)
                *damaged = true;
            else
                put(totals.months, key, t, damaged);
        } else if (tag == kYearTag) {
            put(totals.years, key, t, damaged);
        } else if (tag == kDayTag) {
            const QDate day = dayFromKey(key);
            // Only the first valid day record is kept, and any later one is damage.
            if (!day.isValid() || haveDay) {
                *damaged = true;
                continue;
            }
            haveDay = true;
            totals.lastDay = day;
            totals.dayTotals = t;
        } else if (tag == kHistoryTag) {
            const QDate day = dayFromKey(key);
            if (!day.isValid())
                *damaged = true;
            else
                put(totals.days, day, t, damaged);
        } else {
            // Unknown tags are stored field for field and written back by serialize.
            totals.m_otherRecords.append({tag, key, t.seconds, t.downMB, t.upMB});
        }
    }
    // The last day written in the history as well is a day given twice: both figures are kept, in the
    // day record.
    if (const auto it = totals.days.constFind(totals.lastDay); haveDay && it != totals.days.cend()) {
        *damaged = true;
        totals.dayTotals.add(*it);
        totals.days.erase(it);
    }
    return totals;
}

TrafficTotals::LoadResult TrafficTotals::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = TrafficTotals{};
        // A file that exists but cannot be opened is reported as Damaged and marked to be copied
        // aside, while a file that is absent is Missing.
        m_setAside = file.exists(); // there but unreadable: keep it out of harm's way too
        return file.exists() ? LoadResult::Damaged : LoadResult::Missing;
    }
    bool damaged = false;
    *this = parse(file.readAll(), &damaged);
    m_setAside = damaged;
    return damaged ? LoadResult::Damaged : LoadResult::Loaded;
}

QByteArray TrafficTotals::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << running.seconds << running.downMB << running.upMB;
    for (auto it = months.cbegin(); it != months.cend(); ++it)
        writeRecord(out, kMonthTag, it.key(), it.value());
    for (auto it = years.cbegin(); it != years.cend(); ++it)
        writeRecord(out, kYearTag, it.key(), it.value());
    // With no lastDay no day record is written, so a file that had none gains none until add sets
    // one.
    if (lastDay.isValid())
        writeRecord(out, kDayTag, dayKey(lastDay), dayTotals);
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        writeRecord(out, kHistoryTag, dayKey(it.key()), it.value());
    // Records of other tags go last, five fields each, as they were read.
    for (const auto& record : m_otherRecords) {
        for (qint32 field : record)
            out << field;
    }
    return bytes;
}

bool TrafficTotals::save(const QString& path, QString* error)
{
    if (m_setAside && QFile::exists(path)) {
        const QString aside = path + QStringLiteral(".damaged");
        // QFile::copy does not overwrite an existing file, so an older copy is removed first.
        QFile::remove(aside);
        if (!QFile::copy(path, aside)) {
            if (error)
                *error = QStringLiteral("cannot keep a copy of the damaged %1").arg(path);
            return false;
        }
    }
    if (!saveWholeFile(path, serialize(), error))
        return false;
    // The flag is cleared only once the write has succeeded, so a failed save copies the original
    // aside again next time.
    m_setAside = false;
    return true;
}

int TrafficTotals::yearOfMonthEntry(int month, const QDate& today) const
{
    // With lastDay in month 3 of year Y, month 2 belongs to Y and month 11 to Y - 1.
    const QDate dating = lastDay.isValid() ? lastDay : today;
    return month <= dating.month() ? dating.year() : dating.year() - 1;
}

QDate TrafficTotals::firstRecordedDay() const
{
    if (days.isEmpty())
        return lastDay;
    // add keeps history days before lastDay, but a file can hold later ones, hence the min.
    return lastDay.isValid() ? std::min(days.firstKey(), lastDay) : days.firstKey();
}

bool TrafficTotals::monthIsOf(int month, int year) const
{
    // Before the day record existed nothing dated the months: they count as current, as they always did.
    if (!lastDay.isValid())
        return true;
    // Same dating rule as yearOfMonthEntry; an entry from a later year than asked also counts as
    // current.
    const int entryYear = month <= lastDay.month() ? lastDay.year() : lastDay.year() - 1;
    return entryYear >= year;
}

void TrafficTotals::add(const QDate& day, const TrafficTriple& gain)
{
    running.add(gain);
    if (!monthIsOf(day.month(), day.year()))
        months[day.month()] = {};
    months[day.month()].add(gain);
    // Years are keyed by the full year and never need a reset.
    years[day.year()].add(gain);
    if (!lastDay.isValid() || day > lastDay) {
        // The day that was the last goes into the history; a day that counted nothing leaves no record.
        if (lastDay.isValid() && dayTotals != TrafficTriple{})
            days[lastDay].add(dayTotals);
        lastDay = day;
        dayTotals = days.take(day); // a history day after the last one (the clock turned back) moves over
    }
    // After the block above, a day earlier than lastDay is the only case that reaches the history.
    if (day == lastDay)
        dayTotals.add(gain);
    else
        days[day].add(gain); // the clock was turned back: the day it shows gets what it gained
}

TrafficTriple TrafficTotals::dayOf(const QDate& today) const
{
    // The last day is kept outside `days`, so it has to be checked first.
    return today == lastDay ? dayTotals : days.value(today);
}

TrafficTriple TrafficTotals::monthOf(const QDate& today) const
{
    // An entry from an earlier year reads as zero here, but it is left in place until add clears
    // it.
    return monthIsOf(today.month(), today.year()) ? months.value(today.month()) : TrafficTriple{};
}

TrafficTriple TrafficTotals::yearOf(const QDate& today) const
{
    return years.value(today.year());
}
