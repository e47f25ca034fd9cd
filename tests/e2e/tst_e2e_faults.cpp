// The card misbehaving, against the real card library: for every fault switch of the simulator, a command
// ends within its deadline with the right result, nothing hangs, and once the fault is gone (or another
// card is plugged in) the next command works. Deadlines a row waits out are cut to a tenth with
// CARDSUITE_DEADLINE_SCALE, so a card that never answers costs half a second, not five.
#include "E2eCard.h"

#include <QElapsedTimer>

#include <functional>

namespace {

const QByteArray kScenario = R"(
[card]
manufacturer = QEL
imsi = 699680123456789
number = +69968123000
signal = 22
[sim]
pin = 1234
puk = 12345678
pin_enabled = 0
[network]
registration = home
scan_ms = 50
[operator 69968]
long = Kelmora Mobile
status = current
[contact 1]
number = +69968123001
name = 张伟
[message 1]
stat = 1
pdu = 07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570636E5361670D52A13002672C67086D4191CF595799105DF2751F65483002
)";

constexpr double kScale = 0.1;

int scaled(int ms)
{
    return static_cast<int>(ms * kScale);
}

// The commands a row can run, each as a program would call it.
int runCommand(const QString& name)
{
    if (name == QLatin1String("signal")) {
        DevSignalRecord r{};
        return CMDRead(DEV_READ_SIGNAL, &r, nullptr);
    }
    if (name == QLatin1String("pin state")) {
        int state = 0;
        return CMDSystemSetting(DEV_GET_PIN_STATE, &state);
    }
    if (name == QLatin1String("messages")) {
        DevMessageRecord* records = nullptr;
        int count = 0;
        return CMDRead(DEV_READ_MESSAGES, &records, &count);
    }
    if (name == QLatin1String("phone book")) {
        DevPhonebookRecord* records = nullptr;
        int count = 0;
        return CMDRead(DEV_READ_SIM_PHONEBOOK, &records, &count);
    }
    if (name == QLatin1String("send")) {
        DevTexts t;
        DevMessageRecord r{};
        r.number = t(QStringLiteral("+69968123001"));
        r.text = t(QStringLiteral("hello"));
        r.kind = DEV_SEND_KIND;
        return CMDWrite(DEV_WRITE_SEND_MESSAGES, &r, 1);
    }
    if (name == QLatin1String("ussd")) {
        DevTexts t;
        DevUssdRecord r{t(QStringLiteral("*100#")), nullptr, -1};
        return CMDWrite(DEV_WRITE_USSD, &r, 0);
    }
    if (name == QLatin1String("scan")) {
        DevOperatorRecord* records = nullptr;
        int count = 0;
        return CMDRead(DEV_READ_NETWORK_SCAN, &records, &count);
    }
    if (name == QLatin1String("dial")) {
        // Connect through pppd's stand-in on the simulator's modem port, then hang up again.
        qputenv("CARDSUITE_PPPD", SIM_PPPD_PATH);
        DevTexts t;
        DevDialRecord connect{};
        connect.operation = DEV_DIAL_CONNECT;
        connect.number = t(QStringLiteral("*99#"));
        const int rc = CMDWrite(DEV_WRITE_DIAL, &connect, 0);
        DevDialRecord hangUp{};
        hangUp.operation = DEV_DIAL_HANGUP;
        const int down = CMDWrite(DEV_WRITE_DIAL, &hangUp, 0);
        qunsetenv("CARDSUITE_PPPD");
        return rc != DEV_OK ? rc : down;
    }
    if (name == QLatin1String("card state")) {
        DevCardStateRecord r{};
        return CMDRead(DEV_READ_CARD_STATE, &r, nullptr);
    }
    if (name == QLatin1String("identity")) {
        DevIdentityRecord r{};
        return CMDRead(DEV_READ_IDENTITY, &r, nullptr);
    }
    qFatal("no such command in the test: %s", qPrintable(name));
}

} // namespace

class tst_e2e_faults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fault_data();
    void fault();
    void repeatedTimeoutsMeanGoneUntilReleased();
    void cardPulledOutBetweenCommands();
    void lateReplyDuringTheNextCommand();
    void simBusyPassesByItself();
};

void tst_e2e_faults::init()
{
    qputenv("CARDSUITE_DEADLINE_SCALE", QByteArray::number(kScale));
}

void tst_e2e_faults::cleanup()
{
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
}

