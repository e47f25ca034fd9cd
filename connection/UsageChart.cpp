#include "UsageChart.h"

#include "LangTable.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Room for the axis numbers on the left, the unit and the legend on top, the bar numbers below.
constexpr int kAxisWidth = 40;
constexpr int kTopMargin = 30;
constexpr int kRightMargin = 6;
constexpr int kBottomMargin = 16;
constexpr int kGridLines = 5;
// A bar fills this share of its column; the rest keeps neighbours apart.
constexpr double kBarShare = 0.7;

qint64 stacked(const UsageBar& bar)
{
    return bar.downBytes + bar.upBytes;
}

} // namespace

UsageChart::UsageChart(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 120);
}

void UsageChart::setBars(const QList<UsageBar>& bars, std::function<QString(int)> barName)
{
    m_bars = bars;
    m_barName = std::move(barName);
    qint64 largest = 0;
    for (const UsageBar& bar : m_bars)
        largest = std::max(largest, stacked(bar));
    m_scale = scaleFor(largest);
    update();
}

// The top of the axis is the first multiple of the step at or above the largest bar, the step being 1, 2
// or 5 of a power of ten chosen for about five grid lines.
UsageChart::Scale UsageChart::scaleFor(qint64 largestBytes)
{
    Scale scale;
    if (largestBytes <= 0)
        return scale;
    scale.unit = byteUnitOf(double(largestBytes));
    const double value = double(largestBytes) / scale.unit.bytes;
    const double rough = value / kGridLines;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        scale.step = factor * power;
        if (scale.step >= rough)
            break;
    }
    scale.top = scale.step * std::ceil(value / scale.step - 1e-9);
    return scale;
}

QRect UsageChart::plotArea() const
{
    return rect().adjusted(kAxisWidth, kTopMargin, -kRightMargin, -kBottomMargin);
}

double UsageChart::slotWidth() const
{
    return m_bars.isEmpty() ? 0 : double(plotArea().width()) / double(m_bars.size());
}

QRect UsageChart::slot(int index) const
{
    const QRect plot = plotArea();
    const double width = slotWidth();
    const int left = plot.left() + int(std::lround(index * width));
    const int right = plot.left() + int(std::lround((index + 1) * width));
    const int barWidth = std::max(1, int(std::lround((right - left) * kBarShare)));
    return QRect(left + (right - left - barWidth) / 2, plot.top(), barWidth, plot.height());
}

// Any traffic at all is at least one pixel high.
int UsageChart::heightOf(qint64 bytes) const
{
    if (bytes <= 0)
        return 0;
    const double share = double(bytes) / (m_scale.top * m_scale.unit.bytes);
    return std::max(1, int(std::lround(share * plotArea().height())));
}

QRect UsageChart::downRect(int index) const
{
    if (index < 0 || index >= m_bars.size() || m_bars[index].downBytes <= 0)
        return {};
    const QRect column = slot(index);
    const int height = heightOf(m_bars[index].downBytes);
    return QRect(column.left(), column.bottom() - height + 1, column.width(), height);
}

QRect UsageChart::upRect(int index) const
{
    if (index < 0 || index >= m_bars.size() || m_bars[index].upBytes <= 0)
        return {};
    const QRect column = slot(index);
    const int below = heightOf(m_bars[index].downBytes);
    // The top of the stack stands for the sum, so the stack is as high as the two together.
    const int height = std::max(1, heightOf(stacked(m_bars[index])) - below);
    return QRect(column.left(), column.bottom() - below - height + 1, column.width(), height);
}

int UsageChart::barAt(const QPoint& pos) const
{
    const QRect plot = plotArea();
    if (m_bars.isEmpty() || !plot.contains(pos))
        return -1;
    return std::clamp(int((pos.x() - plot.left()) / slotWidth()), 0, int(m_bars.size()) - 1);
}

void UsageChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QFont small = painter.font();
    small.setPixelSize(9);
    painter.setFont(small);
    const QRect plot = plotArea();
    drawGrid(painter, plot);
    drawNumbers(painter, plot);
    drawLegend(painter);
    bool any = false;
    for (int i = 0; i < m_bars.size(); ++i) {
        painter.fillRect(downRect(i), DownColour);
        painter.fillRect(upRect(i), UpColour);
        any = any || stacked(m_bars[i]) > 0;
    }
    if (!any) {
        painter.setPen(GridColour);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, langText(Lang::UsageNoTraffic));
    }
}

// A grid line at every step, its value left of the axis, the unit above the axis.
void UsageChart::drawGrid(QPainter& painter, const QRect& plot) const
{
    painter.setPen(GridColour);
    const int lines = int(std::lround(m_scale.top / m_scale.step));
    for (int i = 0; i <= lines; ++i) {
        const int y = plot.bottom() - int(std::lround(double(i) / lines * plot.height()));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.drawText(QRect(0, y - 6, kAxisWidth - 3, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(i * m_scale.step, 'g', 6));
    }
    painter.drawLine(plot.left(), plot.bottom(), plot.left(), plot.top() - 8);
    painter.drawText(QRect(plot.left() + 4, 2, 60, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     QLatin1String(m_scale.unit.name));
}

// Bar numbers below the axis: every one where they fit, else the first and every fifth.
void UsageChart::drawNumbers(QPainter& painter, const QRect& plot) const
{
    const int needed = painter.fontMetrics().horizontalAdvance(QStringLiteral("31")) + 4;
    const int every = slotWidth() >= needed ? 1 : 5;
    for (int i = 0; i < m_bars.size(); ++i) {
        const int number = i + 1;
        if (number != 1 && number % every != 0)
            continue;
        const QRect column = slot(i);
        painter.drawText(QRect(column.center().x() - 12, plot.bottom() + 2, 24, 12), Qt::AlignCenter,
                         QString::number(number));
    }
}

// Which part is which, in the top right corner: a stroke of each colour and its name.
void UsageChart::drawLegend(QPainter& painter) const
{
    const std::pair<QColor, Lang> parts[] = {{DownColour, Lang::Down}, {UpColour, Lang::Up}};
    int x = width() - kRightMargin - 150;
    for (const auto& [colour, caption] : parts) {
        painter.fillRect(x, 8, 14, 3, colour);
        painter.setPen(colour);
        painter.drawText(QRect(x + 18, 3, 56, 12), Qt::AlignLeft | Qt::AlignVCenter, langText(caption));
        x += 75;
    }
}

bool UsageChart::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        update(); // the legend and the empty chart's notice are drawn in the interface language
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = barAt(help->pos());
    if (index < 0 || !m_barName) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const UsageBar& bar = m_bars[index];
    QToolTip::showText(
        help->globalPos(),
        langText(Lang::UsageBarTip).arg(m_barName(index), megabytesText(bar.downBytes), megabytesText(bar.upBytes)),
        this);
    return true;
}
