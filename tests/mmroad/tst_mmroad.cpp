/*
 * Runs the program's ModemManager card object end to end against a ModemManager rig on a private
 * bus. initTestCase starts the rig with kScenario, connects a ModemManagerCard to the rig's bus
 * and calls listen. Every case then shares m_rig and m_card and leans on what earlier cases left:
 * the PIN case unlocks the SIM and waits for registration, and the later cases send, store, scan
 * and dial on that registered modem. connectsAndHangsUp adds a NetworkManager mock on the same
 * bus. automaticChoice builds CardRoads objects over a FakeCard direct road. cleanupTestCase
 * destroys the card before the rig.
 */
#include "CardRoads.h"
#include "FakeCard.h"
#include "ModemManagerCard.h"
#include "ModemManagerRig.h"
#include "NetworkManagerMock.h"
#include "PrivateBus.h"
#include "devcommand.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The ModemManager road end to end: Debian's ModemManager drives cardsim on a private system bus, the program's
// card object asks it and listens to it, and python-dbusmock's NetworkManager brings the link up. The cases run
// in order on one modem, as a user goes: the SIM is unlocked before anything else.
class tst_mmroad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wrongPinThenRightPin();
    void showsTheCard();
    void sendsAndReceives_data();
    void sendsAndReceives();
    void arrivingMessageIsAnnounced();
    void storesAndDeletes();
    void ussdAndScan();
    void simPhoneBookIsNotOffered();
    void connectsAndHangsUp();
    void automaticChoice();
    void cleanupTestCase();

private:
    // Polls arrivals() every 100 ms for at most 30 s and adds each successful reply's messages. A
    // failed read is skipped and polling goes on. It can return more than count when one poll
    // brings several, or fewer on timeout; the callers compare the size with 1, so either shows as
    // a failure.
    QList<CardMessage> takeArrivals(int count);

    // Owns the private bus, ModemManager and the simulator behind it; m_card talks over its bus
    // address.
    std::unique_ptr<ModemManagerRig> m_rig;
    std::unique_ptr<ModemManagerCard> m_card;
};

namespace {

// Same number as the scenario's [card] number line; showsTheCard expects identity to report it and
// sendsAndReceives sends to it.
const QString kOwnNumber = QStringLiteral("+8613912345678");
// A DELIVER from +69968123001 in UCS2: "您好，欢迎使用数据卡服务。本月流量套餐已生效。"
const QByteArray kArrivingPdu = "07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570"
                                "636E5361670D52A13002672C67086D4191CF595799105DF2751F65483002";
// The simulator's configuration. The PIN is 1234 with pin_enabled = 1, so the modem starts locked.
// It has two operators: 46000 is current and 46001 is available, which ussdAndScan expects back
// with states 2 and 1. One stored message with stat 1 is the one wrongPinThenRightPin looks for in
// the listing.
const QByteArray kScenario = R"([card]
manufacturer = Kelmora
imsi = 460001234567890
number = +8613912345678
signal = 20
[sim]
pin = 1234
pin_enabled = 1
[network]
ussd = Your balance is 12.50 CNY.
scan_ms = 300
[operator 46000]
long = Kelmora Mobile
short = Kelmora
status = current
[operator 46001]
long = Other Net
status = available
[message 1]
stat = 1
pdu = 07919669080001F0040B919669183200F20000622130415021232ECD72999E769F41EDB7BD4C06D1DFA019BCCD02C9DFEF364806A3B940D37219947FD7417474595E0E01
)";

} // namespace

void tst_mmroad::initTestCase()
{
    // available fills why when the rig cannot run here; QSKIP in initTestCase skips every case
    // instead of failing them.
    QString why;
    if (!ModemManagerRig::available(&why))
        QSKIP(qPrintable(why));
    m_rig = std::make_unique<ModemManagerRig>();
    // start takes the scenario text itself; on failure why carries the reason into the test log.
    QVERIFY2(m_rig->start(kScenario, &why), qPrintable(why));
    // The card gets its own named connection to the rig's bus address, not the machine's system
    // bus, so it only ever sees the simulated modem.
    m_card =
        std::make_unique<ModemManagerCard>(QDBusConnection::connectToBus(m_rig->busAddress(), QStringLiteral("mm")));
    // Called once before any case; the signal spies the cases create on m_card depend on the card
    // already listening.
    m_card->listen();
}

void tst_mmroad::cleanupTestCase()
{
    // The card, which holds a connection to the rig's bus, is dropped while that bus still exists.
    m_card.reset();
    m_rig.reset();
}

