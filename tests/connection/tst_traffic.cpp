/*
 * Tests the traffic bookkeeping. TrafficAccount turns byte-counter readings, each with a
 * millisecond stamp, into run totals and speeds, and credit() passes whole seconds and megabytes
 * on to a TrafficTotals. TrafficTotals loads, parses, saves and serializes the timeFlow.dat record
 * file. LinkCounters reads per-interface byte counters from a statistics tree under a chosen root.
 * Each test runs in a fresh temporary directory that init makes current, so every relative file
 * name lands there; files are built word by word, so each case states its exact bytes.
 */
#include "LinkCounters.h"
#include "TrafficAccount.h"
#include "TrafficTotals.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each slot is one scenario. The _data slots feed rows to the slot of the same name, which QTest
// runs once per row.
class tst_traffic : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void ticks_data();
    void ticks();
    void creditKeepsFractions();
    void gainsGoToTheMonthTheyHappenedIn();
    void roundTripIsByteExact();
    void headerOnlyFile();
    void damagedFiles_data();
    void damagedFiles();
    void unwritableFilesFailLoudly();
    void sumsSaturate();
    void repeatedEntriesKeepBothFigures();
    void recordsOfOtherTagsSurvive();
    void linkCountersStartWithTheirLink();

private:
    // Replaced in every init(), so the previous test's directory and files go with the old object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Fixed wall-clock time for ticks that need a date: gains credited at it go to December and to
// 2026, as creditKeepsFractions checks.
const QDateTime kNoon(QDate(2026, 12, 12), QTime(12, 0, 0));

// A timeFlow.dat built by hand, record by record.
QByteArray fileOf(std::initializer_list<qint32> words)
{
    // QDataStream writes each qint32 as four big-endian bytes, so a record of five words is 20
    // bytes and the header of three words is 12.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint32 w : words)
        out << w;
    return bytes;
}

// A failed open records the failure and returns from this helper only, so the calling test carries
// on and fails at its next comparison.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable or absent file yields an empty array, which never equals the expected bytes in the
// comparisons that use it.
QByteArray readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One counter reading: the millisecond stamp and the received and sent byte counters, with -1
// standing for an unreadable table.
struct Reading {
    qint64 ms;
    int in;
    int out;
};

} // namespace

// Needed so QFETCH can carry a list of readings through the test data table.
Q_DECLARE_METATYPE(QList<Reading>)

void tst_traffic::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Makes the temporary directory current, so the plain name timeFlow.dat refers to a file
    // inside it.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_traffic::ticks_data()
{
    QTest::addColumn<QList<Reading>>("readings");
    QTest::addColumn<qint64>("runDown");
    QTest::addColumn<qint64>("runUp");
    QTest::addColumn<double>("downSpeed");
    QTest::addColumn<double>("upSpeed");

    // Speed is bytes per millisecond: 300000 sent bytes over the same 3000 ms gives 100.
    QTest::newRow("first tick: 3 000 000 bytes in 3000 ms is 1000 per ms")
        << QList<Reading>{{3000, 3000000, 300000}} << qint64(3000000) << qint64(300000) << 1000.0 << 100.0;
    QTest::newRow("a quiet link reads 0 on the next tick, not the average")
        << QList<Reading>{{3000, 3000000, 300000}, {6000, 3000000, 300000}} << qint64(3000000) << qint64(300000) << 0.0
        << 0.0;
    QTest::newRow("speed is over the last interval only")
        << QList<Reading>{{3000, 3000000, 0}, {6000, 3600000, 0}} << qint64(3600000) << qint64(0) << 200.0 << 0.0;
    // Received 5000000 then 1200000: the drop starts a new run, which adds the whole 1200000 to
    // give 6200000 at 1200000 / 3000 = 400 per ms. Sent gives 1000 + 300 = 1300 at 0.1.
    QTest::newRow("a falling counter starts a new run") << QList<Reading>{{3000, 5000000, 1000}, {6000, 1200000, 300}}
                                                        << qint64(6200000) << qint64(1300) << 400.0 << 0.1;
    // 4294000000 then 600000: the run adds 600000 as fresh traffic, and 600000 bytes over 3000 ms
    // is 200 per ms.
    QTest::newRow("a counter wrapping at 4 GiB starts a new run")
        << QList<Reading>{{3000, int(4294000000u), 0}, {6000, 600000, 0}} << qint64(4294000000u + 600000) << qint64(0)
        << 200.0 << 0.0;
    QTest::newRow("an unreadable table gains nothing")
        << QList<Reading>{{3000, 3000, 3000}, {6000, -1, -1}} << qint64(3000) << qint64(3000) << 0.0 << 0.0;
    // The gain 9000 - 3000 = 6000 is measured from the reading at 3000 ms, but the speed uses the
    // 3000 ms since the unreadable tick: 6000 / 3000 = 2.
    QTest::newRow("after an unreadable tick the gain counts from the last good reading")
        << QList<Reading>{{3000, 3000, 0}, {6000, -1, -1}, {9000, 9000, 0}} << qint64(9000) << qint64(0) << 2.0 << 0.0;
}

