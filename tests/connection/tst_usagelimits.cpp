/*
 * Tests the accounting-month arithmetic and the allowance checks of UsageLimits. periodStart and
 * nextPeriodStart turn a day and a start day into the bounds of its accounting month. usageOf adds
 * the daily TrafficTotals that fall inside that month to a live amount. check compares usage with
 * a LimitPlan and returns the events to announce, writing into a caller-held LimitMarks so that
 * each event is said once per month. data and time turn a plan and its usage into an
 * AllowanceState for display.
 */
#include "UsageLimits.h"

#include <QTest>

// Registering these types lets QTest data rows carry them and lets QFETCH take them back out.
Q_DECLARE_METATYPE(LimitEvent)
Q_DECLARE_METATYPE(LimitPlan)
Q_DECLARE_METATYPE(LimitUsage)

class tst_usagelimits : public QObject
{
    Q_OBJECT
private slots:
    void periods_data();
    void periods();
    void usageCountsOnlyTheAccountingMonth();
    void warnings_data();
    void warnings();
    void marksKeepAWarningToOncePerMonth_data();
    void marksKeepAWarningToOncePerMonth();
    void allowanceStates_data();
    void allowanceStates();
};

namespace {

// This is a decimal megabyte, so every expected byte count below is a whole multiple of 1000000.
constexpr qint64 MB = 1000000;

// Only the data allowance and the counted direction are set; every other field keeps the LimitPlan
// default. The warning rows expect a warning at 800 of 1000 MB and none at 799, so the default
// share they rely on is 80%.
LimitPlan dataPlan(qint64 megabytes, CountedTraffic counted = CountedTraffic::Both)
{
    LimitPlan plan;
    plan.dataBytes = megabytes * MB;
    plan.counted = counted;
    return plan;
}

} // namespace

void tst_usagelimits::periods_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("startDay");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("next");
    QTest::newRow("start day 1: the calendar month")
        << QDate(2026, 3, 17) << 1 << QDate(2026, 3, 1) << QDate(2026, 4, 1);
    QTest::newRow("start day 1: the first is in its own month")
        << QDate(2026, 3, 1) << 1 << QDate(2026, 3, 1) << QDate(2026, 4, 1);
    // With start day 15, Jan 14 falls before the 15th, so its month began on Dec 15 of the year
    // before.
    QTest::newRow("start day 15: Jan 14 is in the December month")
        << QDate(2027, 1, 14) << 15 << QDate(2026, 12, 15) << QDate(2027, 1, 15);
    QTest::newRow("start day 15: Jan 15 starts a month")
        << QDate(2027, 1, 15) << 15 << QDate(2027, 1, 15) << QDate(2027, 2, 15);
    QTest::newRow("start day 15: Dec 31 across the year")
        << QDate(2026, 12, 31) << 15 << QDate(2026, 12, 15) << QDate(2027, 1, 15);
    // Start days are at most 28, so every February has the start day. Mar 1 therefore comes after
    // Feb 28 and belongs to that month.
    QTest::newRow("start day 28: Mar 1 is in the February month")
        << QDate(2026, 3, 1) << 28 << QDate(2026, 2, 28) << QDate(2026, 3, 28);
    QTest::newRow("start day 28: Feb 28 of a leap year")
        << QDate(2028, 2, 28) << 28 << QDate(2028, 2, 28) << QDate(2028, 3, 28);
    // Feb 29 comes after the 28th, so it stays in the month that ends on Mar 28.
    QTest::newRow("start day 28: Feb 29 stays in it")
        << QDate(2028, 2, 29) << 28 << QDate(2028, 2, 28) << QDate(2028, 3, 28);
    QTest::newRow("start day 2: the 1st closes the last month")
        << QDate(2026, 5, 1) << 2 << QDate(2026, 4, 2) << QDate(2026, 5, 2);
    // The start day is clamped: 31 becomes 28, so May 30 lies after May 28 and the next month
    // begins on Jun 28.
    QTest::newRow("start day out of range is taken as 28")
        << QDate(2026, 5, 30) << 31 << QDate(2026, 5, 28) << QDate(2026, 6, 28);
    QTest::newRow("start day 0 is taken as 1") << QDate(2026, 5, 30) << 0 << QDate(2026, 5, 1) << QDate(2026, 6, 1);
    // Every start day on the day before it and on it: the first is in the month before, the second starts one.
    for (int startDay = 1; startDay <= 28; ++startDay) {
        const QDate on(2026, 1, startDay);
        const QByteArray before = QByteArray("start day ") + QByteArray::number(startDay) + " the day before";
        // Example for start day 15: Jan 14 2026 gives a start of Dec 15 2025 and a next start of
        // Jan 15 2026. For start day 1, the day before is Dec 31 2025, whose month began on Dec 1.
        QTest::newRow(before.constData()) << on.addDays(-1) << startDay << QDate(2025, 12, startDay) << on;
        const QByteArray at = QByteArray("start day ") + QByteArray::number(startDay) + " on the day";
        QTest::newRow(at.constData()) << on << startDay << on << QDate(2026, 2, startDay);
    }
}

