/*
 * Works out monthly data and time allowances from day totals. periodStart fixes the accounting
 * month, usageOf adds that month's credited days to what is still counting, and data and time turn
 * usage into AllowanceStates. check then compares those states with the plan, using the caller's
 * LimitMarks to give each event at most once per accounting month.
 */
#include "UsageLimits.h"

#include <algorithm>

namespace {

constexpr qint64 kBytesPerMB = 1000000;

// True when the allowance is set and `used` is at least `percent` of it (100: the limit itself).
bool atShare(const AllowanceState& state, int percent)
{
    // Cross-multiplied in integers, so no share is rounded: used 800 of allowance 1000 at 80
    // percent gives 80000 >= 80000, a warning.
    return state.set && state.used * 100 >= state.allowance * percent;
}

// Marks `mark` for the month starting `start` and adds `event`, unless it was said in that month already.
void sayOnce(QDate& mark, const QDate& start, LimitEvent event, QList<LimitEvent>& events)
{
    // A mark from an earlier month differs from `start`, so the same event is given again in each
    // new accounting month.
    if (mark == start)
        return;
    mark = start;
    events.append(event);
}

} // namespace

int AllowanceState::percentUsed() const
{
    if (allowance <= 0)
        return 0;
    // Floors and caps at 100: 999 of 1000 shows 99, and 1500 of 1000 shows 100.
    return int(std::min<qint64>(100, used * 100 / allowance));
}

QDate UsageLimits::periodStart(const QDate& day, int startDay)
{
    // Days 29 to 31 are missing from some months, and QDate would then be invalid.
    startDay = std::clamp(startDay, 1, 28);
    const QDate inMonth(day.year(), day.month(), startDay);
    // With start day 15, January 20 gives January 15, and January 14 gives December 15.
    return day >= inMonth ? inMonth : inMonth.addMonths(-1);
}

QDate UsageLimits::nextPeriodStart(const QDate& day, int startDay)
{
    return periodStart(day, startDay).addMonths(1);
}

LimitUsage UsageLimits::usageOf(const TrafficTotals& totals, const QDate& today, int startDay, const LimitUsage& open)
{
    LimitUsage used = open;
    // Today is included; each credited day adds whole megabytes on top of `open`.
    for (QDate day = periodStart(today, startDay); day <= today; day = day.addDays(1)) {
        const TrafficTriple t = totals.dayOf(day);
        used.downBytes += qint64(t.downMB) * kBytesPerMB;
        used.upBytes += qint64(t.upMB) * kBytesPerMB;
        used.seconds += t.seconds;
    }
    return used;
}

AllowanceState UsageLimits::data(const LimitPlan& plan, const LimitUsage& used)
{
    qint64 counted = used.downBytes + used.upBytes;
    if (plan.counted == CountedTraffic::Download)
        counted = used.downBytes;
    else if (plan.counted == CountedTraffic::Upload)
        counted = used.upBytes;
    // An allowance of 0 or less leaves `set` false, so atShare never fires for it.
    return {plan.dataBytes > 0, counted, plan.dataBytes};
}

AllowanceState UsageLimits::time(const LimitPlan& plan, const LimitUsage& used)
{
    return {plan.timeSeconds > 0, used.seconds, plan.timeSeconds};
}

QList<LimitEvent> UsageLimits::check(const LimitPlan& plan, const LimitUsage& used, const QDate& today,
                                     LimitMarks& marks)
{
    const QDate start = periodStart(today, plan.startDay);
    // Kept below 100, so the warning share always lies under the limit itself.
    const int share = std::clamp(plan.warnPercent, 1, 99);
    QList<LimitEvent> events;
    const AllowanceState d = data(plan, used);
    if (atShare(d, share))
        sayOnce(marks.dataWarned, start, LimitEvent::DataWarning, events);
    if (atShare(d, 100))
        sayOnce(marks.dataReached, start, LimitEvent::DataReached, events);
    const AllowanceState t = time(plan, used);
    if (atShare(t, share))
        sayOnce(marks.timeWarned, start, LimitEvent::TimeWarning, events);
    if (atShare(t, 100))
        sayOnce(marks.timeReached, start, LimitEvent::TimeReached, events);
    return events;
}
