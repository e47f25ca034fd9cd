/*
 * Drives a SessionCard against a card simulator started as a separate process, with the
 * simulator's two ports handed over through environment variables. startSim writes a scenario file
 * into the temporary directory, starts the simulator on it and exports its control and modem
 * ports; init builds a fresh card object whose port rule picks those variables up, and cleanup
 * tears down the card before the simulator. The data-driven calls test runs one Check function per
 * row against that pair. The other tests watch the object's signals with QSignalSpy and count the
 * AT commands the simulator saw, to prove which commands the object sent and which it did not.
 */
#include "CardSimProcess.h"
#include "Dialler.h"
#include "RecordedPdus.h"
#include "SessionCard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The real card object on the card simulator over pseudo-terminals: its typed calls, and what the card
// announces arriving as the object's signals on this thread.
class tst_sessioncard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calls_data();
    void calls();
    void anAnnouncedMessageIsReadByItsIndex();
    void statusReports_data();
    void statusReports();
    void noCardNeededForTheLink();
    void noCard();
    void theProcessCardAsksTheInstalledPortSource();

private:
    bool startSim(bool pinEnabled = false, const QStringList& faults = {});
    // Holds the scenario file that startSim rewrites for each test; it lives for the whole test
    // case.
    QTemporaryDir m_dir;
    std::unique_ptr<CardSimProcess> m_sim;
    std::unique_ptr<SessionCard> m_card;
};

namespace {

// A received message in Chinese (UCS2) and the two parts of a long one published by ModemManager's tests
// (src/tests/test-sms-part-3gpp.c, test_pdu_multipart).
const QByteArray kChinese =
    "07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570636E53"
    "61670D52A13002672C67086D4191CF595799105DF2751F65483002";

// Builds the simulator's scenario text: card identity, SIM codes, network answers, one SIM contact
// at position 1 and three stored messages at indexes 1 to 3. Only pin_enabled varies; with "1" the
// card starts by asking for PIN 1234, which wrongPinThenRight relies on.
QByteArray scenario(bool pinEnabled)
{
    return R"(
[card]
manufacturer = QEL
model = QEL H21 HSPA USB Modem
imsi = 699680123456789
number = +69968123000
report_ms = 200

[sim]
pin = 1234
puk = 12345678
pin_enabled = )" +
           QByteArray(pinEnabled ? "1" : "0") +
           R"(

[network]
registration = home
ussd = Your balance is 12.50.

[operator 69968]
long = Kelmora Mobile
short = Kelmora
status = current
act = 2

[contact 1]
number = +69968123001
name = 张伟

[message 1]
stat = 1
pdu = )" + kChinese +
           R"(

[message 2]
stat = 1
pdu = )" + RecordedPdus::Part1 +
           R"(

[message 3]
stat = 0
pdu = )" + RecordedPdus::Part2 +
           "\n";
}

using Check = std::function<void(SessionCard&, CardSimProcess&)>;

// Returns the first message whose text starts with start, or nullptr. The pointer points into
// messages, so that list must still be alive when the pointer is used.
const CardMessage* find(const QList<CardMessage>& messages, const QString& start)
{
    for (const CardMessage& m : messages) {
        if (m.text.startsWith(start))
            return &m;
    }
    return nullptr;
}

// Three stored PDUs come back as two messages. Index 1 stands alone with stat 1 and reads back as
// Read. Indexes 2 and 3 are the two parts of one long message, joined into one entry that carries
// both indexes; with stats 1 and 0 on its parts, that entry reads back as Unread.
void readsMessages(SessionCard& card, CardSimProcess&)
{
    const CardReply<QList<CardMessage>> read = card.messages();
    QCOMPARE(read.result, DEV_OK);
    QCOMPARE(read.value.size(), 2);
    QCOMPARE(read.value[0].text, QString::fromUtf8("您好，欢迎使用数据卡服务。本月流量套餐已生效。"));
    QCOMPARE(read.value[0].indexes, QList<int>{1});
    QCOMPARE(read.value[0].state, CardMessageState::Read);
    const CardMessage* joined = find(read.value, QStringLiteral("This is a very long test"));
    QVERIFY(joined);
    QCOMPARE(joined->indexes, (QList<int>{2, 3}));
    QCOMPARE(joined->state, CardMessageState::Unread);
}