void tst_traffic::ticks()
{
    QFETCH(QList<Reading>, readings);
    QFETCH(qint64, runDown);
    QFETCH(qint64, runUp);
    QFETCH(double, downSpeed);
    QFETCH(double, upSpeed);
    TrafficAccount account;
    TrafficFigures figures;
    for (const Reading& r : readings)
        figures = account.tick(r.ms, kNoon.addMSecs(r.ms), r.in, r.out);
    QCOMPARE(figures.runDownBytes, runDown);
    QCOMPARE(figures.runUpBytes, runUp);
    QCOMPARE(figures.downSpeed, downSpeed);
    QCOMPARE(figures.upSpeed, upSpeed);
}

void tst_traffic::creditKeepsFractions()
{
    TrafficAccount account;
    TrafficTotals totals;
    // 1500 ms and 600000 bytes credit 1 whole second and no whole megabyte, while 500 ms and
    // 600000 bytes stay behind in the account.
    account.tick(1500, kNoon, 600000, 0);
    account.credit(totals);
    QCOMPARE(totals.running, (TrafficTriple{1, 0, 0}));
    // At 3000 ms the uncredited share is 1500 ms and 1200000 bytes, so running reaches 3 s and 1
    // MB, with 200000 bytes left over.
    account.tick(3000, kNoon, 1200000, 0);
    account.credit(totals);
    QCOMPARE(totals.running, (TrafficTriple{3, 1, 0}));
    account.credit(totals); // nothing new: nothing counted twice
    QCOMPARE(totals.running, (TrafficTriple{3, 1, 0}));
    // 1000 more ms plus the earlier leftover give 4 s, and 800000 new bytes with the 200000 left
    // over make the second megabyte.
    account.tick(4000, kNoon, 2000000, 0);
    account.credit(totals);
    QCOMPARE(totals.running, (TrafficTriple{4, 2, 0}));
    QCOMPARE(totals.months.value(12), (TrafficTriple{4, 2, 0}));
    QCOMPARE(totals.years.value(2026), (TrafficTriple{4, 2, 0}));
}

void tst_traffic::gainsGoToTheMonthTheyHappenedIn()
{
    TrafficAccount account;
    TrafficTotals totals;
    totals.months[12] = {100, 10, 1};
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 57));
    account.tick(0, start, 0, 0);
    // 2 s, 2 MB down and 1 MB up gained before midnight go to December and 2026, on top of
    // December's preset {100, 10, 1}.
    account.tick(2000, start.addSecs(2), 2000000, 1000000); // 23:59:59, 2026
    // The next 3 s and 3 MB down, gained after midnight, go to January and 2027, although all are
    // credited in a single call.
    account.tick(5000, start.addSecs(5), 5000000, 1000000); // 00:00:02, 2027
    account.credit(totals);
    QCOMPARE(totals.months.value(12), (TrafficTriple{102, 12, 2}));
    QCOMPARE(totals.months.value(1), (TrafficTriple{3, 3, 0}));
    QCOMPARE(totals.years.value(2026), (TrafficTriple{2, 2, 1}));
    QCOMPARE(totals.years.value(2027), (TrafficTriple{3, 3, 0}));
    QCOMPARE(totals.running, (TrafficTriple{5, 5, 1}));
}

void tst_traffic::roundTripIsByteExact()
{
    // Three header words hold the running totals; each record that follows is five words: tag,
    // key, then seconds, down and up.
    const QByteArray file = fileOf({3600, 120,  15,            // header
                                    252,  1,    60,   2,   1,  // January
                                    252,  8,    7200, 300, 20, // August (of any year)
                                    254,  2025, 100,  3,   1,  // years
                                    254,  2026, 7200, 300, 20});
    writeFile("timeFlow.dat", file);
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(totals.running, (TrafficTriple{3600, 120, 15}));
    QCOMPARE(totals.months.value(8), (TrafficTriple{7200, 300, 20}));
    QCOMPARE(totals.years.value(2025), (TrafficTriple{100, 3, 1}));
    // serialize reproduces the loaded file to the byte, so the order of records and every figure
    // survive a load and save.
    QCOMPARE(totals.serialize(), file);
    QString error;
    QVERIFY(totals.save("timeFlow.dat", &error));
    QCOMPARE(readFile("timeFlow.dat"), file);
    // A clean load leaves no damaged copy to set aside when saving.
    QVERIFY(!QFile::exists("timeFlow.dat.damaged"));
}