void tst_e2e_faults::fault_data()
{
    QTest::addColumn<QString>("fault");    // steered on after a first command went through
    QTest::addColumn<QString>("command");  // run with the fault on
    QTest::addColumn<int>("result");       // its result
    QTest::addColumn<int>("deadline");     // unscaled: the time the command may take at most
    QTest::addColumn<bool>("replaceCard"); // recovery needs a new card: release, start another simulator

    const int timeout = DEV_ERR_TIMEOUT;
    // A command that fails at its first AT command ends at that command's deadline: the default one for
    // most, the PIN one for the SIM lock state, the longest for a scan (whose deadline is cut further to
    // a hundredth).
    QTest::newRow("noreply: signal, default deadline") << "noreply"
                                                       << "signal" << timeout << 5000 << false;
    QTest::newRow("noreply: the card does not answer its presence question")
        << "noreply"
        << "card state" << timeout << 5000 << false;
    QTest::newRow("noreply: PIN state, PIN deadline") << "noreply"
                                                      << "pin state" << timeout << 10000 << false;
    QTest::newRow("noreply: messages") << "noreply"
                                       << "messages" << timeout << 5000 << false;
    QTest::newRow("noreply: send") << "noreply"
                                   << "send" << timeout << 5000 << false;
    QTest::newRow("noreply: USSD, at its character set") << "noreply"
                                                         << "ussd" << timeout << 5000 << false;
    QTest::newRow("noreply: scan, the longest deadline") << "noreply"
                                                         << "scan" << timeout << 180000 << false;
    QTest::newRow("noreply: dial, at the SIM check") << "noreply"
                                                     << "dial" << timeout << 10000 << false;
    QTest::newRow("slow past the deadline") << "slow=1500"
                                            << "signal" << timeout << 5000 << false;
    QTest::newRow("slow within the deadline") << "slow=300"
                                              << "identity" << int(DEV_OK) << 5000 << false;
    QTest::newRow("garbage before replies: signal") << "garbage"
                                                    << "signal" << int(DEV_OK) << 5000 << false;
    QTest::newRow("garbage before replies: messages") << "garbage"
                                                      << "messages" << int(DEV_OK) << 5000 << false;
    QTest::newRow("garbage before replies: phone book") << "garbage"
                                                        << "phone book" << int(DEV_OK) << 5000 << false;
    QTest::newRow("garbage before replies: send") << "garbage"
                                                  << "send" << int(DEV_OK) << 5000 << false;
    QTest::newRow("flood: messages still read") << "flood=2"
                                                << "messages" << int(DEV_OK) << 5000 << false;
    QTest::newRow("flood: phone book still read") << "flood=2"
                                                  << "phone book" << int(DEV_OK) << 5000 << false;
    QTest::newRow("flood with noreply: the deadline still fires") << "noreply;flood=2"
                                                                  << "signal" << timeout << 5000 << false;
    QTest::newRow("SIM busy: PIN state") << "busy=600"
                                         << "pin state" << int(DEV_CME_SIM_BUSY) << 10000 << false;
    QTest::newRow("SIM busy: phone book") << "busy=600"
                                          << "phone book" << int(DEV_CME_SIM_BUSY) << 5000 << false;
    QTest::newRow("SIM busy: messages") << "busy=600"
                                        << "messages" << int(DEV_CMS_SIM_BUSY) << 5000 << false;
    // vanish=1: one more command is answered, the ports disappear in the middle of the one after.
    QTest::newRow("vanish: identity, at its second command") << "vanish=1"
                                                             << "identity" << int(DEV_ERR_CARD_GONE) << 5000 << true;
    QTest::newRow("vanish: messages, in the middle of the list")
        << "vanish=1"
        << "messages" << int(DEV_ERR_CARD_GONE) << 5000 << true;
    QTest::newRow("vanish: send, at the +CMGS") << "vanish=1"
                                                << "send" << int(DEV_ERR_CARD_GONE) << 5000 << true;
    QTest::newRow("vanish: dial, on the modem port") << "vanish=1"
                                                     << "dial" << int(DEV_ERR_CARD_GONE) << 5000 << true;
    QTest::newRow("vanish: PIN state, at the lock query") << "vanish=1"
                                                          << "pin state" << int(DEV_ERR_CARD_GONE) << 10000 << true;
}

