#pragma once

#include "TrafficTotals.h"

#include <QDate>
#include <QList>

// Which traffic a data allowance counts.
enum class CountedTraffic { Both = 0, Download = 1, Upload = 2 };

// The monthly allowances as the user set them. An allowance of 0 is none.
struct LimitPlan {
    qint64 dataBytes = 0;
    CountedTraffic counted = CountedTraffic::Both;
    qint64 timeSeconds = 0;
    int startDay = 1;     // the day of the month an accounting month starts on, 1..28
    int warnPercent = 80; // the share of an allowance that is warned of before the limit, 1..99
};

// What was already said, each as the first day of the accounting month it was said in (invalid: never). Kept
// between runs, so a restart in the same accounting month does not say it again.
struct LimitMarks {
    QDate dataWarned;
    QDate dataReached;
    QDate timeWarned;
    QDate timeReached;
    friend bool operator==(const LimitMarks&, const LimitMarks&) = default;
};

// What an accounting month has used so far.
struct LimitUsage {
    qint64 downBytes = 0;
    qint64 upBytes = 0;
    qint64 seconds = 0;
};

// One thing to tell the user, in the order they are told.
enum class LimitEvent { DataWarning, DataReached, TimeWarning, TimeReached };

// How far one allowance is used, for the bar and its caption.
struct AllowanceState {
    bool set = false;
    qint64 used = 0;
    qint64 allowance = 0;
    qint64 left() const { return used < allowance ? allowance - used : 0; }
    int percentUsed() const;
};

// The monthly data and time allowances: which accounting month a day falls in, what that month has used
// (from the day history of timeFlow.dat), and which warnings are due. Free of widgets and of the clock: the
// caller passes the day it is.
class UsageLimits
{
public:
    // The first day of the accounting month that holds `day`. With a start day of 15, January 14 belongs to
    // the month that started on December 15. A start day outside 1..28 is taken as the nearest of them, so
    // every calendar month has the day.
    static QDate periodStart(const QDate& day, int startDay);
    // The first day of the next accounting month.
    static QDate nextPeriodStart(const QDate& day, int startDay);

    // The traffic and time of the accounting month of `today`, as credited in `totals` (whole megabytes and
    // seconds) plus `open`, what is still counting today.
    static LimitUsage usageOf(const TrafficTotals& totals, const QDate& today, int startDay, const LimitUsage& open);

    static AllowanceState data(const LimitPlan& plan, const LimitUsage& used);
    static AllowanceState time(const LimitPlan& plan, const LimitUsage& used);

    // The warnings due on `today` for `used`, each once per accounting month: `marks` records what is
    // returned. A sample that crosses both the warning share and the limit gives both, the warning first.
    static QList<LimitEvent> check(const LimitPlan& plan, const LimitUsage& used, const QDate& today,
                                   LimitMarks& marks);
};