void tst_mmroad::wrongPinThenRightPin()
{
    // pin_enabled = 1 in kScenario leaves the SIM asking for a PIN, with three attempts before the
    // first try.
    QCOMPARE(m_card->state().value.sim, CardSimState::Pin);
    QCOMPARE(m_card->pinRequest().value, PinRequest::On);
    QCOMPARE(m_card->pinAttempts().value.pin, 3);
    QSignalSpy simChanged(m_card.get(), &Card::simStateChanged);

    // A wrong PIN is refused at once, but the attempt counter is read back asynchronously, hence
    // the retry until it reaches 3 - 1 = 2.
    QCOMPARE(m_card->enterPin(QStringLiteral("0000")), int(DEV_CME_INCORRECT_PASSWORD));
    QTRY_COMPARE_WITH_TIMEOUT(m_card->pinAttempts().value.pin, 2, 10000);
    QCOMPARE(m_card->state().value.sim, CardSimState::Pin);

    // Made before the right PIN goes in, so that any announcement of the stored message while the
    // modem powers up would be counted; the count must stay 0.
    QSignalSpy arrived(m_card.get(), &Card::messageArrived);
    QCOMPARE(m_card->enterPin(QStringLiteral("1234")), int(DEV_OK));
    // The long timeouts cover ModemManager unlocking, enabling and registering the modem after the
    // PIN.
    QTRY_COMPARE_WITH_TIMEOUT(m_card->state().value.sim, CardSimState::Ready, 20000);
    QTRY_VERIFY(simChanged.count() > 0); // announced, not found by asking
    // The card object switches the unlocked modem on; it registers on its own.
    QTRY_VERIFY_WITH_TIMEOUT(m_card->registration().value.registered(), 40000);
    QTRY_VERIFY_WITH_TIMEOUT(m_card->readyToSend().value, 10000);

    // The message ModemManager read out of the card as it switched the modem on is listed, not announced as new.
    const CardReply<QList<CardMessage>> listed = m_card->messages();
    QVERIFY(listed.ok());
    // The stored message from the scenario's [message 1] section must be in the listing.
    QVERIFY(std::any_of(listed.value.begin(), listed.value.end(),
                        [](const CardMessage& m) { return m.text.startsWith(QLatin1String("Meeting moved")); }));
    QCOMPARE(arrived.count(), 0);
    QVERIFY(m_card->arrivals().value.messages.isEmpty());
}

void tst_mmroad::showsTheCard()
{
    // kScenario sets no IMEI; the value expected here, and again in automaticChoice, is the one
    // the simulator reports on its own.
    const CardReply<CardIdentity> id = m_card->identity();
    QVERIFY(id.ok());
    QCOMPARE(id.value.manufacturer, QStringLiteral("Kelmora"));
    QCOMPARE(id.value.imei, QStringLiteral("356938035643809"));
    QCOMPARE(id.value.imsi, QStringLiteral("460001234567890"));
    QCOMPARE(id.value.ownNumber, kOwnNumber);

    const CardReply<CardRegistration> reg = m_card->registration();
    // The operator name is the long name of the scenario's current operator, 46000.
    QCOMPARE(reg.value.circuitState, 1);
    QCOMPARE(reg.value.operatorName, QStringLiteral("Kelmora Mobile"));
    QCOMPARE(reg.value.accessTechnology, 2); // UMTS
    QCOMPARE(m_card->networkNumeric().value, QStringLiteral("46000"));
    // ModemManager reads the card's signal indicator (+CIND, 0..5) besides +CSQ: the level is a coarse one.
    QTRY_VERIFY_WITH_TIMEOUT(m_card->signalQuality().value.rssi >= 16 && m_card->signalQuality().value.rssi <= 31,
                             20000);
}

QList<CardMessage> tst_mmroad::takeArrivals(int count)
{
    QList<CardMessage> got;
    // The same 30 s that the callers allow for the arrival signal.
    QDeadlineTimer deadline(30000);
    while (got.size() < count && !deadline.hasExpired()) {
        QTest::qWait(100);
        const CardReply<CardArrivals> a = m_card->arrivals();
        if (a.ok())
            got += a.value.messages;
    }
    return got;
}

void tst_mmroad::sendsAndReceives_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << QStringLiteral("Meet at 7, gate B.");
    QTest::newRow("Chinese") << QStringLiteral("您好，今晚七点见。");
    // 23 characters repeated 16 times make 368 GSM characters, more than 2 × 153 per part, so the
    // message goes out in three parts and must come back joined.
    QTest::newRow("long, three parts") << QString(QStringLiteral("Long message in parts. ")).repeated(16);
}

