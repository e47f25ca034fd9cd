#include "TrafficTotals.h"
#include "UsageSeries.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The day history of timeFlow.dat (tag 248) and the month and year series the usage chart draws from it.
class tst_usagehistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void historyRoundTrip_data();
    void historyRoundTrip();
    void damagedHistoryKeepsTheRest_data();
    void damagedHistoryKeepsTheRest();
    void daysMoveIntoTheHistory();
    void olderWriterKeepsTheHistoryReadable();
    void aggregation_data();
    void aggregation();
    void trafficBeforeTheHistory();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

using Words = QList<qint32>;
using DayFigures = QMap<QDate, TrafficTriple>;
using BarsByNumber = QMap<int, UsageBar>;

QByteArray fileOf(const Words& words)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint32 w : words)
        out << w;
    return bytes;
}

// What a reader that predates the day records takes from the file, as the file was always read: the
// header, then five words per record, months (252) and years (254) kept, every other tag passed over.
struct OlderReading {
    TrafficTriple running;
    QMap<int, TrafficTriple> months;
    QMap<int, TrafficTriple> years;
    bool cutShort = false;
};

OlderReading readAsBefore(const QByteArray& bytes)
{
    OlderReading r;
    QDataStream in(bytes);
    in >> r.running.seconds >> r.running.downMB >> r.running.upMB;
    while (!in.atEnd()) {
        qint32 tag = 0;
        qint32 key = 0;
        TrafficTriple t;
        in >> tag >> key >> t.seconds >> t.downMB >> t.upMB;
        if (in.status() != QDataStream::Ok) {
            r.cutShort = true;
            break;
        }
        if (tag == 252)
            r.months[key] = t;
        else if (tag == 254)
            r.years[key] = t;
    }
    return r;
}

struct Gain {
    QDate day;
    int downMB;
    int upMB;
};

TrafficTotals totalsOf(const QList<Gain>& gains)
{
    TrafficTotals totals;
    for (const Gain& g : gains)
        totals.add(g.day, {60, g.downMB, g.upMB});
    return totals;
}

UsageBar mb(qint64 down, qint64 up)
{
    return {down * 1000000, up * 1000000};
}

} // namespace

char* toString(const UsageBar& bar)
{
    return QTest::toString(QStringLiteral("down %1, up %2").arg(bar.downBytes).arg(bar.upBytes));
}

char* toString(const TrafficTriple& t)
{
    return QTest::toString(QStringLiteral("%1 s, down %2 MB, up %3 MB").arg(t.seconds).arg(t.downMB).arg(t.upMB));
}

Q_DECLARE_METATYPE(DayFigures)
Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(Gain)
Q_DECLARE_METATYPE(BarsByNumber)
Q_DECLARE_METATYPE(UsageBar)
Q_DECLARE_METATYPE(TrafficTriple)

void tst_usagehistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