void tst_usagelimits::periods()
{
    QFETCH(QDate, day);
    QFETCH(int, startDay);
    QFETCH(QDate, start);
    QFETCH(QDate, next);
    QCOMPARE(UsageLimits::periodStart(day, startDay), start);
    QCOMPARE(UsageLimits::nextPeriodStart(day, startDay), next);
}

// The days before the accounting month started, and the days after today, are not counted; what is still
// counting today is.
void tst_usagelimits::usageCountsOnlyTheAccountingMonth()
{
    TrafficTotals totals;
    totals.add(QDate(2026, 12, 14), {3600, 500, 50});
    totals.add(QDate(2026, 12, 15), {60, 10, 1});
    totals.add(QDate(2027, 1, 3), {120, 20, 2});
    totals.add(QDate(2027, 1, 14), {30, 5, 0});
    // Today is Jan 3 with start day 15, so the month runs from Dec 15. The entries counted are Dec
    // 15 and Jan 3. The expected sums show each entry is read as seconds, download MB and upload
    // MB: seconds 60 + 120 + 9 = 189, download 10 + 20 = 30 MB plus 700000, upload 1 + 2 = 3 MB
    // plus 300000.
    const LimitUsage used = UsageLimits::usageOf(totals, QDate(2027, 1, 3), 15, LimitUsage{700000, 300000, 9});
    QCOMPARE(used.downBytes, 30 * MB + 700000);
    QCOMPARE(used.upBytes, 3 * MB + 300000);
    QCOMPARE(used.seconds, qint64(189));
}

void tst_usagelimits::warnings_data()
{
    using Events = QList<LimitEvent>;
    QTest::addColumn<LimitPlan>("plan");
    QTest::addColumn<QList<LimitUsage>>("samples");
    QTest::addColumn<Events>("expected");
    const LimitPlan gig = dataPlan(1000);
    QTest::newRow("below the share: nothing") << gig << QList<LimitUsage>{{700 * MB, 99 * MB, 0}} << Events{};
    QTest::newRow("at the share: the warning")
        << gig << QList<LimitUsage>{{700 * MB, 100 * MB, 0}} << Events{LimitEvent::DataWarning};
    // 1200 MB passes both the share and the allowance in one call, so both events come out
    // together. The 1300 MB sample then finds both already marked and says nothing.
    QTest::newRow("one sample over both: warning then limit, once")
        << gig << QList<LimitUsage>{{10 * MB, 0, 0}, {1200 * MB, 0, 0}, {1300 * MB, 0, 0}}
        << Events{LimitEvent::DataWarning, LimitEvent::DataReached};
    // 850 MB is past the share, 900 MB is already warned, and 1000 MB exactly at the allowance
    // counts as reached.
    QTest::newRow("warning and limit in separate samples")
        << gig << QList<LimitUsage>{{850 * MB, 0, 0}, {900 * MB, 0, 0}, {1000 * MB, 0, 0}}
        << Events{LimitEvent::DataWarning, LimitEvent::DataReached};
    QTest::newRow("download only: upload does not count")
        << dataPlan(100, CountedTraffic::Download) << QList<LimitUsage>{{10 * MB, 500 * MB, 0}} << Events{};
    // Only the 90 MB upload counts, which is 90% of 100 MB: past the share but under the
    // allowance.
    QTest::newRow("upload only: download does not count")
        << dataPlan(100, CountedTraffic::Upload) << QList<LimitUsage>{{500 * MB, 90 * MB, 0}}
        << Events{LimitEvent::DataWarning};
    LimitPlan hours;
    hours.timeSeconds = 10 * 3600;
    // A plan's own warnPercent replaces the default share. Here 5 of 10 hours sits exactly on it
    // and still warns.
    hours.warnPercent = 50;
    QTest::newRow("time: a chosen share of 50%")
        << hours << QList<LimitUsage>{{0, 0, 5 * 3600}} << Events{LimitEvent::TimeWarning};
    LimitPlan both = gig;
    both.timeSeconds = 3600;
    // When one call passes all four thresholds, the data events come before the time events in the
    // returned list.
    QTest::newRow("data and time in one sample: data first")
        << both << QList<LimitUsage>{{2000 * MB, 0, 4000}}
        << Events{LimitEvent::DataWarning, LimitEvent::DataReached, LimitEvent::TimeWarning, LimitEvent::TimeReached};
    // A default plan has no allowance, so no amount of use raises an event.
    QTest::newRow("no allowance set: nothing") << LimitPlan{} << QList<LimitUsage>{{9000 * MB, 0, 999999}} << Events{};
}

