#include "drawCurve.h"

#include <QImage>
#include <QTest>

class tst_drawCurve : public QObject
{
    Q_OBJECT
private slots:
    void beforeTheFirstPaintEverySampleSitsOnTheBaseLine();
    void pointsAreInPixels();
    void oneSampleDrawsOnlyTheGrid();
    void labelsClearOfTheAxisAndLinesTellable();
    void scrollsOnceTheRightEdgeIsReached();
    void repaintsDoNotEatTheCurve();
    void tinyWidgetStillPaints();
    void pointsFollowANewHeight();
};

namespace {

int countPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

QImage paint(drawCurve& curve)
{
    return curve.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void tst_drawCurve::beforeTheFirstPaintEverySampleSitsOnTheBaseLine()
{
    drawCurve curve;
    QCOMPARE(curve.scale(), 0.0f);
    curve.addSample(500, 20);
    QCOMPARE(curve.downPoints(), QList<QPoint>{QPoint(31, -10)});
    QCOMPARE(curve.upPoints(), QList<QPoint>{QPoint(31, -10)});
    QCOMPARE(curve.nextX(), 37);
}

void tst_drawCurve::pointsAreInPixels()
{
    drawCurve curve;
    curve.resize(400, 260); // step 20 px per 50 units: 0.4 px per unit
    paint(curve);
    QCOMPARE(curve.scale(), 0.4f);
    curve.addSample(50, 0);
    curve.addSample(125, 250);
    QCOMPARE(curve.downPoints(), (QList<QPoint>{QPoint(31, 230), QPoint(37, 200)}));
    QCOMPARE(curve.upPoints(), (QList<QPoint>{QPoint(31, 250), QPoint(37, 150)}));
}

void tst_drawCurve::oneSampleDrawsOnlyTheGrid()
{
    drawCurve curve;
    curve.resize(200, 130);
    const int legend = countPixels(paint(curve), qRgb(255, 0, 0)); // the legend's red stroke
    QVERIFY(legend > 0);
    curve.addSample(100, 0);
    const QImage one = paint(curve);
    QCOMPARE(countPixels(one, qRgb(255, 0, 0)), legend);
    QVERIFY(countPixels(one, qRgb(0, 255, 0)) > 0); // the grid
    curve.addSample(100, 0);
    QVERIFY(countPixels(paint(curve), qRgb(255, 0, 0)) > legend);
}

void tst_drawCurve::labelsClearOfTheAxisAndLinesTellable()
{
    drawCurve curve;
    curve.resize(300, 400); // labels up to 600
    paint(curve);
    curve.addSample(0, 300);
    curve.addSample(0, 300);
    const QImage image = paint(curve);
    // Nothing of the labels reaches the two columns before the axis.
    for (int x : {28, 29}) {
        for (int y = 0; y < image.height() - 1; ++y) // the last row is outside the black field
            QVERIFY2(image.pixel(x, y) == qRgb(0, 0, 0), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
    }
    // The upload line has a colour of its own, not the grid's.
    const QPoint p = curve.upPoints().first() + QPoint(2, 0);
    QCOMPARE(image.pixel(p), drawCurve::UpColour.rgb());
    QVERIFY(drawCurve::UpColour != QColor(Qt::green));
}

void tst_drawCurve::scrollsOnceTheRightEdgeIsReached()
{
    drawCurve curve;
    curve.resize(100, 130); // the edge is at 95: ten samples fit, x 31 to 85
    paint(curve);
    for (int i = 0; i < 10; ++i)
        curve.addSample(i, i);
    QCOMPARE(curve.downPoints().size(), 10);
    QCOMPARE(curve.downPoints().last().x(), 85);
    curve.addSample(10, 10);
    curve.addSample(11, 11);
    QCOMPARE(curve.downPoints().size(), 10);
    QCOMPARE(curve.downPoints().first().x(), 31);
    QCOMPARE(curve.downPoints().last().x(), 85);
    // The two oldest samples went: the first point is now the third sample's speed.
    QCOMPARE(curve.downPoints().first().y(), int(120 - 2 * curve.scale()));
    QCOMPARE(curve.downPoints().last().y(), int(120 - 11 * curve.scale()));
}

void tst_drawCurve::repaintsDoNotEatTheCurve()
{
    drawCurve curve;
    curve.resize(100, 130);
    paint(curve);
    for (int i = 0; i < 20; ++i)
        curve.addSample(i, i);
    const QList<QPoint> before = curve.downPoints();
    for (int i = 0; i < 5; ++i)
        paint(curve);
    QCOMPARE(curve.downPoints(), before);
}

void tst_drawCurve::tinyWidgetStillPaints()
{
    drawCurve curve;
    curve.resize(40, 8); // less than 13 px high: the grid step must not become 0
    paint(curve);
    QVERIFY(curve.scale() > 0);
}

void tst_drawCurve::pointsFollowANewHeight()
{
    drawCurve curve;
    curve.addSample(0, 0); // before any paint: on the base line of height 0
    curve.addSample(50, 100);
    QCOMPARE(curve.downPoints().last().y(), -10);
    curve.resize(400, 260); // 0.4 px per unit
    paint(curve);
    QCOMPARE(curve.downPoints(), (QList<QPoint>{QPoint(31, 250), QPoint(37, 230)}));
    QCOMPARE(curve.upPoints().last(), QPoint(37, 210));
    curve.resize(400, 520); // maximised: 0.8 px per unit
    paint(curve);
    QCOMPARE(curve.downPoints(), (QList<QPoint>{QPoint(31, 510), QPoint(37, 470)}));
}

QTEST_MAIN(tst_drawCurve)
#include "tst_drawCurve.moc"
