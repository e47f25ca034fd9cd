#pragma once

#include "LangTable.h"
#include "TrafficTotals.h"
#include "UsageSeries.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class UsageChart;

// The usage history of the statistics window: what to chart (the days of a month or the months of a
// year, which year, which month), the chart, and the download, upload and both together of the chosen
// period.
class UsageView : public QWidget
{
    Q_OBJECT
public:
    explicit UsageView(QWidget* parent = nullptr);

    // Charts `totals` as they stand on `today`; `openToday` is what today gained that the totals do not hold
    // yet. The chosen period stays; the first call chooses the month and year of `today`.
    void showTotals(const TrafficTotals& totals, const QDate& today, const UsageBar& openToday);

    UsageChart* chart() const { return m_chart; }
    int chosenYear() const;
    int chosenMonth() const; // 0 while the months of a year are shown

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildChooser();
    void setTexts();
    void fillYears();
    void redraw();
    QLabel* addTotal(QGridLayout* grid, int column, const char* name, Lang caption);

    TrafficTotals m_totals;
    QDate m_today;
    UsageBar m_openToday;
    QComboBox* m_mode;
    QComboBox* m_year;
    QComboBox* m_month;
    UsageChart* m_chart;
    QLabel* m_downTotal = nullptr;
    QLabel* m_upTotal = nullptr;
    QLabel* m_total = nullptr;
};
