#pragma once

#include "TrafficTotals.h"

#include <QDate>
#include <QList>

// The traffic of one bar of the usage chart, in bytes.
struct UsageBar {
    qint64 downBytes = 0;
    qint64 upBytes = 0;
    friend bool operator==(const UsageBar&, const UsageBar&) = default;
};

// The bars of a month (one per day) or of a year (one per month), and the totals of that period.
//
// The totals can exceed the sum of the bars: traffic counted before the day history was first written is
// known by its month (for a day chart) or its year (for a month chart) alone. A month entry of timeFlow.dat
// is keyed by the month number only; it is taken for the month the last day dates it to, and only for a month
// that did not start after the history did (from then on the days tell each month exactly, and an entry
// left from a year with no traffic in that month would be a year out of date).
struct UsageSeries {
    QList<UsageBar> bars;
    UsageBar total;
};

// One bar per day of `month` of `year` (28 to 31 bars). `today` dates the month entries of a file written
// before the day record existed.
UsageSeries daysOfMonth(const TrafficTotals& totals, int year, int month, const QDate& today);
// One bar per month of `year` (12 bars).
UsageSeries monthsOfYear(const TrafficTotals& totals, int year, const QDate& today);
// The years the chart offers, from the earliest one the file knows of to the year of `today`, oldest first.
QList<int> usageYears(const TrafficTotals& totals, const QDate& today);
