/*
 * Checks how SuiteCard sends lists of number-and-text items, against FakeCard. FakeCard's fields
 * decide what the card answers and record the settings asked, the writes made and the items sent.
 * sendNow asks the readyToSend setting first. It writes send, with the list's length, only when
 * that answer is 0 and the card is ready. The write's result then decides whether the list is
 * accepted. send() reports its outcome through the sendDone signal instead of a return value.
 */
#include "FakeCard.h"
#include "SuiteCard.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_suitecard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sendAsksTheCardFirst_data();
    void sendAsksTheCardFirst();
    void recordsCarryNumberAndText();
    void sendReportsOnTheCallersThread();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_suitecard::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_suitecard::sendAsksTheCardFirst_data()
{
    QTest::addColumn<int>("settingResult"); // what the question whether the card is ready answers
    QTest::addColumn<int>("ready");
    QTest::addColumn<int>("writeResult");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ready card takes the list") << 0 << 1 << 0 << 2 << true << true;
    // A ready card whose write returns anything but 0, here 500 or -3, gives a refusal.
    QTest::newRow("ready card refusing the write is a failure") << 0 << 1 << 500 << 2 << true << false;
    QTest::newRow("empty list with a ready card writes length 0") << 0 << 1 << 0 << 0 << true << true;
    QTest::newRow("empty list takes the write's result") << 0 << 1 << -3 << 0 << true << false;
    QTest::newRow("card not ready: nothing is sent") << 0 << 0 << 0 << 2 << false << false;
    // A setting answer of -1 stops the send even though ready is 1: the question is asked and
    // nothing is written.
    QTest::newRow("no card: nothing is sent") << -1 << 1 << 0 << 1 << false << false;
}

void tst_suitecard::sendAsksTheCardFirst()
{
    QFETCH(int, settingResult);
    QFETCH(int, ready);
    QFETCH(int, writeResult);
    QFETCH(int, items);
    QFETCH(bool, written);
    QFETCH(bool, accepted);
    FakeCard card;
    card.settingResult = settingResult;
    card.ready = ready == 1;
    card.writeResult = writeResult;
    QList<SendItem> list;
    // Each item gets a different number, so item i of 2 ends in 0 and 1.
    for (int i = 0; i < items; ++i)
        list.append({QStringLiteral("1380000000%1").arg(i), QStringLiteral("hello")});

    QCOMPARE(SuiteCard::sendNow(list), accepted);
    QCOMPARE(card.settings, QStringList{"readyToSend"});
    QCOMPARE(card.writes, written ? QStringList{"send"} : QStringList());
    if (written)
        QCOMPARE(card.writeLengths, QList<int>{items});
}

void tst_suitecard::recordsCarryNumberAndText()
{
    FakeCard card;
    const QList<SendItem> list{{QStringLiteral("+8613800000000"), QStringLiteral("你好, world")},
                               {QStringLiteral("10086"), QStringLiteral("second")}};
    QVERIFY(SuiteCard::sendNow(list));
    // Both records arrive in list order with number and text intact, including the non-ASCII text.
    QCOMPARE(card.sent.size(), 2);
    QCOMPARE(card.sent[0].number, QStringLiteral("+8613800000000"));
    QCOMPARE(card.sent[0].text, QStringLiteral("你好, world"));
    QCOMPARE(card.sent[1].number, QStringLiteral("10086"));
    QCOMPARE(card.sent[1].text, QStringLiteral("second"));
}

void tst_suitecard::sendReportsOnTheCallersThread()
{
    FakeCard card;
    SuiteCard suite;
    QSignalSpy spy(&suite, &SuiteCard::sendDone);
    suite.send({{QStringLiteral("10086"), QStringLiteral("a")}});
    // QTRY_COMPARE runs the event loop, so a queued sendDone is delivered before the count is
    // checked.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    card.ready = false;
    suite.send({{QStringLiteral("10086"), QStringLiteral("a")}});
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // The refused second send made no write, so the write count is still the first send's 1.
    QCOMPARE(card.writes.size(), 1);
}

QTEST_GUILESS_MAIN(tst_suitecard)
#include "tst_suitecard.moc"
