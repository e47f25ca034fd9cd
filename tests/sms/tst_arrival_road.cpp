#include "Card.h"
#include "E2eCard.h"
#include "ProgramCardRelease.h"
#include "RecordedPdus.h"
#include "SmsCodes.h"
#include "SmsReceiver.h"
#include "SmsStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kScenario = R"(
[card]
manufacturer = QEL
model = QEL H21 HSPA USB Modem
imsi = 699680123456789
number = +69968123000

[sim]
pin_enabled = 0

[network]
registration = home
)";

// Received messages published by ModemManager's tests (src/tests/test-sms-part-3gpp.c): test_pdu3, and the
// two parts of test_pdu_multipart.
const QString kJoined = QStringLiteral(
    "This is a very long test designed to exercise multi part capability. It should show up as one message, not "
    "as two, as the underlying encoding represents that the parts are related to one another. ");

} // namespace

// The arrival road against the card simulator: the card's announcement (+CMTI) drives the receiver, as in
// the program, and the simulator counts the commands the library sent it.
class tst_arrival_road : public QObject
{
    Q_OBJECT
private slots:
    void arrivals_data();
    void arrivals();
};

void tst_arrival_road::arrivals_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("safetyNetMs");    // 0: none
    QTest::addColumn<QStringList>("steps");  // steering lines, a look awaited after each
    QTest::addColumn<QStringList>("stored"); // texts in the inbox afterwards
    QTest::addColumn<int>("arrivals");       // announced to the user, over all looks
    QTest::addColumn<int>("cmgr");           // +CMGR sent after the card became ready
    QTest::addColumn<int>("cmgl");           // +CMGL sent after the card became ready; -1: at least one

    const QString hello = QStringLiteral("hellohello");
    QTest::newRow("an announced message is read with one +CMGR and no +CMGL")
        << QStringList{} << 0 << QStringList{"sms " + RecordedPdus::Hello} << QStringList{hello} << 1 << 1 << 0;
    QTest::newRow("a repeated announcement stores nothing twice")
        << QStringList{} << 0 << QStringList{"sms " + RecordedPdus::Hello, QStringLiteral("announce 1")}
        << QStringList{hello} << 1 << 2 << 0;
    QTest::newRow("a card that announces nothing is read by the safety net")
        << QStringList{QStringLiteral("no_cmti")} << 300 << QStringList{"sms " + RecordedPdus::Hello}
        << QStringList{hello} << 1 << 0 << -1;
    QTest::newRow("a long message whose parts arrive apart is joined once")
        << QStringList{} << 0 << QStringList{"sms " + RecordedPdus::Part1, "sms " + RecordedPdus::Part2}
        << QStringList{kJoined} << 1 << 2 << 0;
    QTest::newRow("parts arriving in reverse order are joined once")
        << QStringList{} << 0 << QStringList{"sms " + RecordedPdus::Part2, "sms " + RecordedPdus::Part1}
        << QStringList{kJoined} << 1 << 2 << 0;
}

void tst_arrival_road::arrivals()
{
    QFETCH(QStringList, faults);
    QFETCH(int, safetyNetMs);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stored);
    QFETCH(int, arrivals);
    QFETCH(int, cmgr);
    QFETCH(int, cmgl);
    E2eCard card;
    QVERIFY(card.start(kScenario, faults));
    const QString path = card.filePath(QStringLiteral("Derudiz.db3"));
    SmsReceiver receiver(path);
    receiver.setSaveLocal(true);
    connect(&Card::instance(), &Card::messageArrived, &receiver, &SmsReceiver::checkNotifications);
    int announced = 0;
    connect(&receiver, &SmsReceiver::looked, this, [&announced](const ArrivalReport& r) { announced += r.arrivals(); });
    {
        QSignalSpy ready(&receiver, &SmsReceiver::looked);
        receiver.checkAll(); // the card became ready: its storage is read once
        QVERIFY(ready.wait(10000));
    }
    if (safetyNetMs > 0)
        receiver.startSafetyNet(safetyNetMs);
    const int cmgrBefore = card.sim().count(QStringLiteral("+CMGR"));
    const int cmglBefore = card.sim().count(QStringLiteral("+CMGL"));
    for (const QString& step : std::as_const(steps)) {
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        QVERIFY(card.sim().steer(step));
        QVERIFY2(looked.wait(10000), qPrintable(step));
    }
    SmsStore store(path);
    QVERIFY(store.open());
    const auto inbox = [&store] {
        QStringList texts;
        for (const SmsRecord& r : store.all()) {
            if (r.box == SmsBox::Inbox)
                texts << r.content;
        }
        return texts;
    };
    QTRY_COMPARE_WITH_TIMEOUT(inbox(), stored, 10000);
    QTest::qWait(2 * qMax(safetyNetMs, 200)); // further looks, had any been started, change nothing
    receiver.stopSafetyNet();
    QCOMPARE(inbox(), stored);
    QCOMPARE(announced, arrivals);
    QCOMPARE(card.sim().count(QStringLiteral("+CMGR")) - cmgrBefore, cmgr);
    const int listed = card.sim().count(QStringLiteral("+CMGL")) - cmglBefore;
    if (cmgl < 0)
        QVERIFY(listed >= 1);
    else
        QCOMPARE(listed, cmgl);
    // Local mode: the SIM is left empty.
    const CardReply<QList<CardMessage>> left = Card::instance().messages();
    QCOMPARE(left.result, int(DEV_OK));
    QCOMPARE(left.value.size(), 0);
}

QTEST_GUILESS_MAIN(tst_arrival_road)
#include "tst_arrival_road.moc"