void tst_e2e_faults::fault()
{
    QFETCH(QString, fault);
    QFETCH(QString, command);
    QFETCH(int, result);
    QFETCH(int, deadline);
    QFETCH(bool, replaceCard);
    // Only what runs into a deadline needs it cut. Commands that end in an answer keep the full deadline: on a
    // loaded machine the simulator may take longer than a tenth of it to answer, which is no fault of the card.
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
    E2eCard card;
    QVERIFY(card.start(kScenario));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK)); // the session is up

    // Several switches may go together ("noreply;flood=2").
    const QStringList switches = fault.split(QLatin1Char(';'));
    for (const QString& sw : switches)
        QVERIFY(card.sim().steer(QStringLiteral("fault ") + sw));
    // The longest deadline is cut further, so the row costs what the others do.
    const double scale = result == DEV_OK ? 1.0 : deadline > 60000 ? kScale / 10 : kScale;
    qputenv("CARDSUITE_DEADLINE_SCALE", QByteArray::number(scale));
    const int allowed = static_cast<int>(deadline * scale);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runCommand(command), result);
    const qint64 took = timer.elapsed();
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
    // A little room above the deadline for a loaded machine, none for a second deadline.
    QVERIFY2(took < allowed + 400, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    if (result == DEV_ERR_TIMEOUT)
        QVERIFY2(took >= allowed - 50, qPrintable(QStringLiteral("gave up after %1 ms").arg(took)));

    if (replaceCard) {
        // The card is gone for good: every command says so at once (card gone, or no card once that was
        // noticed), until another card is plugged in.
        timer.restart();
        const int next = runCommand(QStringLiteral("signal"));
        QVERIFY2(next == DEV_ERR_NO_CARD || next == DEV_ERR_CARD_GONE, qPrintable(QString::number(next)));
        QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_ERR_NO_CARD));
        QVERIFY2(timer.elapsed() < 400, qPrintable(QString::number(timer.elapsed())));
        DevReleaseCard();
        QVERIFY(card.start(kScenario));
    } else {
        for (const QString& sw : switches)
            QVERIFY(card.sim().steer(QStringLiteral("fault ") + sw.section(QLatin1Char('='), 0, 0) +
                                     QStringLiteral("=off")));
    }
    QCOMPARE(runCommand(command), int(DEV_OK));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
}

// A card that stops answering altogether counts as gone after three commands in a row ran out of time; the
// library then opens the port anew, so a further command costs one deadline again, never more. Another
// card works at once.
void tst_e2e_faults::repeatedTimeoutsMeanGoneUntilReleased()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
    QVERIFY(card.sim().steer(QStringLiteral("fault noreply")));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_ERR_TIMEOUT));
    QElapsedTimer timer;
    timer.start();
    const int afterwards = runCommand(QStringLiteral("signal"));
    QVERIFY2(timer.elapsed() < scaled(5000) + 400, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(afterwards == DEV_ERR_TIMEOUT || afterwards == DEV_ERR_CARD_GONE, qPrintable(QString::number(afterwards)));
    DevReleaseCard();
    QVERIFY(card.start(kScenario));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
}

// A reply that came too late arrives while the next command waits for its own (a network scan, which
// takes the card a while): it must not be taken for the scan's answer, which would read as "no networks".
void tst_e2e_faults::lateReplyDuringTheNextCommand()
{
    E2eCard card;
    QVERIFY(card.start(kScenario + "\n[network]\nscan_ms = 1200\n"));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
    QVERIFY(card.sim().steer(QStringLiteral("fault slow=900")));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_ERR_TIMEOUT)); // its answer comes at 900 ms
    QVERIFY(card.sim().steer(QStringLiteral("fault slow=off")));
    DevOperatorRecord* records = nullptr;
    int count = -1;
    QCOMPARE(CMDRead(DEV_READ_NETWORK_SCAN, &records, &count), int(DEV_OK)); // in flight from 500 to 1700 ms
    QCOMPARE(count, 1);
    QCOMPARE(fromDev(records[0].longName), QStringLiteral("Kelmora Mobile"));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
}

// Pulled out while idle: the next command notices at once (no deadline to wait for), the one after finds
// no card, and a card plugged in again works after the release.
void tst_e2e_faults::cardPulledOutBetweenCommands()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_OK));
    QVERIFY(card.sim().steer(QStringLiteral("vanish")));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runCommand(QStringLiteral("messages")), int(DEV_ERR_CARD_GONE));
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(runCommand(QStringLiteral("signal")), int(DEV_ERR_NO_CARD));
    DevReleaseCard();
    QVERIFY(card.start(kScenario));
    QCOMPARE(runCommand(QStringLiteral("messages")), int(DEV_OK));
}

// A SIM busy for its first second after power-up answers "SIM busy"; asking again later, without anything
// switched, works.
void tst_e2e_faults::simBusyPassesByItself()
{
    E2eCard card;
    QVERIFY(card.start(kScenario, {QStringLiteral("busy=1")}));
    QCOMPARE(runCommand(QStringLiteral("pin state")), int(DEV_CME_SIM_BUSY));
    QElapsedTimer timer;
    timer.start();
    int rc = DEV_CME_SIM_BUSY;
    while (rc == DEV_CME_SIM_BUSY && timer.elapsed() < 3000) {
        QTest::qWait(100);
        rc = runCommand(QStringLiteral("pin state"));
    }
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(runCommand(QStringLiteral("messages")), int(DEV_OK));
}

QTEST_GUILESS_MAIN(tst_e2e_faults)
#include "tst_e2e_faults.moc"