// One +CMGD per part, by the indexes the message carries: nothing read again to find them.
void deletesByIndexes(SessionCard& card, CardSimProcess& sim)
{
    const CardMessage* joined = nullptr;
    const QList<CardMessage> before = card.messages().value;
    QVERIFY((joined = find(before, QStringLiteral("This is a very long test"))));
    // The +CMGL count is taken after the listing above, so an unchanged count after the delete
    // proves that deleteMessage listed nothing.
    const int listed = sim.count(QStringLiteral("+CMGL"));
    QCOMPARE(card.deleteMessage(*joined), DEV_OK);
    // The joined message has two parts, at indexes 2 and 3, so exactly two +CMGD commands are
    // sent.
    QCOMPARE(sim.count(QStringLiteral("+CMGD")), 2);
    QCOMPARE(sim.count(QStringLiteral("+CMGL")), listed);
    QCOMPARE(sim.count(QStringLiteral("+CMGR")), 0);
    const QList<CardMessage> after = card.messages().value;
    // Only the message at index 1 is left.
    QCOMPARE(after.size(), 1);
    QVERIFY(!find(after, QStringLiteral("This is a very long test")));
}

void storesAMessage(SessionCard& card, CardSimProcess&)
{
    // A draft stored with state Unsent must list back with the same state and the same recipient
    // number.
    CardMessage draft;
    draft.state = CardMessageState::Unsent;
    draft.number = QStringLiteral("+69968123001");
    draft.text = QString::fromUtf8("草稿：明天见");
    QCOMPARE(card.storeMessage(draft), DEV_OK);
    const CardMessage* stored = find(card.messages().value, draft.text);
    QVERIFY(stored);
    QCOMPARE(stored->state, CardMessageState::Unsent);
    QCOMPARE(stored->number, draft.number);
}

void sendsWithReferences(SessionCard& card, CardSimProcess&)
{
    // Two messages in one call. The second, at 170 characters, is longer than one 160-septet part,
    // yet the call returns one reference per message. Each reference is in 0..255, and the two
    // references differ.
    const CardReply<QList<int>> sent = card.send(
        {{QStringLiteral("+69968123001"), QStringLiteral("one")}, {QStringLiteral("10086"), QString(170, u'x')}});
    QCOMPARE(sent.result, DEV_OK);
    QCOMPARE(sent.value.size(), 2);
    QVERIFY(sent.value[0] >= 0 && sent.value[0] <= 255);
    QVERIFY(sent.value[1] >= 0 && sent.value[1] <= 255);
    QVERIFY(sent.value[0] != sent.value[1]);
}

void simContacts(SessionCard& card, CardSimProcess&)
{
    const CardReply<QList<SimContact>> before = card.simContacts();
    QCOMPARE(before.result, DEV_OK);
    QCOMPARE(before.value.size(), 1);
    QCOMPARE(before.value[0].name, QString::fromUtf8("张伟"));
    // A contact written at position 5 lists after the one at position 1. Deleting position 1 then
    // leaves it alone, and the reported limits must reach at least position 5.
    QCOMPARE(card.writeSimContact({5, QString::fromUtf8("李娜"), QStringLiteral("+69968123009")}), DEV_OK);
    const QList<SimContact> written = card.simContacts().value;
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[1].position, 5);
    QCOMPARE(written[1].name, QString::fromUtf8("李娜"));
    QCOMPARE(card.deleteSimContact(1), DEV_OK);
    const QList<SimContact> after = card.simContacts().value;
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].position, 5);
    QVERIFY(card.simContactLimits().value.last >= 5);
}