void tst_traffic::headerOnlyFile()
{
    writeFile("timeFlow.dat", fileOf({10, 2, 1}));
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(totals.running, (TrafficTriple{10, 2, 1}));
    QVERIFY(totals.months.isEmpty());
    QVERIFY(totals.years.isEmpty());
    // A file that does not exist reports Missing, not Damaged.
    QCOMPARE(TrafficTotals().load("absent.dat"), TrafficTotals::LoadResult::Missing);
}

void tst_traffic::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("goodMonths");
    QTest::addColumn<int>("goodYears");
    QTest::newRow("header cut short") << fileOf({10, 2}) << 0 << 0;
    // The first month record is whole and kept; the cut-short year record is dropped.
    QTest::newRow("last record cut short") << fileOf({10, 2, 1, 252, 3, 60, 1, 0, 254, 2026, 60}) << 1 << 0;
    QTest::newRow("negative figures are left out")
        << fileOf({10, 2, 1, 252, 3, -60, 1, 0, 254, 2026, 60, 1, 0}) << 0 << 1;
    QTest::newRow("negative running totals") << fileOf({-10, 2, 1, 252, 3, 60, 1, 0}) << 1 << 0;
    // Both entries for month 3 count as one month; repeatedEntriesKeepBothFigures shows their
    // figures are added.
    QTest::newRow("a month given twice") << fileOf({10, 2, 1, 252, 3, 60, 1, 0, 252, 3, 5, 5, 5}) << 1 << 0;
    QTest::newRow("a year given twice") << fileOf({10, 2, 1, 254, 2026, 60, 1, 0, 254, 2026, 5, 5, 5}) << 0 << 1;
    QTest::newRow("an impossible day") << fileOf({10, 2, 1, 250, 20261341, 1, 1, 1}) << 0 << 0;
    QTest::newRow("month out of range") << fileOf({10, 2, 1, 254, 2026, 5, 5, 5, 252, 13, 1, 1, 1}) << 0 << 1;
    // A single extra byte after whole words is enough to mark the file damaged.
    QTest::newRow("odd byte at the end") << fileOf({10, 2, 1, 252, 3, 60, 1, 0}) + QByteArray(1, '\x07') << 1 << 0;
}

void tst_traffic::damagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, goodMonths);
    QFETCH(int, goodYears);
    writeFile("timeFlow.dat", file);
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Damaged);
    QCOMPARE(totals.months.size(), goodMonths);
    QCOMPARE(totals.years.size(), goodYears);
    totals.add(QDate(2026, 12, 1), {1, 1, 1});
    QString error;
    QVERIFY2(totals.save("timeFlow.dat", &error), qPrintable(error));
    // The damaged original is kept whole beside the new file, which holds every good record.
    QCOMPARE(readFile("timeFlow.dat.damaged"), file);
    TrafficTotals reread;
    QCOMPARE(reread.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    // The rewritten file loads cleanly and holds what was in memory, the added December figures
    // included.
    QCOMPARE(reread.serialize(), totals.serialize());
}

