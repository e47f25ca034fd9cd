/*
 * Charts the usage history by day or by month, with the download, upload and combined totals of
 * the chosen period underneath. The three choosers pick the mode, year and month, and any change
 * to them calls redraw. showTotals stores the totals, today's date and today's still-counting
 * bytes. It refills the year list with signals blocked, picks today's month and year on the first
 * call only, and then redraws once. redraw builds the bars from daysOfMonth or monthsOfYear, adds
 * the open bytes to today's bar and hands the bars to the chart.
 */
#include "UsageView.h"

#include "UsageChart.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// These are the mode chooser's item indices: buildChooser adds exactly two items, and setTexts,
// chosenMonth and the month chooser's visibility all compare against these values.
constexpr int kDaysOfMonth = 0; // the items of the mode chooser
constexpr int kMonthsOfYear = 1;

Lang monthName(int month)
{
    // This relies on the twelve month entries of Lang following one another from MonthJanuary:
    // month 1 gives MonthJanuary and month 12 gives MonthJanuary + 11.
    return static_cast<Lang>(static_cast<int>(Lang::MonthJanuary) + month - 1);
}

QComboBox* chooser(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}

} // namespace

UsageView::UsageView(QWidget* parent)
    : QWidget(parent), m_mode(chooser(this, "usageMode")), m_year(chooser(this, "usageYear")),
      m_month(chooser(this, "usageMonth")), m_chart(new UsageChart(this))
{
    m_chart->setObjectName(QStringLiteral("usageChart"));
    m_chart->setAccessibleName(langText(Lang::UsageTab));
    // At this point the total captions do not exist yet, so the findChild lookups in setTexts find
    // nothing and skip them; addTotal gives those captions their first text itself.
    buildChooser();
    auto* totals = new QGridLayout;
    totals->setHorizontalSpacing(8);
    // Each total takes a caption column and a value column, so the columns 0, 2 and 4 fill six
    // grid columns.
    m_downTotal = addTotal(totals, 0, "usageDownTotal", Lang::Down);
    m_upTotal = addTotal(totals, 2, "usageUpTotal", Lang::Up);
    m_total = addTotal(totals, 4, "usageTotal", Lang::UsageTotal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 4);
    auto* row = new QHBoxLayout;
    for (QComboBox* combo : {m_mode, m_year, m_month})
        row->addWidget(combo);
    row->addStretch(1);
    layout->addLayout(row);
    // The stretch factor of 1 gives the chart all the spare height.
    layout->addWidget(m_chart, 1);
    layout->addLayout(totals);
}

void UsageView::buildChooser()
{
    // The items start empty and setTexts fills them, so a language change can rename them without
    // moving any index.
    for (int i = 0; i < 2; ++i)
        m_mode->addItem(QString());
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(QString(), month);
    setTexts();
    const auto changed = [this] {
        m_month->setVisible(m_mode->currentIndex() == kDaysOfMonth);
        redraw();
    };
    // The month chooser only matters in the days-of-month mode, so it is hidden otherwise before
    // the chart redraws.
    connect(m_mode, &QComboBox::currentIndexChanged, this, changed);
    connect(m_year, &QComboBox::currentIndexChanged, this, &UsageView::redraw);
    connect(m_month, &QComboBox::currentIndexChanged, this, &UsageView::redraw);
}

QLabel* UsageView::addTotal(QGridLayout* grid, int column, const char* name, Lang caption)
{
    auto* label = new QLabel(langText(caption), this);
    // The "Lab" suffix is how setTexts finds the caption again after a language change.
    label->setObjectName(QLatin1String(name) + QLatin1String("Lab"));
    auto* value = new QLabel(this);
    value->setObjectName(QLatin1String(name));
    // Plain text keeps the figures from being read as rich text.
    value->setTextFormat(Qt::PlainText);
    grid->addWidget(label, 0, column);
    grid->addWidget(value, 0, column + 1);
    grid->setColumnStretch(column + 1, 1);
    return value;
}

