#include "UsageSeries.h"

#include <QSet>

#include <algorithm>

namespace {

// The file counts whole decimal megabytes.
constexpr qint64 kBytesPerMB = 1000000;

UsageBar barOf(const TrafficTriple& t)
{
    return {qint64(t.downMB) * kBytesPerMB, qint64(t.upMB) * kBytesPerMB};
}

void addTo(UsageBar& bar, const UsageBar& more)
{
    bar.downBytes += more.downBytes;
    bar.upBytes += more.upBytes;
}

UsageBar larger(const UsageBar& a, const UsageBar& b)
{
    return {std::max(a.downBytes, b.downBytes), std::max(a.upBytes, b.upBytes)};
}

// The recorded days of one month, added up.
UsageBar daysSum(const TrafficTotals& totals, const QDate& start)
{
    UsageBar sum;
    const QDate end = start.addMonths(1);
    for (auto it = totals.days.lowerBound(start); it != totals.days.cend() && it.key() < end; ++it)
        addTo(sum, barOf(it.value()));
    if (totals.lastDay >= start && totals.lastDay < end)
        addTo(sum, barOf(totals.dayTotals));
    return sum;
}

// What the month entry says for the month beginning on `start`, when it can be taken for that month.
UsageBar monthEntry(const TrafficTotals& totals, const QDate& start, const QDate& today)
{
    const QDate firstDay = totals.firstRecordedDay();
    if (firstDay.isValid() && start > firstDay)
        return {};
    const auto it = totals.months.constFind(start.month());
    if (it == totals.months.cend() || totals.yearOfMonthEntry(start.month(), today) != start.year())
        return {};
    return barOf(*it);
}

UsageBar monthFigure(const TrafficTotals& totals, const QDate& start, const QDate& today)
{
    return larger(daysSum(totals, start), monthEntry(totals, start, today));
}

} // namespace

UsageSeries daysOfMonth(const TrafficTotals& totals, int year, int month, const QDate& today)
{
    UsageSeries series;
    const QDate start(year, month, 1);
    if (!start.isValid())
        return series;
    UsageBar sum;
    for (int day = 1; day <= start.daysInMonth(); ++day) {
        const UsageBar bar = barOf(totals.dayOf(QDate(year, month, day)));
        series.bars.append(bar);
        addTo(sum, bar);
    }
    series.total = larger(sum, monthEntry(totals, start, today));
    return series;
}

UsageSeries monthsOfYear(const TrafficTotals& totals, int year, const QDate& today)
{
    UsageSeries series;
    if (!QDate(year, 1, 1).isValid())
        return series;
    UsageBar sum;
    for (int month = 1; month <= 12; ++month) {
        const UsageBar bar = monthFigure(totals, QDate(year, month, 1), today);
        series.bars.append(bar);
        addTo(sum, bar);
    }
    series.total = larger(sum, barOf(totals.years.value(year)));
    return series;
}

// Only years that hold something (and the current one) are offered: a damaged file may name any year, and
// a range filled in up to it would be endless.
QList<int> usageYears(const TrafficTotals& totals, const QDate& today)
{
    QSet<int> years{today.year()};
    for (auto it = totals.years.cbegin(); it != totals.years.cend(); ++it) {
        if (QDate(it.key(), 1, 1).isValid())
            years.insert(it.key());
    }
    for (auto it = totals.days.cbegin(); it != totals.days.cend(); ++it)
        years.insert(it.key().year());
    if (totals.lastDay.isValid())
        years.insert(totals.lastDay.year());
    for (auto it = totals.months.cbegin(); it != totals.months.cend(); ++it)
        years.insert(totals.yearOfMonthEntry(it.key(), today));
    QList<int> sorted(years.cbegin(), years.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
