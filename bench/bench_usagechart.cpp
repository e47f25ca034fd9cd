// The usage chart over a year of day records (366 days of 2028, a leap year): the time of one paint of the
// months of the year and of the days of a month, and of building the series and painting together, as each
// tick of the statistics window does while the chart is shown.
#include "UsageChart.h"
#include "UsageSeries.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr double kGoalMs = 16.0; // one frame at 60 Hz
constexpr int kRounds = 200;

TrafficTotals yearOfDays()
{
    TrafficTotals totals;
    const QDate first(2028, 1, 1);
    for (int i = 0; i < 366; ++i)
        totals.add(first.addDays(i), {3600, 50 + i % 400, 5 + i % 40});
    return totals;
}

template <typename F> void measure(const char* what, F&& paintOnce)
{
    paintOnce(); // fonts and caches warm
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        paintOnce();
    const double ms = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("%-52s %8.3f ms/paint  (goal < %.0f ms: %s)\n", what, ms, kGoalMs, ms < kGoalMs ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TrafficTotals totals = yearOfDays();
    const QDate today(2028, 12, 31);
    std::printf("timeFlow.dat of %lld day records: %lld bytes\n", qint64(totals.days.size()) + 1,
                qint64(totals.serialize().size()));

    UsageChart chart;
    chart.resize(510, 300); // the chart's size in the statistics window
    QImage target(chart.size(), QImage::Format_RGB32);
    const auto paint = [&] { chart.render(&target); };
    const auto noName = [](int) { return QString(); };

    chart.setBars(monthsOfYear(totals, 2028, today).bars, noName);
    measure("paint: the 12 months of 2028", paint);
    chart.setBars(daysOfMonth(totals, 2028, 7, today).bars, noName);
    measure("paint: the 31 days of July 2028", paint);
    measure("series and paint: the months of 2028", [&] {
        chart.setBars(monthsOfYear(totals, 2028, today).bars, noName);
        paint();
    });
    measure("series and paint: the days of July 2028", [&] {
        chart.setBars(daysOfMonth(totals, 2028, 7, today).bars, noName);
        paint();
    });
    return 0;
}
