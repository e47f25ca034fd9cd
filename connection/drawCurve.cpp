#include "drawCurve.h"

#include "LangTable.h"

#include <QPainter>

drawCurve::drawCurve(QWidget* parent) : QWidget(parent) {}

int drawCurve::yOf(int speed) const
{
    return int(float(m_height - kBaseOffset) - float(speed) * m_scale);
}

void drawCurve::placeAgain()
{
    for (qsizetype i = 0; i < m_down.size(); ++i) {
        m_down[i].setY(yOf(m_downSpeeds[i]));
        m_up[i].setY(yOf(m_upSpeeds[i]));
    }
}

void drawCurve::addSample(int downSpeed, int upSpeed)
{
    m_down.append(QPoint(m_nextX, yOf(downSpeed)));
    m_up.append(QPoint(m_nextX, yOf(upSpeed)));
    m_downSpeeds.append(downSpeed);
    m_upSpeeds.append(upSpeed);
    m_nextX += kSampleStep;
    // Past the right edge every new sample pushes the oldest one out. Done here rather than at paint
    // time, so that repaints (a hover, an expose) never eat the curve.
    if (m_width > 0 && m_nextX > m_width - kRightMargin)
        scrollOneSample();
    update();
}

// The oldest point goes; every other point moves into the place of the one before it.
void drawCurve::scrollOneSample()
{
    for (QList<QPoint>* points : {&m_down, &m_up}) {
        if (points->isEmpty())
            continue;
        int x = points->first().x();
        points->removeFirst();
        for (QPoint& p : *points)
            std::swap(x, p.rx());
    }
    if (!m_downSpeeds.isEmpty()) {
        m_downSpeeds.removeFirst();
        m_upSpeeds.removeFirst();
    }
    m_nextX -= kSampleStep;
}

void drawCurve::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int oldHeight = m_height;
    m_width = width();
    m_height = height();
    painter.fillRect(0, 0, m_width - 1, m_height - 1, Qt::black);
    painter.setPen(Qt::green);

    // A grid line every thirteenth of the height, labelled in steps of 50 speed units. The labels stand
    // right-aligned left of the axis, in a size that fits its 30 pixels, so the axis never crosses them.
    const int step = std::max(m_height / 13, 1);
    m_scale = float(step) / 50.0f;
    QFont small = painter.font();
    small.setPixelSize(9);
    painter.setFont(small);
    int value = 0;
    for (int y = m_height - kBaseOffset; y > 0; y -= step, value += 50) {
        painter.drawLine(kAxisX, y, m_width - kRightMargin, y);
        painter.drawText(QRect(0, y - 6, kAxisX - 3, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    painter.drawLine(kAxisX, m_height - kBaseOffset, kAxisX, 0);
    // The samples are bytes per millisecond, which is kilobytes a second: the unit the statistics show too.
    painter.drawText(QRect(kAxisX + 4, 2, 60, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("kB/s"));
    if (m_height != oldHeight)
        placeAgain();
    drawLegend(painter);

    if (m_down.size() < 2 || m_up.size() < 2)
        return;
    painter.setPen(DownColour);
    painter.drawPolyline(m_down.constData(), int(m_down.size()));
    painter.setPen(UpColour);
    painter.drawPolyline(m_up.constData(), int(m_up.size()));
}

// Which line is which, in the top right corner: a short stroke of each colour and its name.
void drawCurve::drawLegend(QPainter& painter) const
{
    const int x = m_width - kRightMargin - 70;
    const std::pair<QColor, Lang> lines[] = {{DownColour, Lang::Down}, {UpColour, Lang::Up}};
    int y = 12;
    for (const auto& [colour, caption] : lines) {
        painter.fillRect(x, y - 2, 14, 3, colour);
        painter.setPen(colour);
        painter.drawText(QRect(x + 18, y - 7, 52, 12), Qt::AlignLeft | Qt::AlignVCenter, langText(caption));
        y += 14;
    }
}