// Files as this writer makes them: they read back to the same days and bytes, and a reader that knows
// only months and years reads the same months and years from them.
void tst_usagehistory::historyRoundTrip_data()
{
    QTest::addColumn<Words>("words");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<DayFigures>("days");

    QTest::newRow("three days before the last one")
        << Words{300, 30,       3,          // header
                 252, 8,        300, 30, 3, // August
                 254, 2026,     300, 30, 3, // 2026
                 250, 20260812, 60,  10, 1, // the last day
                 248, 20260801, 60,  5,  1, // the history
                 248, 20260805, 120, 10, 1, 248, 20260811, 60, 5, 0}
        << QDate(2026, 8, 12)
        << DayFigures{
               {QDate(2026, 8, 1), {60, 5, 1}}, {QDate(2026, 8, 5), {120, 10, 1}}, {QDate(2026, 8, 11), {60, 5, 0}}};
    QTest::newRow("history across the turn of the year")
        << Words{180,  3,  0, 252, 1,   60,       1,  0, 252, 12,  120,      2,  0, 254, 2025, 120,      2,  0, 254,
                 2026, 60, 1, 0,   250, 20260101, 60, 1, 0,   248, 20251230, 60, 1, 0,   248,  20251231, 60, 1, 0}
        << QDate(2026, 1, 1) << DayFigures{{QDate(2025, 12, 30), {60, 1, 0}}, {QDate(2025, 12, 31), {60, 1, 0}}};
    QTest::newRow("history beside a newer writer's record")
        << Words{60,       2,  0, 252, 3,   60,       2,  0, 254, 2026, 60, 2, 0, 250,
                 20260302, 30, 1, 0,   248, 20260301, 30, 1, 0,   240,  9,  8, 7, 6}
        << QDate(2026, 3, 2) << DayFigures{{QDate(2026, 3, 1), {30, 1, 0}}};
    QTest::newRow("a day the clock was turned back to lies after the last day")
        << Words{120, 2, 0, 252, 5, 120, 2, 0, 254, 2026, 120, 2, 0, 250, 20260510, 60, 1, 0, 248, 20260520, 60, 1, 0}
        << QDate(2026, 5, 10) << DayFigures{{QDate(2026, 5, 20), {60, 1, 0}}};
    QTest::newRow("no history yet: the file is as the last writer made it")
        << Words{60, 1, 0, 252, 4, 60, 1, 0, 254, 2026, 60, 1, 0, 250, 20260430, 60, 1, 0} << QDate(2026, 4, 30)
        << DayFigures{};
}

void tst_usagehistory::historyRoundTrip()
{
    QFETCH(Words, words);
    QFETCH(QDate, lastDay);
    QFETCH(DayFigures, days);
    const QByteArray file = fileOf(words);
    QFile out(QStringLiteral("timeFlow.dat"));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();

    TrafficTotals totals;
    QCOMPARE(totals.load(QStringLiteral("timeFlow.dat")), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(totals.lastDay, lastDay);
    QCOMPARE(totals.days, days);
    QCOMPARE(totals.serialize(), file);
    QString error;
    QVERIFY2(totals.save(QStringLiteral("timeFlow.dat"), &error), qPrintable(error));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), file);

    const OlderReading before = readAsBefore(file);
    QVERIFY(!before.cutShort);
    QCOMPARE(before.running, totals.running);
    QCOMPARE(before.months, totals.months);
    QCOMPARE(before.years, totals.years);
}

// A damaged history record is left out (or, given twice, added up) and every other record is kept.
void tst_usagehistory::damagedHistoryKeepsTheRest_data()
{
    QTest::addColumn<Words>("words");
    QTest::addColumn<DayFigures>("days");
    QTest::addColumn<TrafficTriple>("lastDayFigures");

    const Words head{100, 10, 1, 252, 6, 100, 10, 1, 254, 2026, 100, 10, 1, 250, 20260610, 10, 1, 0};
    QTest::newRow("an impossible day") << head + Words{248, 20260231, 10, 1, 0, 248, 20260601, 20, 2, 0}
                                       << DayFigures{{QDate(2026, 6, 1), {20, 2, 0}}} << TrafficTriple{10, 1, 0};
    QTest::newRow("a day key of zero") << head + Words{248, 0, 10, 1, 0, 248, 20260602, 20, 2, 0}
                                       << DayFigures{{QDate(2026, 6, 2), {20, 2, 0}}} << TrafficTriple{10, 1, 0};
    QTest::newRow("negative figures") << head + Words{248, 20260601, -5, 1, 0, 248, 20260602, 20, 2, 0}
                                      << DayFigures{{QDate(2026, 6, 2), {20, 2, 0}}} << TrafficTriple{10, 1, 0};
    QTest::newRow("a day given twice is added up")
        << head + Words{248, 20260601, 10, 1, 0, 248, 20260601, 20, 2, 1} << DayFigures{{QDate(2026, 6, 1), {30, 3, 1}}}
        << TrafficTriple{10, 1, 0};
    QTest::newRow("the last day in the history too is added to it")
        << head + Words{248, 20260610, 5, 1, 0, 248, 20260601, 20, 2, 0} << DayFigures{{QDate(2026, 6, 1), {20, 2, 0}}}
        << TrafficTriple{15, 2, 0};
    QTest::newRow("a history record cut short")
        << head + Words{248, 20260601, 20, 2, 0, 248, 20260602, 20} << DayFigures{{QDate(2026, 6, 1), {20, 2, 0}}}
        << TrafficTriple{10, 1, 0};
}