void wrongPinThenRight(SessionCard& card, CardSimProcess&)
{
    // Started with pin_enabled, so the SIM asks for its PIN before anything else.
    QCOMPARE(card.state().value.sim, CardSimState::Pin);
    QCOMPARE(card.pinRequest().value, PinRequest::On);
    // One wrong PIN leaves 2 PIN attempts; the PUK count stays at 10.
    QCOMPARE(card.enterPin(QStringLiteral("9999")), int(DEV_CME_INCORRECT_PASSWORD));
    const CardReply<PinAttempts> left = card.pinAttempts();
    QCOMPARE(left.result, DEV_OK);
    QCOMPARE(left.value.pin, 2);
    QCOMPARE(left.value.puk, 10);
    // A PIN holding a letter is refused as a bad argument.
    QCOMPARE(card.enterPin(QStringLiteral("12a4")), int(DEV_ERR_BAD_ARGUMENT));
    QCOMPARE(card.enterPin(QStringLiteral("1234")), DEV_OK);
    QCOMPARE(card.state().value.sim, CardSimState::Ready);
    // After the right PIN, the attempt count is back at 3.
    QCOMPARE(card.pinAttempts().value.pin, 3);
}

// Registration on the scenario's home network. The long operator name comes from [operator 69968],
// the numeric code is 69968, and the manufacturer comes from [card].
void registers(SessionCard& card, CardSimProcess&)
{
    const CardReply<CardRegistration> reg = card.registration();
    QCOMPARE(reg.result, DEV_OK);
    QVERIFY(reg.value.registered());
    QCOMPARE(reg.value.operatorName, QStringLiteral("Kelmora Mobile"));
    QCOMPARE(card.networkNumeric().value, QStringLiteral("69968"));
    QVERIFY(card.readyToSend().value);
    QCOMPARE(card.identity().value.manufacturer, QStringLiteral("QEL"));
}

void asksUssd(SessionCard& card, CardSimProcess&)
{
    const CardReply<UssdAnswer> answer = card.ussd(QStringLiteral("*100#"));
    QCOMPARE(answer.result, DEV_OK);
    QCOMPARE(answer.value.text, QStringLiteral("Your balance is 12.50."));
    // A code that carries a quote and a further command after it is refused as a bad argument, so
    // it cannot end the AT string early.
    QCOMPARE(card.ussd(QStringLiteral("*100#\";ATH")).result, int(DEV_ERR_BAD_ARGUMENT));
}

} // namespace

// Lets QTest data columns and QFETCH carry a Check, which is a std::function and has no metatype
// of its own.
Q_DECLARE_METATYPE(Check)

void tst_sessioncard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Relative paths resolve inside the temporary directory for the whole run.
    QDir::setCurrent(m_dir.path());
}

void tst_sessioncard::init()
{
    // The simulator's ports come through the environment, which the rule reads first.
    m_card = std::make_unique<SessionCard>([](CardPorts* ports) { return chooseCardPorts({}, {}, ports); });
}

// The card object first, then the simulator: its host must not see the ports vanish under a command.
void tst_sessioncard::cleanup()
{
    // (see comment above)
    m_card.reset();
    m_sim.reset();
    // Cleared so that a later test which starts no simulator cannot name ports that are gone.
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
}

bool tst_sessioncard::startSim(bool pinEnabled, const QStringList& faults)
{
    const QString path = m_dir.filePath(QStringLiteral("card.scn"));
    QFile file(path);
    const QByteArray text = scenario(pinEnabled);
    // Truncate replaces the previous test's scenario. A short write counts as a failure, like a
    // failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    m_sim = std::make_unique<CardSimProcess>();
    QString error;
    // faults are passed on to the simulator, such as "cdsi" in statusReports.
    if (!m_sim->start(path, faults, &error)) {
        qWarning("cardsim did not start: %s", qPrintable(error));
        return false;
    }
    // Today's port rule reads these first.
    qputenv("CARDSUITE_CONTROL_PORT", m_sim->controlPort().toLocal8Bit());
    qputenv("CARDSUITE_MODEM_PORT", m_sim->modemPort().toLocal8Bit());
    return true;
}

