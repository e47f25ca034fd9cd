#pragma once

#include "TrafficUnits.h"
#include "UsageSeries.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

// The usage chart: one bar per day of a month or per month of a year, the download (red) at the foot with
// the upload (yellow) stacked on it, numbered from 1 under the axis, over the green grid on black of the
// speed curve. The axis counts in the unit the program would show the largest bar in (kB, MB or GB), in
// steps of 1, 2 or 5 of a power of ten. A bar's figures show as its tool tip.
class UsageChart : public QWidget
{
    Q_OBJECT
public:
    explicit UsageChart(QWidget* parent = nullptr);

    // `barName` names bar i (from 0) in its tool tip: "2026-08-12", "2026-08".
    void setBars(const QList<UsageBar>& bars, std::function<QString(int)> barName);
    const QList<UsageBar>& bars() const { return m_bars; }

    // Where the parts of bar `index` are drawn at the present size; empty for a part without traffic.
    QRect downRect(int index) const;
    QRect upRect(int index) const;
    // The axis: the value of its top line, in `unit`.
    double axisTop() const { return m_scale.top; }
    ByteUnit axisUnit() const { return m_scale.unit; }

    static inline const QColor DownColour{Qt::red};
    static inline const QColor UpColour{Qt::yellow};
    static inline const QColor GridColour{Qt::green};

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Scale {
        ByteUnit unit = byteUnitOf(1e6);
        double step = 1; // between grid lines, in `unit`
        double top = 5;
    };
    static Scale scaleFor(qint64 largestBytes);

    QRect plotArea() const;
    double slotWidth() const;
    QRect slot(int index) const; // the whole column of a bar, foot to top of the plot
    int heightOf(qint64 bytes) const;
    int barAt(const QPoint& pos) const;
    void drawGrid(QPainter& painter, const QRect& plot) const;
    void drawNumbers(QPainter& painter, const QRect& plot) const;
    void drawLegend(QPainter& painter) const;

    QList<UsageBar> m_bars;
    std::function<QString(int)> m_barName;
    Scale m_scale;
};