void tst_usagelimits::warnings()
{
    QFETCH(LimitPlan, plan);
    QFETCH(QList<LimitUsage>, samples);
    QFETCH(QList<LimitEvent>, expected);
    // One LimitMarks lives across all samples of a row, and that is what keeps a repeated event
    // from being said again. The fixed date keeps every sample inside one month.
    LimitMarks marks;
    QList<LimitEvent> said;
    for (const LimitUsage& used : samples)
        said += UsageLimits::check(plan, used, QDate(2026, 6, 20), marks);
    QCOMPARE(said, expected);
}

// The marks are what AppSetting.ini keeps: marks of this accounting month silence a restart, marks of the last
// one do not.
void tst_usagelimits::marksKeepAWarningToOncePerMonth_data()
{
    using Events = QList<LimitEvent>;
    QTest::addColumn<QDate>("markedMonth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Events>("expected");
    const Events both{LimitEvent::DataWarning, LimitEvent::DataReached};
    // With start day 15, Jan 14 2027 still lies in the month that began on Dec 15 2026. The marks
    // match that month and keep both data events silent.
    QTest::newRow("restart later in the same month: silent") << QDate(2026, 12, 15) << QDate(2027, 1, 14) << Events{};
    QTest::newRow("the next month warns again") << QDate(2026, 12, 15) << QDate(2027, 1, 15) << both;
    QTest::newRow("marks of a month long gone") << QDate(2025, 1, 15) << QDate(2027, 1, 20) << both;
    // A null date never equals a period start, so an unmarked plan warns.
    QTest::newRow("never marked") << QDate() << QDate(2027, 1, 20) << both;
}

void tst_usagelimits::marksKeepAWarningToOncePerMonth()
{
    QFETCH(QDate, markedMonth);
    QFETCH(QDate, today);
    QFETCH(QList<LimitEvent>, expected);
    LimitPlan plan = dataPlan(100);
    plan.startDay = 15;
    // Both leading mark fields take markedMonth. The rows expect both data events silenced
    // together, and the test reads dataReached back after the first check.
    LimitMarks marks{markedMonth, markedMonth, {}, {}};
    QCOMPARE(UsageLimits::check(plan, {200 * MB, 0, 0}, today, marks), expected);
    // check stores the start of today's month as the mark: Jan 20 2027 with start day 15 gives Dec
    // 15 2026.
    QCOMPARE(marks.dataReached, UsageLimits::periodStart(today, 15));
    // A second check in the same month, with more use, finds the marks and says nothing.
    QCOMPARE(UsageLimits::check(plan, {300 * MB, 0, 0}, today, marks), QList<LimitEvent>{});
}

void tst_usagelimits::allowanceStates_data()
{
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<int>("percent");
    QTest::newRow("nothing used") << qint64(0) << 500 * MB << 0;
    QTest::newRow("part used") << 125 * MB << 375 * MB << 25;
    // 900 MB of a 500 MB allowance leaves 0 rather than a negative amount, and the share used is
    // capped at 100. The row above gives 125 of 500 = 25% used with 375 MB left.
    QTest::newRow("over the limit: nothing left, a full bar") << 900 * MB << qint64(0) << 100;
}

void tst_usagelimits::allowanceStates()
{
    QFETCH(qint64, used);
    QFETCH(qint64, left);
    QFETCH(int, percent);
    // Download only: the upload beside it is not counted.
    const AllowanceState state = UsageLimits::data(dataPlan(500, CountedTraffic::Download), {used, 7 * MB, 0});
    QVERIFY(state.set);
    QCOMPARE(state.left(), left);
    QCOMPARE(state.percentUsed(), percent);
    // dataPlan sets no time allowance, so the time state reports itself as not set whatever time
    // was used.
    QVERIFY(!UsageLimits::time(dataPlan(500), {used, 0, 50}).set);
}

QTEST_GUILESS_MAIN(tst_usagelimits)
#include "tst_usagelimits.moc"