void tst_sessioncard::calls_data()
{
    QTest::addColumn<bool>("pinEnabled");
    QTest::addColumn<Check>("check");
    QTest::newRow("messages: a Chinese text, a long message joined") << false << Check(readsMessages);
    QTest::newRow("a message deleted by its indexes") << false << Check(deletesByIndexes);
    QTest::newRow("a message stored") << false << Check(storesAMessage);
    QTest::newRow("messages sent, each with its reference") << false << Check(sendsWithReferences);
    QTest::newRow("SIM contacts read, written and deleted") << false << Check(simContacts);
    // Only this row starts with the SIM locked.
    QTest::newRow("a wrong PIN, its attempts, then the right one") << true << Check(wrongPinThenRight);
    QTest::newRow("registration and identity") << false << Check(registers);
    QTest::newRow("USSD") << false << Check(asksUssd);
}

void tst_sessioncard::calls()
{
    QFETCH(bool, pinEnabled);
    QFETCH(Check, check);
    // Each row starts its own simulator, so deletions and writes in one row never reach another.
    QVERIFY(startSim(pinEnabled));
    check(*m_card, *m_sim);
}

// The card stores a message and announces it: the object says where (+CMTI "SM", its index), and
// arrivals() reads that one message with +CMGR, never listing the storage. The same announcement again
// gives the signal but not the message a second time.
void tst_sessioncard::anAnnouncedMessageIsReadByItsIndex()
{
    QVERIFY(startSim());
    // The spy and the steering come after this call, because only an open card has its port
    // watched for announcements.
    QCOMPARE(m_card->state().result, DEV_OK); // opens the card; its port is watched from now on
    QSignalSpy arrived(m_card.get(), &Card::messageArrived);
    const int cmgl = m_sim->count(QStringLiteral("+CMGL"));
    // Tells the simulator that a message arrives. The +CMGL count was taken first, so the end of
    // the test can show that no listing followed.
    QVERIFY(m_sim->steer("sms " + QString::fromLatin1(RecordedPdus::Hello)));
    QVERIFY(arrived.wait(10000));
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived[0][0].value<CardStorage>(), CardStorage::Sim);
    const int index = arrived[0][1].toInt();
    // The scenario fills indexes 1 to 3, and the new message is expected at 4.
    QCOMPARE(index, 4);
    const CardReply<CardArrivals> first = m_card->arrivals();
    QCOMPARE(first.result, DEV_OK);
    QCOMPARE(first.value.messages.size(), 1);
    QCOMPARE(first.value.messages[0].text, QStringLiteral("hellohello"));
    QCOMPARE(first.value.messages[0].indexes, QList<int>{index});
    // Exactly one +CMGR: the announced index was read directly.
    QCOMPARE(m_sim->count(QStringLiteral("+CMGR")), 1);

    // Re-announcing the same index fires the signal again. arrivals() then reads that index a
    // second time (the +CMGR count becomes 2) but yields no message, and +CMGL is still never
    // sent.
    QVERIFY(m_sim->steer(QStringLiteral("announce %1").arg(index)));
    QVERIFY(arrived.wait(10000));
    QCOMPARE(m_card->arrivals().value.messages.size(), 0);
    QCOMPARE(m_sim->count(QStringLiteral("+CMGR")), 2);
    QCOMPARE(m_sim->count(QStringLiteral("+CMGL")), cmgl);
}

void tst_sessioncard::statusReports_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("index"); // of the stored report, -1 delivered straight
    QTest::newRow("delivered with +CDS") << QStringList{} << -1;
    QTest::newRow("stored and announced with +CDSI") << QStringList{QStringLiteral("cdsi")} << 4;
}

void tst_sessioncard::statusReports()
{
    QFETCH(QStringList, faults);
    QFETCH(int, index);
    QVERIFY(startSim(false, faults));
    // Delivery reports are switched on before the send, whose reference the report must carry
    // back.
    QCOMPARE(m_card->setDeliveryReports(true), DEV_OK);
    QSignalSpy reported(m_card.get(), &Card::statusReportArrived);
    const CardReply<QList<int>> sent = m_card->send({{QStringLiteral("+69968123001"), QStringLiteral("ping")}});
    QCOMPARE(sent.result, DEV_OK);
    QVERIFY(reported.wait(10000));
    // A report delivered straight comes with storage Other and index -1. With the cdsi fault, it
    // is stored and announced as Sim at index 4.
    QCOMPARE(reported[0][0].value<CardStorage>(), index < 0 ? CardStorage::Other : CardStorage::Sim);
    QCOMPARE(reported[0][1].toInt(), index);
    const CardReply<CardArrivals> arrivals = m_card->arrivals();
    QCOMPARE(arrivals.result, DEV_OK);
    QCOMPARE(arrivals.value.reports.size(), 1);
    QCOMPARE(arrivals.value.reports[0].reference, sent.value[0]);
    // The status must be below 32, and the report must carry a time.
    QVERIFY(arrivals.value.reports[0].status < 32);
    QVERIFY(!arrivals.value.reports[0].time.isEmpty());
    // A second arrivals() call does not hand out the same report again.
    QCOMPARE(m_card->arrivals().value.reports.size(), 0);
}