void tst_usagehistory::damagedHistoryKeepsTheRest()
{
    QFETCH(Words, words);
    QFETCH(DayFigures, days);
    QFETCH(TrafficTriple, lastDayFigures);
    const QByteArray file = fileOf(words);
    QFile out(QStringLiteral("timeFlow.dat"));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();

    TrafficTotals totals;
    QCOMPARE(totals.load(QStringLiteral("timeFlow.dat")), TrafficTotals::LoadResult::Damaged);
    QCOMPARE(totals.days, days);
    QCOMPARE(totals.dayTotals, lastDayFigures);
    QCOMPARE(totals.months.value(6), (TrafficTriple{100, 10, 1}));
    QCOMPARE(totals.years.value(2026), (TrafficTriple{100, 10, 1}));
    QCOMPARE(totals.running, (TrafficTriple{100, 10, 1}));

    // The save keeps the damaged original beside a file that reads back whole.
    QString error;
    QVERIFY2(totals.save(QStringLiteral("timeFlow.dat"), &error), qPrintable(error));
    QFile aside(QStringLiteral("timeFlow.dat.damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), file);
    TrafficTotals reread;
    QCOMPARE(reread.load(QStringLiteral("timeFlow.dat")), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(reread.days, days);
    QCOMPARE(reread.serialize(), totals.serialize());
}

// Each day keeps its own figures as the days go by, and a gain on an earlier day (the clock turned back)
// goes to that day.
void tst_usagehistory::daysMoveIntoTheHistory()
{
    TrafficTotals totals;
    totals.add(QDate(2026, 2, 27), {60, 1, 0});
    totals.add(QDate(2026, 2, 28), {60, 2, 0});
    totals.add(QDate(2026, 3, 1), {60, 3, 1});
    totals.add(QDate(2026, 2, 28), {60, 4, 0});
    totals.add(QDate(2026, 3, 1), {60, 1, 0});
    QCOMPARE(totals.lastDay, QDate(2026, 3, 1));
    QCOMPARE(totals.dayTotals, (TrafficTriple{120, 4, 1}));
    QCOMPARE(totals.days, (DayFigures{{QDate(2026, 2, 27), {60, 1, 0}}, {QDate(2026, 2, 28), {120, 6, 0}}}));
    QCOMPARE(totals.dayOf(QDate(2026, 2, 28)), (TrafficTriple{120, 6, 0}));
    QCOMPARE(totals.dayOf(QDate(2026, 2, 26)), TrafficTriple{});

    bool damaged = true;
    const TrafficTotals reread = TrafficTotals::parse(totals.serialize(), &damaged);
    QVERIFY(!damaged);
    QCOMPARE(reread.days, totals.days);
    QCOMPARE(reread.lastDay, totals.lastDay);
    QCOMPARE(reread.dayTotals, totals.dayTotals);

    // A day that counted nothing leaves no record.
    TrafficTotals quiet;
    quiet.add(QDate(2026, 3, 1), {});
    quiet.add(QDate(2026, 3, 2), {1, 0, 0});
    QVERIFY(quiet.days.isEmpty());
}

// The writer that predates the history keeps its records as records of another tag and moves its own last
// day on: what it wrote reads without damage, with every day it kept.
void tst_usagehistory::olderWriterKeepsTheHistoryReadable()
{
    TrafficTotals totals;
    totals.add(QDate(2026, 7, 30), {60, 1, 0});
    totals.add(QDate(2026, 7, 31), {60, 2, 0});
    const QByteArray written = totals.serialize();

    // The older writer read the history as another tag's records, counted 3 MB on 1 August and wrote its
    // months, years, day record and the other records back, in that order.
    const OlderReading before = readAsBefore(written);
    QByteArray rewritten;
    {
        QDataStream out(&rewritten, QIODevice::WriteOnly);
        out << qint32(180) << qint32(6) << qint32(0);
        out << qint32(252) << qint32(7) << before.months.value(7).seconds << before.months.value(7).downMB
            << before.months.value(7).upMB;
        out << qint32(252) << qint32(8) << qint32(60) << qint32(3) << qint32(0);
        out << qint32(254) << qint32(2026) << qint32(180) << qint32(6) << qint32(0);
        out << qint32(250) << qint32(20260801) << qint32(60) << qint32(3) << qint32(0);
        out << qint32(248) << qint32(20260730) << qint32(60) << qint32(1) << qint32(0);
    }
    bool damaged = true;
    const TrafficTotals reread = TrafficTotals::parse(rewritten, &damaged);
    QVERIFY(!damaged);
    QCOMPARE(reread.lastDay, QDate(2026, 8, 1));
    QCOMPARE(reread.days, (DayFigures{{QDate(2026, 7, 30), {60, 1, 0}}}));
    // 31 July went with the older writer's day record; its month entry still holds it.
    const UsageSeries july = daysOfMonth(reread, 2026, 7, QDate(2026, 8, 1));
    QCOMPARE(july.bars.value(29), mb(1, 0));
    QCOMPARE(july.bars.value(30), mb(0, 0));
    QCOMPARE(july.total, mb(3, 0));
}

// The bars and totals of a month and a year, with gains on both sides of a month's and a year's end.
void tst_usagehistory::aggregation_data()
{
    QTest::addColumn<QList<Gain>>("gains");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month"); // 0: the months of the year
    QTest::addColumn<QDate>("today");
    QTest::addColumn<BarsByNumber>("bars"); // by day or month number; every other bar is empty
    QTest::addColumn<int>("barCount");
    QTest::addColumn<UsageBar>("total");

    const QList<Gain> turnOfMonth{
        {QDate(2026, 1, 31), 5, 1}, {QDate(2026, 2, 1), 7, 2}, {QDate(2026, 2, 28), 1, 0}, {QDate(2026, 3, 1), 2, 2}};
    QTest::newRow("February: its first and last day, not January's or March's")
        << turnOfMonth << 2026 << 2 << QDate(2026, 3, 1) << BarsByNumber{{1, mb(7, 2)}, {28, mb(1, 0)}} << 28
        << mb(8, 2);
    QTest::newRow("January ends on its 31st")
        << turnOfMonth << 2026 << 1 << QDate(2026, 3, 1) << BarsByNumber{{31, mb(5, 1)}} << 31 << mb(5, 1);
    QTest::newRow("the months of 2026 across a month's end")
        << turnOfMonth << 2026 << 0 << QDate(2026, 3, 1) << BarsByNumber{{1, mb(5, 1)}, {2, mb(8, 2)}, {3, mb(2, 2)}}
        << 12 << mb(15, 5);

    const QList<Gain> turnOfYear{
        {QDate(2025, 12, 30), 4, 0}, {QDate(2025, 12, 31), 6, 1}, {QDate(2026, 1, 1), 3, 3}, {QDate(2026, 1, 2), 1, 0}};
    QTest::newRow("December 2025 holds its last two days")
        << turnOfYear << 2025 << 12 << QDate(2026, 1, 2) << BarsByNumber{{30, mb(4, 0)}, {31, mb(6, 1)}} << 31
        << mb(10, 1);
    QTest::newRow("the months of 2025 end with December")
        << turnOfYear << 2025 << 0 << QDate(2026, 1, 2) << BarsByNumber{{12, mb(10, 1)}} << 12 << mb(10, 1);
    QTest::newRow("the months of 2026 begin with January")
        << turnOfYear << 2026 << 0 << QDate(2026, 1, 2) << BarsByNumber{{1, mb(4, 3)}} << 12 << mb(4, 3);
    QTest::newRow("January 2027 is empty: the entry of January is 2026's")
        << turnOfYear << 2027 << 1 << QDate(2027, 1, 5) << BarsByNumber{} << 31 << mb(0, 0);

    QTest::newRow("a leap year's February has 29 days")
        << QList<Gain>{{QDate(2028, 2, 29), 9, 9}} << 2028 << 2 << QDate(2028, 2, 29) << BarsByNumber{{29, mb(9, 9)}}
        << 29 << mb(9, 9);
}

void tst_usagehistory::aggregation()
{
    QFETCH(QList<Gain>, gains);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, today);
    QFETCH(BarsByNumber, bars);
    QFETCH(int, barCount);
    QFETCH(UsageBar, total);

    // Once as counted, once as read back from the file: the series must not depend on which.
    const TrafficTotals counted = totalsOf(gains);
    bool damaged = true;
    const TrafficTotals reread = TrafficTotals::parse(counted.serialize(), &damaged);
    QVERIFY(!damaged);
    for (const TrafficTotals* totals : {&counted, &reread}) {
        const UsageSeries series =
            month > 0 ? daysOfMonth(*totals, year, month, today) : monthsOfYear(*totals, year, today);
        QCOMPARE(series.bars.size(), barCount);
        for (int i = 0; i < series.bars.size(); ++i)
            QCOMPARE(series.bars[i], bars.value(i + 1));
        QCOMPARE(series.total, total);
    }
}

// Traffic counted before the history began is known by its month and year only: the totals show it, the
// bars cannot, and a month entry left from an earlier year is not taken for a month the days cover.
void tst_usagehistory::trafficBeforeTheHistory()
{
    // Written before the day record existed: August's entry is dated by today.
    TrafficTotals old;
    old.months[8] = {60, 40, 4};
    old.years[2026] = {60, 40, 4};
    old.years[2025] = {60, 7, 0};
    QCOMPARE(usageYears(old, QDate(2026, 8, 20)), (QList<int>{2025, 2026}));
    const UsageSeries august = daysOfMonth(old, 2026, 8, QDate(2026, 8, 20));
    QCOMPARE(august.bars.size(), 31);
    QCOMPARE(august.bars.value(0), mb(0, 0));
    QCOMPARE(august.total, mb(40, 4));
    QCOMPARE(monthsOfYear(old, 2025, QDate(2026, 8, 20)).total, mb(7, 0));

    // September's entry was last counted in 2025; the history began in August 2026 and covers
    // September 2026, which had no traffic.
    TrafficTotals covered;
    covered.months[9] = {60, 30, 0};
    covered.years[2025] = {60, 30, 0};
    covered.add(QDate(2026, 8, 10), {60, 1, 0});
    covered.add(QDate(2026, 10, 1), {60, 2, 0});
    QCOMPARE(daysOfMonth(covered, 2026, 9, QDate(2026, 10, 1)).total, mb(0, 0));
    QCOMPARE(monthsOfYear(covered, 2026, QDate(2026, 10, 1)).bars.value(8), mb(0, 0));
    QCOMPARE(usageYears(covered, QDate(2026, 10, 1)), (QList<int>{2025, 2026}));

    // A damaged file may name any year: only years that hold something are offered.
    TrafficTotals odd;
    odd.years[2000000000] = {1, 1, 1};
    odd.years[-7] = {1, 1, 1};
    QCOMPARE(usageYears(odd, QDate(2026, 1, 1)).size(), 3);
    QCOMPARE(usageYears(odd, QDate(2026, 1, 1)).last(), 2000000000);
}

QTEST_GUILESS_MAIN(tst_usagehistory)
#include "tst_usagehistory.moc"
