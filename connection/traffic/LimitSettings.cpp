/*
 * Turns the allowance fields of AppSettings into a LimitPlan and LimitMarks, writes the marks
 * back, and builds the texts the warnings, captions and tooltip bar show. Marks go to and from
 * settings as yyyymmdd integers through dayOf and numberOf, so a mark that was never set comes
 * back as an invalid QDate.
 */
#include "LimitSettings.h"

#include "AppSettings.h"
#include "LangTable.h"
#include "TrafficUnits.h"

namespace {

constexpr qint64 kBytesPerMB = 1000000;

// Marks are kept as yyyymmdd: 0, or anything that is no day, is "never".
QDate dayOf(int yyyymmdd)
{
    // A stored 0 splits into year, month and day 0, which QDate rejects, so "never" reads back as
    // an invalid date.
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

int numberOf(const QDate& day)
{
    // An invalid day is stored as 0, which dayOf reads back as invalid again.
    return day.isValid() ? day.year() * 10000 + day.month() * 100 + day.day() : 0;
}

bool isData(LimitEvent event)
{
    return event == LimitEvent::DataWarning || event == LimitEvent::DataReached;
}

QString amountText(bool data, qint64 amount)
{
    return data ? megabytesText(amount) : durationText(amount);
}

} // namespace

LimitPlan limitPlanOf(const AppSettings& settings)
{
    LimitPlan plan;
    // DataUnit 1 counts the limit in thousands of megabytes: a DataLimit of 5 then gives 5 000 000
    // 000 bytes, and with any other unit it gives 5 000 000.
    const qint64 unit = settings.DataUnit == 1 ? 1000 * kBytesPerMB : kBytesPerMB;
    plan.dataBytes = settings.DataLimit > 0 ? settings.DataLimit * unit : 0;
    // Any DataCounted other than 1 or 2 leaves plan.counted at its default.
    if (settings.DataCounted == 1)
        plan.counted = CountedTraffic::Download;
    else if (settings.DataCounted == 2)
        plan.counted = CountedTraffic::Upload;
    // Hours are widened to 64 bits before the multiplication: 40 hours give 144000 seconds.
    plan.timeSeconds = settings.TimeLimit > 0 ? qint64(settings.TimeLimit) * 3600 : 0;
    plan.startDay = settings.LimitStartDay;
    plan.warnPercent = settings.WarnPercent;
    return plan;
}

LimitMarks limitMarksOf(const AppSettings& settings)
{
    return {dayOf(settings.DataWarned), dayOf(settings.DataReached), dayOf(settings.TimeWarned),
            dayOf(settings.TimeReached)};
}

void storeLimitMarks(const LimitMarks& marks, AppSettings& settings)
{
    settings.DataWarned = numberOf(marks.dataWarned);
    settings.DataReached = numberOf(marks.dataReached);
    settings.TimeWarned = numberOf(marks.timeWarned);
    settings.TimeReached = numberOf(marks.timeReached);
}

QString allowanceCaption(LimitEvent kind, const AllowanceState& state)
{
    const bool data = isData(kind);
    return langText(data ? Lang::LimitDataLeft : Lang::LimitTimeLeft)
        .arg(amountText(data, state.left()), amountText(data, state.allowance));
}

QString limitEventText(LimitEvent event, const LimitPlan& plan, const AllowanceState& state)
{
    const bool data = isData(event);
    switch (event) {
    case LimitEvent::DataWarning:
    case LimitEvent::TimeWarning:
        // Warnings name the percentage and what is left; both Reached cases leave the switch for
        // the text below, which names the whole allowance.
        return langText(data ? Lang::LimitDataWarning : Lang::LimitTimeWarning)
            .arg(QString::number(plan.warnPercent), amountText(data, state.left()));
    case LimitEvent::DataReached:
    case LimitEvent::TimeReached:
        break;
    }
    return langText(data ? Lang::LimitDataReached : Lang::LimitTimeReached).arg(amountText(data, state.allowance));
}

QString allowanceBarText(const AllowanceState& state)
{
    // Adding 5 rounds to the nearest cell: 0% used fills 10 cells, 37% used gives 68 / 10 = 6, and
    // 100% gives 0.
    const int filled = (100 - state.percentUsed() + 5) / 10;
    return QString(filled, QChar(0x25A0)) + QString(10 - filled, QChar(0x25A1));
}
