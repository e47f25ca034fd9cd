// links: detect
// The card's port detection on Windows: the AT probe over a COM port. scripts/windows-check maps a card
// simulator's control port to a COM port of the Wine prefix and names it in CARDSUITE_TEST_COM_PORT.
#include "DetectedPorts.h"

#include <QtTest>

class tst_detectwin : public QObject
{
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
};

void tst_detectwin::probe_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("answer");
    const QString card = qEnvironmentVariable("CARDSUITE_TEST_COM_PORT");
    QTest::newRow("no such port") << QStringLiteral("COM97") << int(PortAnswer::None);
    QTest::newRow("not a port at all") << QStringLiteral("NUL") << int(PortAnswer::None);
    if (!card.isEmpty()) {
        QTest::newRow("the card's control port") << card << int(PortAnswer::Control);
        QTest::newRow("the same, by its device name") << QStringLiteral("\\\\.\\") + card << int(PortAnswer::Control);
    }
}

void tst_detectwin::probe()
{
    QFETCH(QString, port);
    QFETCH(int, answer);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(int(probeSerialPortForAt(port)), answer);
    // A port that says nothing costs at most the answer time of each question asked.
    QVERIFY2(timer.elapsed() < 3500, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(tst_detectwin)
#include "tst_detectwin.moc"