void tst_mmroad::sendsAndReceives()
{
    QFETCH(QString, text);
    QSignalSpy arrived(m_card.get(), &Card::messageArrived);
    // One recipient, one text: the reply holds one reference per sent message, each non-negative
    // on success.
    const CardReply<QList<int>> sent = m_card->send({{kOwnNumber, text}});
    QCOMPARE(sent.result, int(DEV_OK));
    QCOMPARE(sent.value.size(), 1);
    QVERIFY(sent.value.first() >= 0);

    // cardsim hands a message to the own number back: announced, then read by the arrival it names.
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() > 0, 30000);
    const QList<CardMessage> got = takeArrivals(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().text, text);
    QCOMPARE(got.first().number, kOwnNumber);
    // A message just received is listed as unread, with a timestamp filled in.
    QCOMPARE(got.first().state, CardMessageState::Unread);
    QVERIFY(!got.first().time.isEmpty());

    const CardReply<QList<CardMessage>> listed = m_card->messages();
    QVERIFY(listed.ok());
    // The arrival read through arrivals() must compare equal to one entry of the full listing.
    QVERIFY(
        std::any_of(listed.value.begin(), listed.value.end(), [&](const CardMessage& m) { return m == got.first(); }));
    // Each row deletes its own message so the card's store does not fill up across rows; the check
    // afterwards compares by index.
    QCOMPARE(m_card->deleteMessage(got.first()), int(DEV_OK));
    const CardReply<QList<CardMessage>> after = m_card->messages();
    QVERIFY(std::none_of(after.value.begin(), after.value.end(),
                         [&](const CardMessage& m) { return m.index() == got.first().index(); }));
}

void tst_mmroad::arrivingMessageIsAnnounced()
{
    QSignalSpy arrived(m_card.get(), &Card::messageArrived);
    // steer with "sms " and a PDU makes the simulator deliver that message as if it came from the
    // network.
    QVERIFY(m_rig->sim().steer(QStringLiteral("sms ") + QString::fromLatin1(kArrivingPdu)));
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() > 0, 30000);
    const QList<CardMessage> got = takeArrivals(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().number, QStringLiteral("+69968123001"));
    QCOMPARE(got.first().text, QStringLiteral("您好，欢迎使用数据卡服务。本月流量套餐已生效。"));
    // Deleted so storesAndDeletes starts without it.
    QCOMPARE(m_card->deleteMessage(got.first()), int(DEV_OK));
}

void tst_mmroad::storesAndDeletes()
{
    // An unsent draft can be written into the card's store; it is found again by text because the
    // store assigns the index.
    CardMessage draft;
    draft.state = CardMessageState::Unsent;
    draft.number = QStringLiteral("+8613800000000");
    draft.text = QStringLiteral("草稿 draft");
    QCOMPARE(m_card->storeMessage(draft), int(DEV_OK));
    CardReply<QList<CardMessage>> listed = m_card->messages();
    const auto stored = std::find_if(listed.value.begin(), listed.value.end(),
                                     [&](const CardMessage& m) { return m.text == draft.text; });
    QVERIFY(stored != listed.value.end());
    QCOMPARE(stored->state, CardMessageState::Unsent);
    QCOMPARE(stored->number, draft.number);
    QCOMPARE(m_card->deleteMessage(*stored), int(DEV_OK));
    listed = m_card->messages();
    QVERIFY(std::none_of(listed.value.begin(), listed.value.end(),
                         [&](const CardMessage& m) { return m.text == draft.text; }));

    // A received message cannot be made again through ModemManager: said so, nothing stored.
    CardMessage received = draft;
    received.state = CardMessageState::Read;
    QCOMPARE(m_card->storeMessage(received), int(DEV_ERR_NOT_ON_MODEMMANAGER));
}

void tst_mmroad::ussdAndScan()
{
    // The answer text is the scenario's [network] ussd line; status 0 is what this road reports
    // for that answer.
    const CardReply<UssdAnswer> answer = m_card->ussd(QStringLiteral("*100#"));
    QCOMPARE(answer.result, int(DEV_OK));
    QCOMPARE(answer.value.text, QStringLiteral("Your balance is 12.50 CNY."));
    QCOMPARE(answer.value.status, 0);

    const CardReply<QList<CardOperator>> scan = m_card->scanNetworks();
    QCOMPARE(scan.result, int(DEV_OK));
    QStringList names;
    // Each operator becomes "numeric long name state" and the list is sorted, so the check does
    // not depend on the order the scan returns.
    for (const CardOperator& op : scan.value)
        names << op.numeric + QLatin1Char(' ') + op.longName + QLatin1Char(' ') + QString::number(op.state);
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("46000 Kelmora Mobile 2"), QStringLiteral("46001 Other Net 1")}));
}