void tst_traffic::unwritableFilesFailLoudly()
{
    // A save that cannot be written says so; the totals stay in memory for the next try.
    TrafficTotals totals;
    totals.add(QDate(2026, 1, 5), {5, 5, 5});
    QString error;
    // The folder does not exist, so the save fails, fills error, and keeps the running totals.
    QVERIFY(!totals.save("no/such/folder/timeFlow.dat", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(totals.running, (TrafficTriple{5, 5, 5}));

    // A file that is there but cannot be read is never replaced by a blind save.
    QVERIFY(QDir().mkdir("timeFlow.dat"));
    TrafficTotals blind;
    QCOMPARE(blind.load("timeFlow.dat"), TrafficTotals::LoadResult::Damaged);
    QVERIFY(!blind.save("timeFlow.dat", &error));
    QVERIFY(QFileInfo("timeFlow.dat").isDir());
}

void tst_traffic::sumsSaturate()
{
    // The running seconds sit one below INT32_MAX and the down megabytes near it, so the later add
    // overflows both.
    writeFile("timeFlow.dat", fileOf({0x7ffffffe, 2147483000, 0, 254, 2026, 0x7ffffffe, 0, 0}));
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    totals.add(QDate(2026, 3, 1), {5, 1000, 1});
    // 0x7ffffffe + 5 and 2147483000 + 1000 both stop at INT32_MAX instead of wrapping; the up
    // figure 0 + 1 is unaffected.
    QCOMPARE(totals.running, (TrafficTriple{INT32_MAX, INT32_MAX, 1}));
    QCOMPARE(totals.years.value(2026).seconds, INT32_MAX);

    // Fractions pile up in the account beyond 32 bits without wrapping either.
    TrafficAccount account;
    account.tick(0, kNoon, 0, 0);
    for (qint64 ms = 1; ms <= 3; ++ms)
        account.tick(ms * qint64(INT32_MAX) * 1000, kNoon, 0, 0);
    TrafficTotals fresh;
    account.credit(fresh);
    QCOMPARE(fresh.running.seconds, INT32_MAX);
}

void tst_traffic::repeatedEntriesKeepBothFigures()
{
    writeFile("timeFlow.dat", fileOf({10, 2, 1, 252, 3, 60, 1, 0, 252, 3, 5, 5, 5}));
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Damaged);
    // The two month-3 records are summed: 60 + 5 seconds, 1 + 5 MB down, 0 + 5 MB up.
    QCOMPARE(totals.months.value(3), (TrafficTriple{65, 6, 5}));
}

void tst_traffic::recordsOfOtherTagsSurvive()
{
    // A newer program's records (tag 240 here) are kept and written back as they were.
    const QByteArray file = fileOf({10, 2, 1, 252, 3, 60, 1, 0, 250, 20260315, 7, 1, 0, 240, 9, 8, 7, 6});
    writeFile("timeFlow.dat", file);
    TrafficTotals totals;
    QCOMPARE(totals.load("timeFlow.dat"), TrafficTotals::LoadResult::Loaded);
    QCOMPARE(totals.lastDay, QDate(2026, 3, 15));
    QCOMPARE(totals.dayOf(QDate(2026, 3, 15)), (TrafficTriple{7, 1, 0}));
    // A day other than the last one holds nothing here, so dayOf returns an empty triple.
    QCOMPARE(totals.dayOf(QDate(2026, 3, 16)), TrafficTriple{});
    QCOMPARE(totals.serialize(), file);
}

// An interface that outlives its connections (wwan0) counts only this link's traffic; another interface, or one
// made anew, starts again; a name that is no interface reads nothing.
void tst_traffic::linkCountersStartWithTheirLink()
{
    QTemporaryDir root;
    // Writes rx_bytes and tx_bytes under root/iface/statistics, each value followed by a newline.
    const auto set = [&root](const QString& iface, const QByteArray& rx, const QByteArray& tx) {
        QVERIFY(QDir(root.path()).mkpath(iface + QStringLiteral("/statistics")));
        for (const auto& [file, value] : {std::pair{"rx_bytes", rx}, std::pair{"tx_bytes", tx}}) {
            QFile f(root.filePath(iface + QStringLiteral("/statistics/") + QLatin1String(file)));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(value + "\n");
        }
    };
    LinkCounters link;
    link.setRoot(root.path());
    set(QStringLiteral("wwan0"), "5000000000", "700000"); // traffic of earlier connections
    // The first reading of an interface sets its base, so what the counters held before reads as
    // 0.
    QCOMPARE(link.received(QStringLiteral("wwan0")), 0);
    QCOMPARE(link.sent(QStringLiteral("wwan0")), 0);
    set(QStringLiteral("wwan0"), "5000123456", "700100");
    QCOMPARE(link.received(QStringLiteral("wwan0")), 123456);
    QCOMPARE(link.sent(QStringLiteral("wwan0")), 100);

    set(QStringLiteral("ppp0"), "42", "7");
    QCOMPARE(link.received(QStringLiteral("ppp0")), 0); // another interface starts again
    set(QStringLiteral("ppp0"), "50", "9");
    // 50 - 42 = 8 bytes since ppp0's first reading.
    QCOMPARE(link.received(QStringLiteral("ppp0")), 8);
    set(QStringLiteral("ppp0"), "3", "1"); // made anew by the next connection
    // A counter lower than the last reading sets a new base and reads 0 instead of a negative
    // difference.
    QCOMPARE(link.received(QStringLiteral("ppp0")), 0);

    QCOMPARE(link.received(QString()), 0);
    QCOMPARE(link.received(QStringLiteral("gone0")), 0);
    // A name that climbs out of the root reads 0, like an empty or absent name.
    QCOMPARE(link.received(QStringLiteral("../wwan0")), 0);
    set(QStringLiteral("odd0"), "not a number", "1");
    // A counter file that does not hold a number reads -1, which tick treats as an unreadable
    // table.
    QCOMPARE(link.received(QStringLiteral("odd0")), -1);
}

// Runs the tests without a GUI application, since nothing here draws.
QTEST_GUILESS_MAIN(tst_traffic)
#include "tst_traffic.moc"