namespace {

// A dialler whose link counts as up until the first hangUp. connect always returns DEV_OK.
class FakeDialler final : public Dialler
{
public:
    int connect(const DialRequest&) override { return DEV_OK; }
    int hangUp() override
    {
        ++hangUps;
        return DEV_OK;
    }
    bool isUp() override { return hangUps == 0; }
    int hangUps = 0;
};

} // namespace

// Hanging up and the link's state are the dialler's, card or no card; pppd ending on its own is linkDown.
void tst_sessioncard::noCardNeededForTheLink()
{
    FakeDialler dialler;
    // setDialler installs a process-wide dialler. It is reset to nullptr before this stack object
    // goes out of scope.
    setDialler(&dialler);
    // No simulator is started: the link state comes from the dialler alone.
    QVERIFY(m_card->isLinkUp());
    QCOMPARE(m_card->hangUp(), DEV_OK);
    QCOMPARE(dialler.hangUps, 1);
    QVERIFY(!m_card->isLinkUp());
    setDialler(nullptr);
    QSignalSpy down(m_card.get(), &Card::linkDown);
    // The signal is handed to the object's thread, so it only arrives once wait() runs the event
    // loop.
    notifyLinkDown();
    QCOMPARE(down.size(), 0); // handed over, not emitted on the dialler's thread
    QVERIFY(down.wait(5000));
}

void tst_sessioncard::noCard()
{
    // Only the control port is named, and no such port exists. state() fails with no card and a
    // SIM state of Other, and messages() yields an empty list.
    qputenv("CARDSUITE_CONTROL_PORT", "/dev/cardsuite-no-such-port");
    const CardReply<CardState> state = m_card->state();
    QCOMPARE(state.result, int(DEV_ERR_NO_CARD));
    QCOMPARE(state.value.sim, CardSimState::Other);
    QCOMPARE(m_card->messages().value.size(), 0);
}

// Card::instance() asks the source the program installs at start, anew at each opening of the card; with none
// installed the environment alone names the card.
void tst_sessioncard::theProcessCardAsksTheInstalledPortSource()
{
    m_card.reset(); // one host on the simulator's ports at a time
    QVERIFY(startSim());
    // Card::instance() is process-wide. release() closes it, so the next state() call opens the
    // card again.
    Card& card = Card::instance();
    QCOMPARE(card.state().result, int(DEV_OK));
    card.release();

    int asked = 0;
    // A source that counts its calls and names a port that does not exist.
    SessionCard::setPortSource([&asked](CardPorts* ports) {
        ++asked;
        *ports = {QStringLiteral("/dev/cardsuite-no-such-port"), {}};
        return int(DEV_OK);
    });
    // Each failed state() is a new opening and asks the source again, so the count goes 1, then 2.
    QCOMPARE(card.state().result, int(DEV_ERR_NO_CARD));
    QCOMPARE(asked, 1);
    QCOMPARE(card.state().result, int(DEV_ERR_NO_CARD));
    QCOMPARE(asked, 2);

    // Without a source, the environment names the simulator again and the card opens; the source
    // is not asked a third time.
    SessionCard::setPortSource({});
    QCOMPARE(card.state().result, int(DEV_OK));
    QCOMPARE(asked, 2);
    card.release();
}

// A Qt main without a GUI application. QSignalSpy::wait still runs the event loop that the queued
// signals need.
QTEST_GUILESS_MAIN(tst_sessioncard)
#include "tst_sessioncard.moc"