// The chooser's texts in the interface language; the choices themselves stay.
void UsageView::setTexts()
{
    m_mode->setItemText(kDaysOfMonth, langText(Lang::UsageByDay));
    m_mode->setItemText(kMonthsOfYear, langText(Lang::UsageByMonth));
    for (int month = 1; month <= 12; ++month)
        m_month->setItemText(month - 1, langText(monthName(month)));
    m_mode->setAccessibleName(langText(Lang::UsageTab));
    m_year->setAccessibleName(langText(Lang::Year));
    m_month->setAccessibleName(langText(Lang::Month));
    // These names must match addTotal's name plus "Lab"; a caption that is not found is left as it
    // is.
    for (auto [name, caption] : {std::pair{"usageDownTotalLab", Lang::Down},
                                 {"usageUpTotalLab", Lang::Up},
                                 {"usageTotalLab", Lang::UsageTotal}}) {
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(langText(caption));
    }
}

void UsageView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setTexts();
    QWidget::changeEvent(event);
}

int UsageView::chosenYear() const
{
    // While the year chooser is empty, currentData is invalid and toInt gives 0.
    return m_year->currentData().toInt();
}

int UsageView::chosenMonth() const
{
    // A result of 0 tells redraw to chart the months of a year instead of the days of a month.
    return m_mode->currentIndex() == kDaysOfMonth ? m_month->currentData().toInt() : 0;
}

void UsageView::showTotals(const TrafficTotals& totals, const QDate& today, const UsageBar& openToday)
{
    // m_today stays invalid until the first call, so only that call chooses the period.
    const bool first = !m_today.isValid();
    m_totals = totals;
    m_today = today;
    m_openToday = openToday;
    {
        // The blockers stop the clear, refill and index changes from each calling redraw; the
        // braces release them so later user choices fire again, and a single redraw follows.
        const QSignalBlocker blockYear(m_year);
        const QSignalBlocker blockMonth(m_month);
        fillYears();
        if (first) {
            m_year->setCurrentIndex(m_year->findData(today.year()));
            // This index is month - 1 because the items hold months 1 to 12 in order.
            m_month->setCurrentIndex(today.month() - 1);
        }
    }
    redraw();
}

// The years the file knows of; the year chosen stays chosen.
void UsageView::fillYears()
{
    const QList<int> years = usageYears(m_totals, m_today);
    QList<int> shown;
    for (int i = 0; i < m_year->count(); ++i)
        shown.append(m_year->itemData(i).toInt());
    // An unchanged list keeps the current choice and skips the clear, which would otherwise reset
    // the selection.
    if (shown == years)
        return;
    // The choice is kept by year value, not by index, because the refilled list may shift
    // positions.
    const int chosen = m_year->currentData().toInt();
    m_year->clear();
    for (const int year : years)
        m_year->addItem(QString::number(year), year);
    const int index = m_year->findData(chosen);
    // If the chosen year is gone, or nothing was chosen, the chooser falls back to today's year.
    m_year->setCurrentIndex(index >= 0 ? index : m_year->findData(m_today.year()));
}

void UsageView::redraw()
{
    // Nothing can be drawn until showTotals has supplied a date.
    if (!m_today.isValid())
        return;
    const int year = chosenYear();
    const int month = chosenMonth();
    UsageSeries series =
        month > 0 ? daysOfMonth(m_totals, year, month, m_today) : monthsOfYear(m_totals, year, m_today);
    // Today's bar holds what is still counting, as the figures beside the chart do.
    const bool todayShown = m_today.year() == year && (month == 0 || m_today.month() == month);
    // The day mode indexes by day and the month mode by month, both from 0: the 15th maps to bar
    // 14, and the third month in month mode maps to bar 2.
    const int todayBar = (month > 0 ? m_today.day() : m_today.month()) - 1;
    if (todayShown && todayBar < series.bars.size()) {
        series.bars[todayBar].downBytes += m_openToday.downBytes;
        series.bars[todayBar].upBytes += m_openToday.upBytes;
        // The totals get the open bytes too, so the figures under the chart match the bars.
        series.total.downBytes += m_openToday.downBytes;
        series.total.upBytes += m_openToday.upBytes;
    }
    // The label for bar `index` is the ISO date in the day mode, or the year and a zero-padded
    // month otherwise, so index 2 becomes "-03" after the year.
    m_chart->setBars(series.bars, [year, month](int index) {
        return month > 0 ? QDate(year, month, index + 1).toString(Qt::ISODate)
                         : QStringLiteral("%1-%2").arg(year).arg(index + 1, 2, 10, QLatin1Char('0'));
    });
    m_downTotal->setText(megabytesText(series.total.downBytes));
    m_upTotal->setText(megabytesText(series.total.upBytes));
    // The third figure is the download and upload added together.
    m_total->setText(megabytesText(series.total.downBytes + series.total.upBytes));
}
