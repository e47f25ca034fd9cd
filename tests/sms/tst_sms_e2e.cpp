#include "E2eCard.h"
#include "ProgramCardRelease.h"
#include "SmsCodes.h"
#include "SmsReceiver.h"
#include "SmsSender.h"
#include "SmsStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kScenario = R"(
[card]
manufacturer = QEL
model = QEL H21 HSPA USB Modem
imsi = 699680123456789
number = +69968123000
smsc = +69968000100
signal = 22
deliver_ms = 20
report_ms = 150

[sim]
pin_enabled = 0

[network]
registration = home

[operator 69968]
long = Kelmora Mobile
status = current
act = 2
)";

const QString kOwnNumber = QStringLiteral("+69968123000");

QList<SmsRecord> inBox(SmsStore& store, int box)
{
    QList<SmsRecord> found;
    for (const SmsRecord& r : store.all()) {
        if (r.box == box)
            found.append(r);
    }
    return found;
}

} // namespace

// The message road against the card simulator over real pseudo-terminals: sending, arrival, storing,
// the SIM left empty, status reports.
class tst_sms_e2e : public QObject
{
    Q_OBJECT
private slots:
    void arrivalIsStoredAnnouncedOnceAndLeavesTheSim_data();
    void arrivalIsStoredAnnouncedOnceAndLeavesTheSim();
    void cardThatCannotSendFailsWithItsReason();
    void statusReportLandsInTheReportBox_data();
    void statusReportLandsInTheReportBox();
    void messageTheStoreRefusedIsTakenInLater_data();
    void messageTheStoreRefusedIsTakenInLater();

private:
    // Sends `text` to each number and waits until the sender finished; its results.
    QList<int> send(SmsStore& store, const QStringList& numbers, const QString& text, bool report);
    // Looks at the card until `wanted` arrivals came or the time is up; the number announced and the looks.
    int waitForArrivals(SmsReceiver& receiver, int wanted, int* looks = nullptr);
};

QList<int> tst_sms_e2e::send(SmsStore& store, const QStringList& numbers, const QString& text, bool report)
{
    SmsSender sender(&store);
    QList<int> results;
    connect(&sender, &SmsSender::messageDone, this, [&results](const SmsRecord&, int rc) { results.append(rc); });
    QSignalSpy finished(&sender, &SmsSender::finished);
    sender.send(numbers, text, report);
    if (!finished.wait(30000))
        qWarning("the send did not finish");
    return results;
}

int tst_sms_e2e::waitForArrivals(SmsReceiver& receiver, int wanted, int* looks)
{
    int arrivals = 0;
    int count = 0;
    connect(&receiver, &SmsReceiver::looked, this, [&](const ArrivalReport& r) {
        arrivals += r.arrivals();
        ++count;
    });
    for (int i = 0; i < 60 && arrivals < wanted; ++i) {
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkNotifications();
        looked.wait(10000);
        QTest::qWait(50);
    }
    // A few more looks: nothing is announced twice.
    for (int i = 0; i < 3; ++i) {
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkAll();
        looked.wait(10000);
    }
    disconnect(&receiver, &SmsReceiver::looked, this, nullptr);
    if (looks)
        *looks = count;
    return arrivals;
}

void tst_sms_e2e::arrivalIsStoredAnnouncedOnceAndLeavesTheSim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("parts");
    QTest::newRow("short GSM text") << QStringLiteral("Hello from the card, {ok}?") << 1;
    // 150 Chinese characters: UCS2, 67 per part.
    QTest::newRow("long Chinese text goes in three parts and comes back joined") << QString(150, QChar(0x77ed)) << 3;
}

void tst_sms_e2e::arrivalIsStoredAnnouncedOnceAndLeavesTheSim()
{
    QFETCH(QString, text);
    QFETCH(int, parts);
    QCOMPARE(smsLength(text).parts, parts);
    E2eCard card;
    QVERIFY(card.start(kScenario));
    SmsStore store(card.filePath(QStringLiteral("Derudiz.db3")));
    QVERIFY(store.open());
    SmsReceiver receiver(card.filePath(QStringLiteral("Derudiz.db3")));
    receiver.setSaveLocal(true);

    QCOMPARE(send(store, {kOwnNumber}, text, false), QList<int>{0});
    const QList<SmsRecord> sent = inBox(store, SmsBox::Send);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().state, SmsState::Sent);

    QCOMPARE(waitForArrivals(receiver, 1), 1);
    const QList<SmsRecord> inbox = inBox(store, SmsBox::Inbox);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().content, text);
    QCOMPARE(inbox.first().number, kOwnNumber);
    QCOMPARE(inbox.first().state, SmsState::Unread);
    // Every part is gone from the SIM.
    const CardReply<QList<CardMessage>> left = Card::instance().messages();
    QCOMPARE(left.result, int(DEV_OK));
    QCOMPARE(left.value.size(), 0);
}