void tst_mmroad::simPhoneBookIsNotOffered()
{
    // The SIM phone book and frequency choice are not available on this road; each call returns
    // DEV_ERR_NOT_ON_MODEMMANAGER.
    QCOMPARE(m_card->simContacts().result, int(DEV_ERR_NOT_ON_MODEMMANAGER));
    QCOMPARE(m_card->writeSimContact({0, QStringLiteral("A"), QStringLiteral("1")}), int(DEV_ERR_NOT_ON_MODEMMANAGER));
    QCOMPARE(m_card->selectFrequency(1), int(DEV_ERR_NOT_ON_MODEMMANAGER));
}

void tst_mmroad::connectsAndHangsUp()
{
    // The mock shares the rig's bus; addModem ties a NetworkManager device for the rig's modem to
    // the interface "lo" and returns its path, empty on failure.
    NetworkManagerMock nm(m_rig->busAddress());
    QVERIFY2(nm.start(), "the NetworkManager mock did not start");
    QVERIFY(!nm.addModem(QStringLiteral("cardsim"), m_rig->modemPath(), QStringLiteral("lo")).isEmpty());
    QSignalSpy up(m_card.get(), &Card::linkUp);
    QSignalSpy down(m_card.get(), &Card::linkDown);

    ConnectionProfile profile;
    profile.name = QStringLiteral("Kelmora");
    profile.autoApn = true; // looked up for the SIM's operator, as on the direct road
    QCOMPARE(m_card->dial(profile, QStringLiteral("*99#")), int(DEV_OK));
    // dial returns only once the link stands, so isLinkUp and the interface are right at once; the
    // linkUp signal may still be queued, hence QTRY.
    QVERIFY(m_card->isLinkUp());
    QCOMPARE(m_card->linkInterface(), QStringLiteral("lo"));
    QTRY_COMPARE(up.count(), 1);
    QCOMPARE(nm.connections().size(), 1);
    // The connection is stored as "name|gsm|APN"; only the profile name is fixed here because the
    // APN is looked up.
    QVERIFY(nm.connections().first().startsWith(QLatin1String("Kelmora|gsm|")));

    QCOMPARE(m_card->hangUp(), int(DEV_OK));
    QVERIFY(!m_card->isLinkUp());
    // hangUp deactivates the connection before it returns.
    QVERIFY(nm.activeConnections().isEmpty());
    QTest::qWait(200);
    QCOMPARE(down.count(), 0); // a hang-up is no drop
}

// Automatic access takes ModemManager where it manages a card, the direct road where it does not run.
void tst_mmroad::automaticChoice()
{
    // direct records every read made through it in reads, which shows whether the direct road was
    // used.
    FakeCard direct;
    const QString address = m_rig->busAddress();
    // The factory lambda opens a connection to the rig's bus each time it is called; Automatic
    // lets the first request decide the road.
    CardRoads withModemManager(direct, CardAccess::Automatic,
                               [address] { return QDBusConnection::connectToBus(address, QStringLiteral("roads")); });
    QCOMPARE(withModemManager.road(), CardRoad::Undecided);
    QCOMPARE(withModemManager.identity().value.imei, QStringLiteral("356938035643809"));
    QCOMPARE(withModemManager.road(), CardRoad::ModemManager);
    QVERIFY(direct.reads.isEmpty()); // the direct road was never asked

    // A bus with no ModemManager on it, so Automatic finds nothing to manage the card and uses the
    // direct road.
    PrivateBus empty;
    QVERIFY(empty.start());
    CardRoads without(direct, CardAccess::Automatic, [&empty] { return empty.connect(QStringLiteral("empty")); });
    without.identity();
    QCOMPARE(without.road(), CardRoad::Direct);

    // Told to use ModemManager only: no falling back to the direct road.
    CardRoads only(direct, CardAccess::ModemManager, [&empty] { return empty.connect(QStringLiteral("empty")); });
    // With ModemManager forced and not running, the request fails with DEV_ERR_NO_CARD.
    QCOMPARE(only.identity().result, int(DEV_ERR_NO_CARD));
    QCOMPARE(only.road(), CardRoad::ModemManager);
}

QTEST_GUILESS_MAIN(tst_mmroad)
#include "tst_mmroad.moc"
