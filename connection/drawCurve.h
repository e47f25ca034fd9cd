#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QWidget>

// Download (red) and upload (yellow) speed as two polylines over a green grid on black, with a legend. Points are kept
// in pixels, so a paint only draws segments; once the right edge is reached the curve scrolls left by one sample per
// sample.
class QPainter;

class drawCurve : public QWidget
{
    Q_OBJECT
public:
    explicit drawCurve(QWidget* parent = nullptr);

    // One sample, in bytes per millisecond.
    void addSample(int downSpeed, int upSpeed);

    const QList<QPoint>& downPoints() const { return m_down; }
    const QList<QPoint>& upPoints() const { return m_up; }
    float scale() const { return m_scale; }

    static inline const QColor DownColour{Qt::red};
    static inline const QColor UpColour{Qt::yellow};
    static constexpr int kAxisX = 30;
    int nextX() const { return m_nextX; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kFirstX = 31;
    static constexpr int kSampleStep = 6;
    static constexpr int kRightMargin = 5;
    static constexpr int kBaseOffset = 10;

    void scrollOneSample();
    void drawLegend(QPainter& painter) const;
    int yOf(int speed) const;
    void placeAgain();

    int m_width = 0; // as of the last paint; 0 before the first
    int m_height = 0;
    int m_nextX = kFirstX;
    float m_scale = 0; // pixels per speed unit, from the last paint
    QList<QPoint> m_down;
    QList<QPoint> m_up;
    // The speeds behind the points: when the height changes (the first paint, a maximise) the points are
    // placed again for the new scale, instead of staying where the old one put them.
    QList<int> m_downSpeeds;
    QList<int> m_upSpeeds;
};