void tst_sms_e2e::cardThatCannotSendFailsWithItsReason()
{
    E2eCard card;
    QVERIFY(card.start(QByteArray(kScenario).replace("registration = home", "registration = none")));
    SmsStore store(card.filePath(QStringLiteral("Derudiz.db3")));
    QVERIFY(store.open());
    QCOMPARE(send(store, {QStringLiteral("10086"), QStringLiteral("10010")}, QStringLiteral("hi"), false),
             QList<int>({SmsSender::NotReady, SmsSender::NotReady}));
    const QList<SmsRecord> failed = inBox(store, SmsBox::Send);
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(0).state, SmsState::Failed);
    QCOMPARE(failed.at(1).number, QStringLiteral("10010"));
}

void tst_sms_e2e::statusReportLandsInTheReportBox_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("routed to us as +CDS") << QStringList{};
    QTest::newRow("stored on the card and announced with +CDSI: read by its index") << QStringList{"cdsi"};
}

void tst_sms_e2e::statusReportLandsInTheReportBox()
{
    QFETCH(QStringList, faults);
    E2eCard card;
    QVERIFY(card.start(kScenario, faults));
    SmsStore store(card.filePath(QStringLiteral("Derudiz.db3")));
    QVERIFY(store.open());
    SmsReceiver receiver(card.filePath(QStringLiteral("Derudiz.db3")));
    receiver.setSaveLocal(true);
    QCOMPARE(send(store, {QStringLiteral("+69968555000")}, QStringLiteral("report me"), true), QList<int>{0});
    const QList<SmsRecord> sent = inBox(store, SmsBox::Send);
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().reference >= 0);

    QList<SmsRecord> reports;
    for (int i = 0; i < 40 && reports.isEmpty(); ++i) {
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkNotifications();
        QVERIFY(looked.wait(10000));
        reports = looked.first().first().value<ArrivalReport>().reports;
        QTest::qWait(50);
    }
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().number, QStringLiteral("+69968555000"));
    QCOMPARE(inBox(store, SmsBox::Report).size(), 1);
    QVERIFY(store.byId(sent.first().id)->reported);
}

void tst_sms_e2e::messageTheStoreRefusedIsTakenInLater_data()
{
    QTest::addColumn<QByteArray>("quirk");
    QTest::addColumn<int>("state");
    QTest::newRow("a card that lists without reading keeps it unread") << QByteArray() << int(SmsState::Unread);
    QTest::newRow("a card that marks it read in the listing: taken in all the same")
        << QByteArray("[faults]\ncmgl_nomode\n") << int(SmsState::Read);
}

// A message that came while the disk was full stays on the SIM; the card's listing may mark it read
// meanwhile. At the next look with a store that works it comes into the inbox, and leaves the SIM.
void tst_sms_e2e::messageTheStoreRefusedIsTakenInLater()
{
    QFETCH(QByteArray, quirk);
    QFETCH(int, state);
    // An unread message from 10086 in the SIM's storage (a DELIVER PDU in UCS2).
    const QByteArray message = "[message 1]\nstat = 0\npdu = 07919669080001F00405810180F6000862210180005423285C0A656C76"
                               "845BA26237FF0C60A876848D2662374F59989D4E3A00310032002E0035003051433002\n";
    E2eCard card;
    QVERIFY(card.start(kScenario + message + quirk));
    // A store that cannot be opened: the folder where its file should be is taken by a folder.
    const QString broken = card.filePath(QStringLiteral("broken.db3"));
    QVERIFY(QDir().mkpath(broken));
    {
        SmsReceiver receiver(broken);
        receiver.setSaveLocal(true);
        QSignalSpy looked(&receiver, &SmsReceiver::looked);
        receiver.checkAll();
        QVERIFY(looked.wait(10000));
        const auto report = looked.first().first().value<ArrivalReport>();
        QVERIFY(!report.storeError.isEmpty());
        QCOMPARE(report.onCard.size(), 1);
    }
    SmsStore store(card.filePath(QStringLiteral("Derudiz.db3")));
    QVERIFY(store.open());
    SmsReceiver receiver(card.filePath(QStringLiteral("Derudiz.db3")));
    receiver.setSaveLocal(true);
    QSignalSpy looked(&receiver, &SmsReceiver::looked);
    receiver.checkAll();
    QVERIFY(looked.wait(10000));
    const QList<SmsRecord> inbox = inBox(store, SmsBox::Inbox);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().number, QStringLiteral("10086"));
    QCOMPARE(inbox.first().state, state);
    const CardReply<QList<CardMessage>> left = Card::instance().messages();
    QCOMPARE(left.result, int(DEV_OK));
    QCOMPARE(left.value.size(), 0);
}

QTEST_GUILESS_MAIN(tst_sms_e2e)
#include "tst_sms_e2e.moc"
