/*
 * Reads and writes the totals as a running triple followed by tagged month and year records. parse
 * stops at the first bad record, keeps what it has read and flags the damage. load remembers that
 * damage, so the next save first copies the damaged file aside before replacing it. add puts one
 * gain into the running total, its month and its year.
 */
#include "TrafficTotals.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr qint32 kMonthTag = 252;
constexpr qint32 kYearTag = 254;

void addTo(TrafficTriple& total, const TrafficTriple& gain)
{
    total.seconds += gain.seconds;
    total.downMB += gain.downMB;
    total.upMB += gain.upMB;
}

void writeRecord(QDataStream& out, qint32 tag, qint32 key, const TrafficTriple& t)
{
    out << tag << key << t.seconds << t.downMB << t.upMB;
}

} // namespace

TrafficTotals TrafficTotals::parse(const QByteArray& bytes, bool* damaged)
{
    TrafficTotals totals;
    *damaged = false;
    QDataStream in(bytes);
    in >> totals.running.seconds >> totals.running.downMB >> totals.running.upMB;
    if (in.status() != QDataStream::Ok) {
        *damaged = !bytes.isEmpty();
        return TrafficTotals{};
    }
    while (!in.atEnd()) {
        qint32 tag = 0;
        qint32 key = 0;
        TrafficTriple t;
        in >> tag >> key >> t.seconds >> t.downMB >> t.upMB;
        const bool validMonth = tag == kMonthTag && key >= 1 && key <= 12;
        // A month record needs a key of 1 to 12; the records read before a bad one are kept.
        if (in.status() != QDataStream::Ok || (!validMonth && tag != kYearTag)) {
            *damaged = true;
            break;
        }
        (tag == kMonthTag ? totals.months : totals.years).insert(key, t);
    }
    return totals;
}

TrafficTotals::LoadResult TrafficTotals::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = TrafficTotals{};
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
    return bytes;
}

bool TrafficTotals::save(const QString& path, QString* error)
{
    // The copy aside happens once: a successful save clears m_setAside.
    if (m_setAside && QFile::exists(path)) {
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::copy(path, aside)) {
            if (error)
                *error = QStringLiteral("cannot keep a copy of the damaged %1").arg(path);
            return false;
        }
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    m_setAside = false;
    return true;
}

void TrafficTotals::add(int year, int month, const TrafficTriple& gain)
{
    addTo(running, gain);
    addTo(months[month], gain);
    addTo(years[year], gain);
}
