/*
 * Drives every typed call of CardSession through CardFixture's replayed card. Each test scripts
 * the card as pairs of an expected command and its reply, calls one session method, and checks the
 * result code and the decoded value. It then uses transcriptDone(), sent() and unexpected() to
 * check that exactly the scripted commands went out. The rows' expectations show that an empty
 * reply acts as plain success, "-" as a card that stays silent, and '|' as the break between reply
 * lines. A few tests build a CardSession on a bare FakeTransport so that the session-start
 * commands themselves can be scripted. Dialling tests install RecordingDialler through
 * setDialler() and read the DialRequest it kept.
 */
#include "AppSettings.h"
#include "CardFixture.h"
#include "Dialler.h"
#include "RecordedPdus.h"
#include "SmsSubmit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

// Every typed call of the card session driven through a replayed card: the exact AT commands sent, the
// result decoded, the card's errors mapped.
class tst_cardsession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readMessages();
    void readMessagesErrors_data();
    void readMessagesErrors();
    void sendMessages_data();
    void sendMessages();
    void sendRefusesBeforeSendingAnything_data();
    void sendRefusesBeforeSendingAnything();
    void deleteSimEntry_data();
    void deleteSimEntry();
    void storeMessage_data();
    void storeMessage();
    void dial();
    void dialProfiles_data();
    void dialProfiles();
    void settings_data();
    void settings();
    void pinEntry_data();
    void pinEntry();
    void pinChangeAndUnblock_data();
    void pinChangeAndUnblock();
    void pinState_data();
    void pinState();
    void attempts_data();
    void attempts();
    void readyToSend_data();
    void readyToSend();
    void identityAndSignal();
    void registrationAndScan();
    void registrationDomains();
    void cardState_data();
    void cardState();
    void phonebook();
    void deleteMessageByItsIndexes();
    void serviceCentre();
    void ussd_data();
    void ussd();
    void notifications();
    void arrivals();
    void announcementsAreTyped();
    void sessionStartRoutesNewMessages_data();
    void sessionStartRoutesNewMessages();
    void pinDigitsNeverReachTheLog();

private:
    // Deleted with its contents when the test object goes, together with any file the sessions
    // wrote there.
    QTemporaryDir m_dir;
};

using Bytes = QList<QByteArray>;

namespace {

// Used as a +CMGL entry whose partner part never arrives; readMessages expects it to yield no
// message.
const QByteArray kLonelyPart =
    "07919471227210244405852122F039F101506271217180A005000319020198E9B2B82C0759DFE4B0F9ED2EB7967537B9CC02B5D37450122D2F"
    "CB41EE303DFD7687D96537881A96A7CD6F383DFD7683F46134BBEC064DD36550DA0D22A7CBF3721BE42CD3F5A0198B56036DCA20B8FC0D6A0A"
    "4170767D0EAAE540433A082E7F83A6E5F93CFD76BB40D7B2DB0D9AA6CB2072BA3C2F83926EF31BE44E8FD17450BB8C9683CA";
// Listed with status 3, it comes back as a Sent message to +46708251358 with no time.
const QByteArray kStoredSubmit = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
// Given as a status report both inline after +CDS and through +CMGR; the tests expect reference
// 0x5A and status 0x30 from it.
const QByteArray kReport = "07914356060013F1065A098136397339F7219011700463802190117004638030";
// What the session is expected to write for "hellohello" to +46708251358 with reports off; the
// report row alters a copy of it.
const QByteArray kHelloSubmit = "0001000B916407281553F800000AE8329BFD4697D9EC37";

// Once passed to setDialler(), the session hands it each DialRequest. It keeps the request and
// returns DEV_OK instead of connecting, so tests can read what would have been dialled.
class RecordingDialler final : public Dialler
{
public:
    int connect(const DialRequest& r) override
    {
        requests.append(r);
        return DEV_OK;
    }
    int hangUp() override
    {
        ++hangUps;
        return DEV_OK;
    }
    // Up only after at least one connect and before any hangUp; nothing resets hangUps, so one
    // hang-up keeps it down for good.
    bool isUp() override { return !requests.isEmpty() && hangUps == 0; }
    QList<DialRequest> requests;
    int hangUps = 0;
};

// One OutgoingMessage per text, all to the same number and in the given order, which is the order
// the send rows script their +CMGS commands in.
QList<OutgoingMessage> outgoing(const QStringList& texts, const QString& number = QStringLiteral("+46708251358"))
{
    QList<OutgoingMessage> out;
    for (const QString& t : texts)
        out.append({number, t});
    return out;
}

} // namespace

// Runs once before all tests, so every session in this file works in the temporary folder;
// pinDigitsNeverReachTheLog opens logs.txt there by relative path.
void tst_cardsession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
}

// One +CMGL listing with seven entries should give three messages: entry 1 alone, entries 2 and 3
// joined, and entry 5 the stored outgoing one. Entry 4 has no partner, entry 6 is a report, and
// entry 7's PDU is cut to 40 hex digits, so all three are dropped.
void tst_cardsession::readMessages()
{
    CardFixture card;
    card.ok("AT+CMGF=0");
    // Part1 arrives as two reply lines, split after 100 hex digits; the expected long message
    // shows that the two pieces are read as one PDU.
    card.ok("AT+CMGL=4,1", {"+CMGL: 1,1,,28", RecordedPdus::Hello, "+CMGL: 2,0,,159", RecordedPdus::Part1.left(100),
                            RecordedPdus::Part1.mid(100), "+CMGL: 3,1,,63", RecordedPdus::Part2, "+CMGL: 4,0,,156",
                            kLonelyPart, "+CMGL: 5,3,,23", kStoredSubmit, "+CMGL: 6,1,,24", kReport, "+CMGL: 7,1,,28",
                            RecordedPdus::Hello.left(40)});
    const CardReply<QList<CardMessage>> read = card.session.messages();
    QCOMPARE(read.result, DEV_OK);
    // AT+CMGF=0 sets PDU mode before the first listing; the trailing 1 of +CMGL is the
    // status-keeping form that the error rows name.
    QCOMPARE(card.sent(), (Bytes{"AT+CMGF=0", "AT+CMGL=4,1"}));
    // The incomplete message, the status report and the cut-off PDU are not messages.
    const QList<CardMessage>& m = read.value;
    QCOMPARE(m.size(), 3);
    QCOMPARE(m[0].state, CardMessageState::Read);
    QCOMPARE(m[0].number, QString("+18005551212"));
    QCOMPARE(m[0].text, QString("hellohello"));
    QCOMPARE(m[0].time, QString("2011-01-01 12:34:56"));
    QCOMPARE(m[0].indexes, QList<int>{1});
    QCOMPARE(m[0].storage, CardStorage::Sim);
    QCOMPARE(m[1].state, CardMessageState::Unread); // one unread part makes the joined message unread
    QCOMPARE(m[1].indexes, (QList<int>{2, 3}));
    QVERIFY(m[1].text.startsWith("This is a very long test"));
    QVERIFY(m[1].text.endsWith("represents that the parts are related to one another. "));
    QCOMPARE(m[1].time, QString("2012-04-25 19:56:50"));
    QCOMPARE(m[2].state, CardMessageState::Sent);
    QCOMPARE(m[2].number, QString("+46708251358"));
    // The stored submit carries no time stamp, so its time stays empty rather than being filled
    // in.
    QCOMPARE(m[2].time, QString());
    // The next read is one round trip: the session's card is still in PDU mode.
    card.ok("AT+CMGL=4,1");
    const CardReply<QList<CardMessage>> again = card.session.messages();
    QCOMPARE(again.result, DEV_OK);
    // mid(2) skips the two commands of the first read, leaving only the new +CMGL with no second
    // AT+CMGF.
    QCOMPARE(card.sent().mid(2), Bytes{"AT+CMGL=4,1"});
    QCOMPARE(again.value.size(), 0);
}

// The result column is what messages() returns; readMessagesErrors also requires an empty list and
// every scripted exchange used.
void tst_cardsession::readMessagesErrors_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    // A failure on +CMGF is returned as it stands and the read ends there, so the script holds no
    // +CMGL.
    QTest::newRow("SIM busy on +CMGF") << Bytes{"AT+CMGF=0", "\r\n+CMS ERROR: 314\r\n"} << int(DEV_CMS_SIM_BUSY);
    QTest::newRow("+CMGL unanswered: a fault, not a refused mode")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "-"} << int(DEV_ERR_TIMEOUT);
    QTest::newRow("empty storage") << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", ""} << int(DEV_OK);
    // +CMS ERROR 321 after +CMGL counts as an empty storage and becomes DEV_OK, while the next row
    // shows that other message errors stay failures.
    QTest::newRow("empty storage answered with invalid memory index")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 321\r\n"} << int(DEV_OK);
    QTest::newRow("another message error is a failure")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 320\r\n"} << int(DEV_CMS_MEMORY_FAILURE);
    // A +CMS error or a bare ERROR to the status-keeping form makes the session retry with plain
    // AT+CMGL=4; in the second row the retry's own 321 is again read as empty.
    QTest::newRow("a card without the status-keeping mode is asked the plain way")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 304\r\n", "AT+CMGL=4", ""} << int(DEV_OK);
    QTest::newRow("a bare ERROR to the mode too")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\nERROR\r\n", "AT+CMGL=4", "\r\n+CMS ERROR: 321\r\n"}
        << int(DEV_OK);
}

void tst_cardsession::readMessagesErrors()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    const CardReply<QList<CardMessage>> read = card.session.messages();
    QTEST(read.result, "result");
    // Empty on every row, success included, because the success rows list nothing.
    QCOMPARE(read.value.size(), 0);
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::sendMessages_data()
{
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("references"); // of each message's last part, -1 not sent
    // Each send that goes is answered with +CMGS: 7, so 7 is the reference every sent message's
    // last part gets in these rows.
    const QByteArray ok = "\r\n+CMGS: 7\r\n\r\nOK\r\n";
    QTest::newRow("one GSM message") << false << QStringList{"hellohello"}
                                     << Bytes{"AT+CMGF=0", "", "AT+CMGS=22", "\r\n> ", kHelloSubmit + "\x1a", ok}
                                     << int(DEV_OK) << QList<int>{7};
    // The same submit with the two hex digits at offset 2 replaced; with delivery reports on, the
    // session must write this copy and not kHelloSubmit.
    QByteArray reported = kHelloSubmit;
    reported.replace(2, 2, "21");
    // Switching reports on sends its own +CNMI first, so that exchange heads the script before the
    // send's AT+CMGF.
    QTest::newRow("status report requested while reports are on")
        << true << QStringList{"hellohello"}
        << Bytes{"AT+CNMI=2,1,0,1,0", "", "AT+CMGF=0", "", "AT+CMGS=22", "\r\n> ", reported + "\x1a", ok} << int(DEV_OK)
        << QList<int>{7};
    // One refused message does not stop the batch: the second still goes, the result carries the
    // refusal's code, and the references show which message went.
    QTest::newRow("the network refuses the first, the second still goes")
        << false << QStringList{"hellohello", "hellohello"} << Bytes{"AT+CMGF=0",           "",
                                                                     "AT+CMGS=22",          "\r\n> ",
                                                                     kHelloSubmit + "\x1a", "\r\n+CMS ERROR: 38\r\n",
                                                                     "AT+CMGS=22",          "\r\n> ",
                                                                     kHelloSubmit + "\x1a", ok}
        << int(DEV_CMS_NETWORK_OUT_OF_ORDER) << QList<int>{-1, 7};
    // Expected commands for two 170-character texts, built with the same encoder with reference
    // 0x42 and then 0x43. The row therefore pins down that each long message takes the next
    // reference in turn, and that each part gets its own +CMGS with its TPDU length.
    Bytes twoLong{"AT+CMGF=0", ""};
    for (const int reference : {0x42, 0x43}) {
        for (const SubmitPart& part : encodeSubmitPdus({"+46708251358", QString(170, 'r'), false, -1, reference}).parts)
            twoLong << "AT+CMGS=" + QByteArray::number(part.tpduLength) << "\r\n> "
                    << part.pdu.toHex().toUpper() + "\x1a" << ok;
    }
    QTest::newRow("long messages take one concatenation reference each, in turn")
        << false << QStringList{QString(170, 'r'), QString(170, 'r')} << twoLong << int(DEV_OK) << QList<int>{7, 7};
    // With no "> " prompt the session writes the \x1b byte, gets no answer either, and sends
    // nothing more, so both references stay -1 and the result is the timeout.
    QTest::newRow("no prompt: the batch stops")
        << false << QStringList{"hellohello", "hellohello"} << Bytes{"AT+CMGF=0", "", "AT+CMGS=22", "-", "\x1b", "-"}
        << int(DEV_ERR_TIMEOUT) << QList<int>{-1, -1};
}

void tst_cardsession::sendMessages()
{
    QFETCH(bool, reports);
    QFETCH(QStringList, texts);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    // Only the report row turns reports on first, using the +CNMI pair at the head of its script.
    if (reports)
        QCOMPARE(card.session.setDeliveryReports(true), DEV_OK);
    const CardReply<QList<int>> sent = card.session.send(outgoing(texts));
    QTEST(sent.result, "result");
    QFETCH(QList<int>, references);
    QCOMPARE(sent.value, references);
    QVERIFY(card.fake.transcriptDone());
    // No command may go beyond the script, such as an unscripted retry.
    QVERIFY(card.fake.unexpected().isEmpty());
}

void tst_cardsession::sendRefusesBeforeSendingAnything_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    // The first record, to 10086, is always valid; only the second fails. 255 full parts of 153
    // characters hold 39015 characters, so the 39016 here would need a 256th part.
    QTest::newRow("second record without a number") << ""
                                                    << "hi" << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("second record needs 256 parts")
        << "10086" << QString(255 * 153 + 1, 'x') << int(DEV_ERR_TEXT_TOO_LONG);
}

// Every record is checked before any command, so even the valid first one is not sent: both
// references stay -1 and sent() stays empty.
void tst_cardsession::sendRefusesBeforeSendingAnything()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    CardFixture card;
    const CardReply<QList<int>> sent = card.session.send({{"10086", "first"}, {number, text}});
    QTEST(sent.result, "result");
    QCOMPARE(sent.value, (QList<int>{-1, -1}));
    QCOMPARE(card.sent(), Bytes{});
}

// Deleting selects the SIM phonebook with AT+CPBS="SM" and then writes AT+CPBW=<position> with
// nothing after it; position 0 is refused before the card is touched.
void tst_cardsession::deleteSimEntry_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("entry 5") << 5 << Bytes{"AT+CPBS=\"SM\"", "", "AT+CPBW=5", ""} << 0;
    QTest::newRow("invalid index") << 300 << Bytes{"AT+CPBS=\"SM\"", "", "AT+CPBW=300", "\r\n+CME ERROR: 21\r\n"}
                                   << int(DEV_CME_INVALID_INDEX);
    QTest::newRow("position 0 is refused") << 0 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::deleteSimEntry()
{
    QFETCH(int, position);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    QTEST(card.session.deleteSimContact(position), "result");
    QVERIFY(card.fake.transcriptDone());
    // One sent command per command-and-reply pair in the script, so a command the row did not
    // script, or one it left out, fails here.
    QCOMPARE(card.sent().size(), script.size() / 2);
}

// What +CMGW gets for each state, and a long message the storage cannot take whole taken back.
void tst_cardsession::storeMessage_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Bytes>("replies"); // the card's answer to each part's PDU
    QTest::addColumn<Bytes>("after");   // further commands and their answers
    QTest::addColumn<int>("result");
    // Each stored part is answered with +CMGW: 5, which is why the taken-back rows expect
    // AT+CMGD=5.
    const QByteArray stored = "\r\n+CMGW: 5\r\n\r\nOK\r\n";
    QTest::newRow("unsent: a submit with <stat> 2")
        << int(CardMessageState::Unsent) << "hi" << Bytes{stored} << Bytes{} << int(DEV_OK);
    QTest::newRow("read: a deliver with <stat> 1")
        << int(CardMessageState::Read) << "hi" << Bytes{stored} << Bytes{} << int(DEV_OK);
    // 170 characters take more than one part; the card refuses the second, so the session deletes
    // the first at index 5 and returns the refusal's code.
    QTest::newRow("storage full at the second part: the first is deleted again")
        << int(CardMessageState::Unread) << QString(170, 'r') << Bytes{stored, "\r\n+CMS ERROR: 322\r\n"}
        << Bytes{"AT+CMGD=5", ""} << int(DEV_CMS_MEMORY_FULL);
    // A part answered with a bare OK gives no index; it counts as a bad reply, and the part stored
    // before it is deleted as well.
    QTest::newRow("no index in the answer: taken back as well")
        << int(CardMessageState::Sent) << QString(170, 'r') << Bytes{stored, "\r\nOK\r\n"} << Bytes{"AT+CMGD=5", ""}
        << int(DEV_ERR_BAD_REPLY);
    // 0 is no state the session stores: nothing is scripted, not even AT+CMGF.
    QTest::newRow("no state: nothing goes to the card") << 0 << "hi" << Bytes{} << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::storeMessage()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(Bytes, replies);
    QFETCH(Bytes, after);
    // Gives the <stat> the session must send, indexed by the state's integer value; the row names
    // show that Unsent gives 2 and Read gives 1. Index 0 holds -1 but is never used, since the
    // no-state row scripts no +CMGW.
    static constexpr int StatOfState[] = {-1, 1, 0, 3, 2};
    const QDateTime time = QDateTime::fromString("2011-01-01 12:34:56", "yyyy-MM-dd hh:mm:ss");
    // Read and Unread count as received and are expected as deliver PDUs carrying the time; the
    // other states as submit PDUs. Both use 0x42, the reference the hand-built sessions in this
    // file are given.
    const bool received = state == int(CardMessageState::Read) || state == int(CardMessageState::Unread);
    const SubmitResult pdus = received ? encodeDeliverPdus({"+46708251358", text, time, 0x42})
                                       : encodeSubmitPdus({"+46708251358", text, false, -1, 0x42});
    CardFixture card;
    // AT+CMGF=0 is expected only when some part is stored; the refused row expects no command at
    // all.
    if (!replies.isEmpty())
        card.ok("AT+CMGF=0");
    // One +CMGW per reply in part order, each carrying the part's TPDU length, its <stat>, and
    // after the prompt its hex PDU ended by \x1a.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const SubmitPart& part = pdus.parts.at(i);
        card.script({"AT+CMGW=" + QByteArray::number(part.tpduLength) + ',' + QByteArray::number(StatOfState[state]),
                     "\r\n> ", part.pdu.toHex().toUpper() + "\x1a", replies[i]});
    }
    // Commands sent after the parts, such as deleting a part taken back; empty for the other rows.
    card.script(after);
    CardMessage message;
    message.state = static_cast<CardMessageState>(state);
    message.number = "+46708251358";
    message.text = text;
    // The same text as the time the deliver PDUs were encoded with, so that the session's PDU
    // matches the expected one.
    message.time = "2011-01-01 12:34:56";
    QTEST(card.session.storeMessage(message), "result");
    QVERIFY(card.fake.transcriptDone());
    QVERIFY(card.fake.unexpected().isEmpty());
}

// Runs dial() four ways: with the built-in dialler and a pppd path that does not exist, with
// RecordingDialler installed, with a locked SIM, and with a number that is not a dial string.
void tst_cardsession::dial()
{
    ConnectionProfile fixed;
    fixed.name = "Kelmora";
    fixed.autoApn = false;
    fixed.apn = "cmnet";
    fixed.user = "u";
    fixed.password = "p";
    {
        CardFixture card; // pppd is not there: an honest failure after the card's side
        card.script({"AT+CPIN?", "+CPIN: READY", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", ""});
        // CARDSUITE_PPPD points the built-in dialler at a missing program; the card-side commands
        // all run, and only the connection step fails.
        qputenv("CARDSUITE_PPPD", "/nonexistent/pppd");
        QCOMPARE(card.session.dial(fixed, "*99#"), DEV_ERR_PPPD_MISSING);
    }
    RecordingDialler dialler;
    // From here on dial() hands its DialRequest to the recorder; setDialler(nullptr) at the end
    // returns to the state the first block ran in.
    setDialler(&dialler);
    {
        CardFixture card;
        card.script({"AT+CPIN?", "+CPIN: READY", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", ""});
        QCOMPARE(card.session.dial(fixed, "*99#"), DEV_OK);
        QCOMPARE(dialler.requests.size(), 1);
        const DialRequest& r = dialler.requests[0];
        // The session's modem port, /dev/ttyUSB0, goes out with the stored APN and login, because
        // autoApn is off for this profile.
        QCOMPARE((QStringList{r.modemPort, r.number, r.profile.apn, r.profile.user, r.profile.password}),
                 (QStringList{"/dev/ttyUSB0", "*99#", "cmnet", "u", "p"}));
    }
    {
        CardFixture card; // a locked SIM never reaches the dialler
        card.ok("AT+CPIN?", {"+CPIN: SIM PIN"});
        QCOMPARE(card.session.dial(fixed, "*99#"), int(DEV_CME_SIM_PIN_REQUIRED));
        // Still one request: the PIN check fails first, so the dialler is not reached.
        QCOMPARE(dialler.requests.size(), 1);
    }
    {
        CardFixture card; // a number that is no dial string never reaches the card
        // The quote and semicolon would leave the AT string and start another command, so the
        // number is refused before any command.
        QCOMPARE(card.session.dial(fixed, "*99#\";ATH"), int(DEV_ERR_BAD_ARGUMENT));
        QCOMPARE(card.sent(), Bytes{});
    }
    setDialler(nullptr);
}

// What reaches the card and the dialler for a profile. The profile's made-up login (marten / 480317) comes
// with a dynamic APN too: the provider database's login of the APN it finds for the SIM is used instead, and
// none when the operator is not listed.
void tst_cardsession::dialProfiles_data()
{
    QTest::addColumn<QStringList>("profile"); // autoApn, apn, authType, ipType ("-": as Profile.ini misses it)
    QTest::addColumn<Bytes>("script");        // after AT+CPIN?
    QTest::addColumn<QStringList>("request"); // apn, user, password, authType, pdpType

    // An IMSI whose operator the dynamic rows expect the provider database to list;
    // 699680123456789 is the one they expect it not to list.
    const QByteArray dt = "262011234567890";
    // A dynamic profile asks AT+CIMI after the PIN check, then sets the APN the database gives,
    // with the database's login in place of the profile's own.
    QTest::newRow("dynamic: the database's APN and login, not the stored one")
        << QStringList{"1", "", "4", "-"}
        << Bytes{"AT+CIMI", dt, "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"internet.t-d1.de\"", ""}
        << QStringList{"internet.t-d1.de", "", "t-d1", "4", "IP"};
    QTest::newRow("dynamic: the chosen APN brings its own user")
        << QStringList{"1", "internet.t-mobile", "4", "-"}
        << Bytes{"AT+CIMI", dt, "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"internet.t-mobile\"", ""}
        << QStringList{"internet.t-mobile", "t-mobile", "tm", "4", "IP"};
    // With the operator unlisted and the default PDP type, the card's context is left alone: no
    // +CSCS or +CGDCONT is sent, and an empty APN and login reach the dialler.
    QTest::newRow("dynamic, operator not listed: the card's context and no login")
        << QStringList{"1", "", "4", "-"} << Bytes{"AT+CIMI", "699680123456789"} << QStringList{"", "", "", "4", "IP"};
    // A dual-stack type still has to reach the card, so +CGDCONT goes out with an empty APN.
    QTest::newRow("dynamic, operator not listed, dual stack: only the PDP type is set")
        << QStringList{"1", "", "4", "IPV4V6"}
        << Bytes{"AT+CIMI", "699680123456789", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IPV4V6\",\"\"", ""}
        << QStringList{"", "", "", "4", "IPV4V6"};
    // The lowercase "ipv6" is accepted and sent as IPV6; static profiles keep their own login
    // whatever the auth type, including 0 in the next row.
    QTest::newRow("static: the stored login, PAP only, IPv6")
        << QStringList{"0", "corp.example", "1", "ipv6"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IPV6\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "1", "IPV6"};
    QTest::newRow("static without authentication")
        << QStringList{"0", "corp.example", "0", "IP"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "0", "IP"};
    // A missing authType parses to 4, the same value the dynamic rows use.
    QTest::newRow("no authType written: PAP or CHAP")
        << QStringList{"0", "corp.example", "-", "-"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "4", "IP"};
}

void tst_cardsession::dialProfiles()
{
    QFETCH(QStringList, profile);
    QFETCH(Bytes, script);
    QFETCH(QStringList, request);
    ConnectionProfile connection;
    connection.name = "Kelmora";
    connection.user = "marten";
    connection.password = "480317";
    connection.autoApn = profile[0] == "1";
    connection.apn = profile[1];
    // "-" reaches the parsers as an empty string, as a key absent from Profile.ini would, so their
    // defaults are exercised.
    connection.authType = parseDialAuth(profile[2] == "-" ? QString() : profile[2]);
    connection.pdpType = parsePdpType(profile[3] == "-" ? QString() : profile[3]);
    RecordingDialler dialler;
    setDialler(&dialler);
    CardFixture card;
    // Every row starts with a ready SIM, so a row's own script begins right after AT+CPIN?.
    card.script(Bytes{"AT+CPIN?", "+CPIN: READY"} + script);
    QCOMPARE(card.session.dial(connection, "*99#"), DEV_OK);
    setDialler(nullptr);
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(dialler.requests.size(), 1);
    const DialRequest& r = dialler.requests[0];
    QVERIFY(!r.profile.autoApn); // the dialler gets the APN in use, never a preference
    QCOMPARE((QStringList{r.profile.apn, r.profile.user, r.profile.password, QString::number(r.profile.authType),
                          r.profile.pdpType}),
             request);
}

// The setting calls, by the DevCommand code a row names.
int setting(CardSession& session, int cmd, int value)
{
    // Both report codes share one call with a flag; any code not listed returns
    // DEV_ERR_NOT_SUPPORTED without touching the card.
    switch (cmd) {
    case DEV_SET_REPORTS_ON:
    case DEV_SET_REPORTS_OFF:
        return session.setDeliveryReports(cmd == DEV_SET_REPORTS_ON);
    case DEV_SET_NETWORK_ID:
        return session.selectNetwork(value);
    case DEV_SET_FREQUENCY:
        return session.selectFrequency(value);
    case DEV_SET_NETWORK_AUTO:
        return session.selectNetworkAutomatically();
    case DEV_SET_VALIDITY:
        return session.setValidity(value);
    }
    return DEV_ERR_NOT_SUPPORTED;
}

void tst_cardsession::settings_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("value");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("reports on") << int(DEV_SET_REPORTS_ON) << 0 << Bytes{"AT+CNMI=2,1,0,1,0", ""} << 0;
    QTest::newRow("reports off") << int(DEV_SET_REPORTS_OFF) << 0 << Bytes{"AT+CNMI=2,1,0,0,0", ""} << 0;
    QTest::newRow("reports on, card refuses")
        << int(DEV_SET_REPORTS_ON) << 0 << Bytes{"AT+CNMI=2,1,0,1,0", "\r\nERROR\r\n"} << int(DEV_ERR_CARD_ERROR);
    // Selecting a network first switches the charset to IRA, then passes the ID as a quoted
    // numeric string in manual mode.
    QTest::newRow("network ID") << int(DEV_SET_NETWORK_ID) << 46000
                                << Bytes{"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46000\"", ""} << 0;
    QTest::newRow("network ID the network refuses")
        << int(DEV_SET_NETWORK_ID) << 46001
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46001\"", "\r\n+CME ERROR: 32\r\n"}
        << int(DEV_CME_EMERGENCY_ONLY);
    QTest::newRow("network ID 0 (text that was no number) is refused")
        << int(DEV_SET_NETWORK_ID) << 0 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    // The frequency lock depends on the maker: the session asks AT+CGMI and sends AT^FREQLOCK only
    // for the maker in the next row, otherwise DEV_ERR_NOT_SUPPORTED.
    QTest::newRow("frequency on a maker without a known lock")
        << int(DEV_SET_FREQUENCY) << 10700 << Bytes{"AT+CGMI", "huawei"} << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("frequency on a QEL card")
        << int(DEV_SET_FREQUENCY) << 10700 << Bytes{"AT+CGMI", "QEL", "AT^FREQLOCK=10700", ""} << 0;
    QTest::newRow("negative frequency refused") << int(DEV_SET_FREQUENCY) << -1 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("automatic registration") << int(DEV_SET_NETWORK_AUTO) << 0 << Bytes{"AT+COPS=0", ""} << 0;
    // Validity is kept by the session for later messages, so no command goes to the card; 256 is
    // out of range and refused.
    QTest::newRow("validity 167 for later messages") << int(DEV_SET_VALIDITY) << 167 << Bytes{} << 0;
    QTest::newRow("validity 256 refused") << int(DEV_SET_VALIDITY) << 256 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::settings()
{
    QFETCH(int, cmd);
    QFETCH(int, value);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    QTEST(setting(card.session, cmd, value), "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
    // 167 reads back as set, while the refused 256 leaves the fresh session's -1.
    if (cmd == DEV_SET_VALIDITY)
        QCOMPARE(card.session.validity().value, value <= 255 ? value : -1);
}

void tst_cardsession::pinEntry_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("SIM asks for the PIN: enter it")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", ""} << 0;
    // A ready SIM has no PIN to enter, so a single code is checked with a +CPWD that changes the
    // PIN to itself.
    QTest::newRow("unlocked SIM: verify by changing to itself")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CPWD=\"SC\",\"7391\",\"7391\"", ""} << 0;
    QTest::newRow("SIM asks for the PUK: unblock")
        << QByteArray("83927461,7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK", "AT+CPIN=\"83927461\",\"7391\"", ""} << 0;
    QTest::newRow("unlocked SIM: change PIN")
        << QByteArray("7391,2468") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CPWD=\"SC\",\"7391\",\"2468\"", ""} << 0;
    QTest::newRow("wrong PIN: the card's error, no second try")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", "\r\n+CME ERROR: 16\r\n"}
        << int(DEV_CME_INCORRECT_PASSWORD);
    // The SIM state is read first, so a lone code while the PUK is wanted is refused with the
    // matching error and never sent.
    QTest::newRow("one code while the SIM wants the PUK: nothing sent")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << int(DEV_CME_SIM_PUK_REQUIRED);
    // A +CPIN? answer with no OK after it is still read.
    QTest::newRow("+CPIN? answered without OK")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n", "AT+CPIN=\"7391\"", ""} << 0;
    // Codes are checked before AT+CPIN? is asked: digits only, no quote and not empty. The
    // eight-digit PUK passes while nine digits are refused, and a PUK needs a non-empty new PIN.
    QTest::newRow("letters are not a PIN") << QByteArray("73a1") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("a quote cannot end the AT string")
        << QByteArray("7391\",\"1") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("empty") << QByteArray("") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("PUK with empty new PIN") << QByteArray("83927461,") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("nine digits") << QByteArray("123456789") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

// The typed forms that say what they mean: a change or an unblocking never becomes the other.
void tst_cardsession::pinChangeAndUnblock_data()
{
    QTest::addColumn<bool>("unblock");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("change on a ready SIM")
        << false << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CPWD=\"SC\",\"7391\",\"2468\"", ""} << 0;
    // A change goes through on a ready SIM and while the PIN is asked for; only a wanted PUK stops
    // it.
    QTest::newRow("change while the PIN is asked for")
        << false << Bytes{"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPWD=\"SC\",\"7391\",\"2468\"", ""} << 0;
    QTest::newRow("change while the SIM wants its PUK: nothing sent")
        << false << Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << int(DEV_CME_SIM_PUK_REQUIRED);
    QTest::newRow("unblock") << true << Bytes{"AT+CPIN?", "+CPIN: SIM PUK", "AT+CPIN=\"7391\",\"2468\"", ""} << 0;
    // Unblocking needs the SIM to want its PUK; in the other two states the matching error comes
    // back and no command is sent.
    QTest::newRow("unblock a ready SIM: not allowed, nothing sent")
        << true << Bytes{"AT+CPIN?", "+CPIN: READY"} << int(DEV_CME_NOT_ALLOWED);
    QTest::newRow("unblock while the PIN is asked for: the PIN is wanted")
        << true << Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << int(DEV_CME_SIM_PIN_REQUIRED);
}

void tst_cardsession::pinChangeAndUnblock()
{
    QFETCH(bool, unblock);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    QTEST(unblock ? card.session.unblockPin("7391", "2468") : card.session.changePin("7391", "2468"), "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
}

// Without a comma the text goes to enterPin(). Otherwise the part before the first comma is the
// PUK or old PIN and the rest is the new PIN, and unblockOrChangePin() picks +CPIN or +CPWD from
// the SIM state.
void tst_cardsession::pinEntry()
{
    QFETCH(QByteArray, text);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    const qsizetype comma = text.indexOf(',');
    const QString first = QString::fromLatin1(comma < 0 ? text : text.left(comma));
    const int result = comma < 0 ? card.session.enterPin(first)
                                 : card.session.unblockOrChangePin(first, QString::fromLatin1(text.mid(comma + 1)));
    QTEST(result, "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
}

void tst_cardsession::pinState_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<PinRequest>("state");
    QTest::newRow("PUK required") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << PinRequest::PukRequired;
    // While the SIM asks for its PIN the request is plainly on, so AT+CLCK is not asked; only a
    // ready SIM needs it to tell on from off.
    QTest::newRow("PIN pending means the request is on") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << PinRequest::On;
    QTest::newRow("ready, request on") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CLCK=\"SC\",2", "+CLCK: 1"}
                                       << PinRequest::On;
    QTest::newRow("ready, request off") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CLCK=\"SC\",2", "+CLCK: 0"}
                                        << PinRequest::Off;
}

void tst_cardsession::pinState()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    const CardReply<PinRequest> state = card.session.pinRequest();
    QCOMPARE(state.result, DEV_OK);
    QTEST(state.value, "state");
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::attempts_data()
{
    QTest::addColumn<bool>("puk");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("count");
    // '|' makes two reply lines, one per code; the rows take 2 for the PIN and 10 for the PUK.
    const QByteArray cpinr = "+CPINR: SIM PIN,2,3|+CPINR: SIM PUK,10,10";
    QTest::newRow("PIN from +CPINR") << false << Bytes{"AT+CPINR", cpinr} << 0 << 2;
    QTest::newRow("PUK from +CPINR") << true << Bytes{"AT+CPINR", cpinr} << 0 << 10;
    // When +CPINR fails, the maker from AT+CGMI picks a vendor query; this answer gives 1 for the
    // PIN here and 9 for the PUK in a later row.
    QTest::newRow("Huawei without +CPINR")
        << false
        << Bytes{"AT+CPINR", "\r\nCOMMAND NOT SUPPORT\r\n", "AT+CGMI", "huawei", "AT^CPIN?", "^CPIN: READY,,9,1,10,3"}
        << 0 << 1;
    QTest::newRow("ZTE PUK") << true << Bytes{"AT+CPINR",         "\r\nERROR\r\n", "AT+CGMI",
                                              "ZTE INCORPORATED", "AT+ZPINPUK=?",  "+ZPINPUK: 3,10"}
                             << 0 << 10;
    // A +CPINR that lists only the PIN sends the PUK question on to the maker's query; an unknown
    // maker gives DEV_ERR_NOT_SUPPORTED and -1.
    QTest::newRow("+CPINR lists the PIN alone: the PUK count is not supported")
        << true << Bytes{"AT+CPINR", "+CPINR: SIM PIN,3,3", "AT+CGMI", "Acme"} << int(DEV_ERR_NOT_SUPPORTED) << -1;
    QTest::newRow("+CPINR without PUK on a card with a vendor count")
        << true << Bytes{"AT+CPINR", "+CPINR: SIM PIN,3,3", "AT+CGMI", "huawei", "AT^CPIN?", "^CPIN: READY,,9,1,10,3"}
        << 0 << 9;
    QTest::newRow("unknown maker: not supported")
        << false << Bytes{"AT+CPINR", "\r\nERROR\r\n", "AT+CGMI", "Acme"} << int(DEV_ERR_NOT_SUPPORTED) << -1;
}

void tst_cardsession::attempts()
{
    QFETCH(bool, puk);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    const CardReply<int> count = card.session.attemptsLeft(puk);
    QTEST(count.result, "result");
    QTEST(count.value, "count");
    QVERIFY(card.fake.transcriptDone());
    // PIN rows are replayed on a fresh fixture through pinAttempts(), which must match in result
    // and PIN count. Where it succeeds, the PUK count of at least 3 holds for the 10 and 9 these
    // scripts give.
    if (puk)
        return;
    // Both counts at once: the PIN's is needed, the PUK's comes where the same answer gives it.
    CardFixture both;
    both.script(script);
    const CardReply<PinAttempts> attempts = both.session.pinAttempts();
    QTEST(attempts.result, "result");
    QTEST(attempts.value.pin, "count");
    if (attempts.ok())
        QVERIFY(attempts.value.puk >= 3);
}

void tst_cardsession::readyToSend_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("ready");
    const Bytes ready{"AT+CPIN?", "+CPIN: READY"};
    // Ready means the SIM is ready and any one domain is registered; here the circuit domain
    // reports 1.
    QTest::newRow("home network") << ready + Bytes{"AT+CREG?",    "+CREG: 2,1", "AT+CGREG?",
                                                   "+CGREG: 2,1", "AT+CEREG?",  "+CEREG: 2,0"}
                                  << 1;
    // Status 5, roaming, counts as registered too.
    QTest::newRow("roaming") << ready + Bytes{"AT+CREG?",  "+CREG: 2,5,\"0502\",\"0404736D\"",
                                              "AT+CGREG?", "+CGREG: 2,0",
                                              "AT+CEREG?", "+CEREG: 2,0"}
                             << 1;
    QTest::newRow("searching in every domain")
        << ready + Bytes{"AT+CREG?", "+CREG: 2,2", "AT+CGREG?", "+CGREG: 2,2", "AT+CEREG?", "+CEREG: 2,2"} << 0;
    // Only +CEREG reports 1, and that alone is enough.
    QTest::newRow("LTE only: packet domain registered, circuit not")
        << ready + Bytes{"AT+CREG?",    "+CREG: 2,0", "AT+CGREG?",
                         "+CGREG: 2,0", "AT+CEREG?",  "+CEREG: 2,1,\"8B37\",\"0A265185\",7"}
        << 1;
    // The single-field +CREG: 1 line is passed over and the full line after it read; errors from
    // +CGREG and +CEREG do not spoil the answer.
    QTest::newRow("a report-mode-1 code in the middle of the reply")
        << ready + Bytes{"AT+CREG?",  "+CREG: 1|+CREG: 2,1,\"8BE3\",\"00002BAF\"",
                         "AT+CGREG?", "\r\nERROR\r\n",
                         "AT+CEREG?", "\r\nERROR\r\n"}
        << 1;
    // With the PIN still wanted, registration is not asked, and the answer is "not ready" with
    // DEV_OK.
    QTest::newRow("SIM locked: not asked further") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << 0;
}

void tst_cardsession::readyToSend()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    const CardReply<bool> ready = card.session.readyToSend();
    QCOMPARE(ready.result, DEV_OK);
    QTEST(int(ready.value), "ready");
    QVERIFY(card.fake.transcriptDone());
    // A missing card is a failure, and the answer stays "not ready".
    CardFixture gone;
    // With no script and vanishWhenDry set, no card answers at all, which readyToSend reports as
    // DEV_ERR_CARD_GONE.
    gone.fake.vanishWhenDry();
    const CardReply<bool> none = gone.session.readyToSend();
    QCOMPARE(none.result, int(DEV_ERR_CARD_GONE));
    QVERIFY(!none.value);
}

void tst_cardsession::identityAndSignal()
{
    CardFixture card;
    card.script({"AT+CGMI", "huawei", "AT+CGMM", "E1750", "AT+CGMR", "11.126.03.00.00", "AT+CGSN", "354876023121981",
                 "AT+CIMI", "\r\n+CME ERROR: 11\r\n", "AT+CSQ", "+CSQ: 18,99"});
    const CardReply<CardIdentity> id = card.session.identity();
    QCOMPARE(id.result, DEV_OK);
    const CardIdentity& i = id.value;
    QCOMPARE((QStringList{i.manufacturer, i.model, i.revision, i.imei, i.imsi}),
             (QStringList{"huawei", "E1750", "11.126.03.00.00", "354876023121981", ""}));
    const CardReply<CardSignal> signal = card.session.signalQuality();
    QCOMPARE(signal.result, DEV_OK);
    // RSSI 18 gives -113 + 2 × 18 = -77 dBm; BER 99 is passed through unchanged.
    QCOMPARE((QList<int>{signal.value.rssi, signal.value.ber, signal.value.dbm()}), (QList<int>{18, 99, -77}));
}

void tst_cardsession::registrationAndScan()
{
    CardFixture card;
    // +CREG in mode 2 carries LAC and cell ID in hex, read as 0x8BE3 and 0x2BAF. The +CEREG error
    // is tolerated, and AT+COPS=3,0 sets the name format before AT+COPS? is read.
    card.script({"AT+CREG?", "+CREG: 2,1,\"8BE3\",\"00002BAF\"", "AT+CGREG?", "+CGREG: 0,1", "AT+CEREG?",
                 "\r\n+CME ERROR: 4\r\n", "AT+COPS=3,0", "", "AT+COPS?", "+COPS: 0,0,\"CHINA MOBILE\",2", "AT+COPS=?",
                 "+COPS: (2,\"CHINA "
                 "MOBILE\",\"CMCC\",\"46000\",2),(3,\"CHN-UNICOM\",\"UNICOM\",\"46001\",2),,(0,1,2,3,4),(0,1,2)"});
    const CardReply<CardRegistration> read = card.session.registration();
    QCOMPARE(read.result, DEV_OK);
    const CardRegistration& reg = read.value;
    QCOMPARE(
        (QList<int>{reg.circuitState, reg.packetState, reg.lac, reg.cellId, reg.selectionMode, reg.accessTechnology}),
        (QList<int>{1, 1, 0x8BE3, 0x2BAF, 0, 2}));
    QCOMPARE(reg.operatorName, QString("CHINA MOBILE"));
    QVERIFY(reg.registered());
    // The scan reply ends with an empty entry and two lists of supported modes and formats, none
    // of which counts as an operator, so two remain.
    const CardReply<QList<CardOperator>> scan = card.session.scanNetworks();
    QCOMPARE(scan.result, DEV_OK);
    const QList<CardOperator>& ops = scan.value;
    QCOMPARE(ops.size(), 2);
    QCOMPARE(ops[1].numeric, QString("46001"));
    QCOMPARE(ops[1].state, 3);
    QCOMPARE(ops[0].shortName, QString("CMCC"));
    QCOMPARE(ops[0].accessTechnology, 2);
}

// A card without LTE refuses +CEREG=2 at the session's start and is not asked +CEREG? again; the access
// technology of an LTE card comes from +CEREG when +COPS? gives none.
void tst_cardsession::registrationDomains()
{
    FakeTransport fake;
    // Built directly on a FakeTransport with the fake's clock, so the session-start commands can
    // be scripted one by one and every wait runs on the fake's time.
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    // The start sequence, sent once before the first real command; AT+CEREG=2 is refused, so no
    // AT+CEREG? may follow.
    for (const char* command : {"ATE0", "AT+CMEE=1", "AT+CNMI=2,1,0,0,0", "AT+CREG=2", "AT+CGREG=2"})
        fake.expect(QByteArray(command) + '\r', {"\r\nOK\r\n"});
    fake.expect("AT+CEREG=2\r", {"\r\nERROR\r\n"});
    fake.expect("AT+CREG?\r", {"\r\n+CREG: 2,1,\"00C3\",\"0010\"\r\n\r\nOK\r\n"});
    // +COPS? below names no access technology, so the expected 6 can only come from the last field
    // of this +CGREG answer.
    fake.expect("AT+CGREG?\r", {"\r\n+CGREG: 2,1,\"00C3\",\"0010\",6\r\n\r\nOK\r\n"});
    fake.expect("AT+COPS=3,0\r", {"\r\nOK\r\n"});
    fake.expect("AT+COPS?\r", {"\r\n+COPS: 0,0,\"Kelmora\"\r\n\r\nOK\r\n"});
    const CardReply<CardRegistration> read = session.registration();
    QCOMPARE(read.result, DEV_OK);
    const CardRegistration& reg = read.value;
    QCOMPARE((QList<int>{reg.circuitState, reg.packetState, reg.lac, reg.cellId, reg.accessTechnology}),
             (QList<int>{1, 1, 0xC3, 0x10, 6}));
    QVERIFY(fake.transcriptDone());
    QVERIFY(fake.unexpected().isEmpty());
}

void tst_cardsession::cardState_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<CardSimState>("sim");
    // The session-start commands in order, each answered plainly; a row reaches them only once its
    // plain AT is answered.
    const Bytes start{"ATE0",      "", "AT+CMEE=1",  "", "AT+CNMI=2,1,0,0,0", "",
                      "AT+CREG=2", "", "AT+CGREG=2", "", "AT+CEREG=2",        ""};
    QTest::newRow("answers, SIM ready") << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "+CPIN: READY"} << 0
                                        << CardSimState::Ready;
    // Any answer to AT, even ERROR, shows that a card is there.
    QTest::newRow("a bare AT refused with ERROR still answers")
        << Bytes{"AT", "\r\nERROR\r\n"} + start + Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << 0 << CardSimState::Pin;
    QTest::newRow("SIM waits for its PUK")
        << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << 0 << CardSimState::Puk;
    QTest::newRow("no SIM") << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "\r\n+CME ERROR: 10\r\n"} << 0
                            << CardSimState::Absent;
    // No answer to AT gives a timeout, no start commands and the SIM state Other.
    QTest::newRow("port there, card silent") << Bytes{"AT", "-"} << int(DEV_ERR_TIMEOUT) << CardSimState::Other;
}

// Presence is an answer on the control port; the PIN is never sent by the question.
void tst_cardsession::cardState()
{
    QFETCH(Bytes, script);
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    CardFixture::scriptOn(fake, script);
    // Queued after the script as unsolicited text; the state read picks up signal 17 and a
    // registration report from it.
    fake.thenSend("\r\n^RSSI:17\r\n\r\n+CREG: 1,\"00C3\",\"0010\"\r\n");
    const CardReply<CardState> read = session.state();
    QTEST(read.result, "result");
    QTEST(read.value.sim, "sim");
    QVERIFY(fake.transcriptDone());
    QFETCH(int, result);
    if (result != DEV_OK)
        return;
    QCOMPARE(read.value.reportedRssi, 17);
    QVERIFY(read.value.registrationReported);
    // Asking the state may read the SIM state but must never enter a PIN or touch the lock.
    for (const QByteArray& w : fake.written())
        QVERIFY2(!w.startsWith("AT+CPIN=") && !w.startsWith("AT+CLCK"), w.constData());
    // Asked again: the session stands, so no plain AT; nothing new was reported.
    fake.expect("AT+CPIN?\r", {"\r\n+CPIN: READY\r\n\r\nOK\r\n"});
    const CardReply<CardState> again = session.state();
    QCOMPARE(again.result, DEV_OK);
    QCOMPARE(again.value.sim, CardSimState::Ready);
    // With no new ^RSSI the signal falls back to 99 and the registration flag is clear, so each
    // report shows up in one read only.
    QCOMPARE(again.value.reportedRssi, 99);
    QVERIFY(!again.value.registrationReported);
}

void tst_cardsession::phonebook()
{
    CardFixture card;
    // Reading switches to UCS2, selects the SIM storage, asks the index range with AT+CPBR=? and
    // reads all of 1 to 250 in one AT+CPBR.
    card.script(
        {"AT+CSCS=\"UCS2\"", "", "AT+CPBS=\"SM\"", "", "AT+CPBR=?", "+CPBR: (1-250),24,30", "AT+CPBR=1,250",
         "+CPBR: 1,\"10086\",129,\"4E2D56FD79FB52A8\"|+CPBR: 6,\"002B0038003600310033\",145,\"005300740061006E\""});
    const CardReply<QList<SimContact>> read = card.session.simContacts();
    QCOMPARE(read.result, DEV_OK);
    const QList<SimContact>& entries = read.value;
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].position, 1);
    QCOMPARE(entries[0].name, QString::fromUtf8("中国移动"));
    QCOMPARE(entries[1].number, QString("+8613"));
    QCOMPARE(entries[1].name, QString("Stan"));
    // The limits: the charset stays UCS2, the storage is chosen again.
    card.script({"AT+CPBS=\"SM\"", "", "AT+CPBR=?", "+CPBR: (1-250),24,30"});
    const CardReply<SimContactLimits> limits = card.session.simContactLimits();
    QCOMPARE(limits.result, DEV_OK);
    QCOMPARE((QList<int>{limits.value.first, limits.value.last, limits.value.numberLength, limits.value.nameLength}),
             (QList<int>{1, 250, 24, 30}));
    // Writing: the charset is already UCS2, so only the storage is chosen again.
    card.script({"AT+CPBS=\"SM\"", "", "AT+CPBW=,\"002B0038003600310033\",145,\"005A0068\"", ""});
    // Position 0 writes with an empty index, and number and name go as UCS2 hex because the
    // charset is still UCS2.
    QCOMPARE(card.session.writeSimContact({0, "Zh", "+8613"}), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    // A quote in the number is refused with no command scripted for it.
    QCOMPARE(card.session.writeSimContact({0, "Zh", "12\"3"}), int(DEV_ERR_BAD_ARGUMENT));
    // The operator of a manual registration is a string too: back to plain characters first, or a card
    // would read the digits as UCS2 hex.
    card.script({"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46000\"", ""});
    QCOMPARE(card.session.selectNetwork(46000), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
}

// A message carries its parts' indexes: deleting it sends one +CMGD per part and reads nothing.
void tst_cardsession::deleteMessageByItsIndexes()
{
    CardFixture card;
    // The parts at indexes 2 and 9 join into one message carrying both indexes, so deleting it
    // sends AT+CMGD for 2, then 9.
    card.script({"AT+CMGF=0", "", "AT+CMGL=4,1",
                 "+CMGL: 2,1,,159|" + RecordedPdus::Part1 + "|+CMGL: 9,1,,63|" + RecordedPdus::Part2, "AT+CMGD=2", "",
                 "AT+CMGD=9", ""});
    const CardReply<QList<CardMessage>> read = card.session.messages();
    QCOMPARE(read.value.size(), 1);
    QCOMPARE(card.session.deleteMessage(read.value[0]), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    // Without a session read first: the indexes alone say where the parts lie; a refused part stops.
    CardMessage kept;
    kept.indexes = {4, 7};
    card.script({"AT+CMGD=4", "\r\n+CMS ERROR: 321\r\n"});
    QCOMPARE(card.session.deleteMessage(kept), int(DEV_CMS_INVALID_MEMORY_INDEX));
    QVERIFY(card.fake.transcriptDone());
    // The first four commands were the read and its two deletes; after index 4 is refused, index 7
    // is never tried.
    QCOMPARE(card.sent().mid(4), Bytes{"AT+CMGD=4"});
    QCOMPARE(card.session.deleteMessage(CardMessage{}), int(DEV_ERR_BAD_ARGUMENT));
    // An empty message has no index and is refused, so the count stays at five.
    QCOMPARE(card.sent().size(), 5);
}

void tst_cardsession::serviceCentre()
{
    CardFixture card;
    // Reading the centre needs no charset; setting it switches to IRA first and sends the number
    // with type 145.
    card.script(
        {"AT+CSCA?", "+CSCA: \"+8613800100500\",145", "AT+CSCS=\"IRA\"", "", "AT+CSCA=\"+8613800200500\",145", ""});
    const CardReply<QString> number = card.session.serviceCentre();
    QCOMPARE(number.result, DEV_OK);
    QCOMPARE(number.value, QString("+8613800100500"));
    QCOMPARE(card.session.setServiceCentre("+8613800200500"), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    // A quote would end the AT string, so the number is refused and the count stays at three.
    QCOMPARE(card.session.setServiceCentre("+86\",1"), int(DEV_ERR_BAD_ARGUMENT));
    QCOMPARE(card.sent().size(), 3);
}

void tst_cardsession::ussd_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<QList<QByteArray>>("later");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    // The request always goes as *100# with coding 15, after a switch to IRA.
    const QByteArray command = "AT+CUSD=1,\"*100#\",15";
    QTest::newRow("answer before OK") << Bytes{"AT+CSCS=\"IRA\"", "", command, "+CUSD: 0,\"Balance 10.00\",15"}
                                      << QList<QByteArray>{} << 0 << "Balance 10.00";
    // Here the answers come in later chunks after OK: the status-2 release notice is passed over
    // because a status-0 answer follows, and that answer's hex text gives the expected reply.
    QTest::newRow("answer after OK, after a release notice")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""}
        << QList<QByteArray>{"\r\n+CUSD: 2,\"Initiating Release\",15\r\n", "\r\n+CUSD: 0,\"04140430\",72\r\n"} << 0
        << QString::fromUtf8("Да");
    QTest::newRow("service not supported") << Bytes{"AT+CSCS=\"IRA\"", "", command, "\r\n+CME ERROR: 132\r\n"}
                                           << QList<QByteArray>{} << int(DEV_CME_SERVICE_OPTION_NOT_SUPPORTED) << "";
    QTest::newRow("status 4: not supported, at once")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""} << QList<QByteArray>{"\r\n+CUSD: 4\r\n"}
        << int(DEV_ERR_USSD_NOT_SUPPORTED) << "";
    QTest::newRow("status 5 before OK: network time-out")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, "+CUSD: 5"} << QList<QByteArray>{} << int(DEV_ERR_USSD_TIMEOUT) << "";
    // A status 2 with nothing after it is the final answer, and its text is kept.
    QTest::newRow("status 2 alone keeps the network's text")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""}
        << QList<QByteArray>{"\r\n+CUSD: 2,\"Service unavailable now\",15\r\n"} << 0 << "Service unavailable now";
    // OK and then silence: the session waits until it gives up with DEV_ERR_TIMEOUT.
    QTest::newRow("no answer from the network")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""} << QList<QByteArray>{} << int(DEV_ERR_TIMEOUT) << "";
}

void tst_cardsession::ussd()
{
    QFETCH(Bytes, script);
    QFETCH(QList<QByteArray>, later);
    CardFixture card;
    card.script(script);
    for (const QByteArray& chunk : later)
        card.fake.thenSend(chunk);
    // Measured on the fake's clock: statuses 4 and 5 must end the request in under 1000 units
    // instead of waiting out the time-out.
    const qint64 before = card.fake.now();
    const CardReply<UssdAnswer> answer = card.session.ussd("*100#");
    QTEST(answer.result, "result");
    QFETCH(int, result);
    if (result == DEV_ERR_USSD_NOT_SUPPORTED || result == DEV_ERR_USSD_TIMEOUT)
        QVERIFY2(card.fake.now() - before < 1000, "a final status ends the request without waiting");
    QFETCH(QString, reply);
    QCOMPARE(answer.value.text, reply);
}

void tst_cardsession::notifications()
{
    CardFixture card;
    // Unsolicited lines come mixed into the +CSQ reply; the session takes them aside and still
    // parses +CSQ: 9,99.
    card.reply("AT+CSQ", "\r\n+CMTI: \"SM\",3\r\n+CDS: 24\r\n" + kReport + "\r\n+CSQ: 9,99\r\n\r\nOK\r\n");
    QCOMPARE(card.session.signalQuality().result, DEV_OK);
    // Queued without any command, yet counted by notifications() with the one before, giving 2 new
    // messages.
    card.fake.unsolicited("\r\n+CMTI: \"SM\",4\r\n");
    const CardReply<CardNotifications> read = card.session.notifications();
    QCOMPARE(read.result, DEV_OK);
    const CardNotifications& n = read.value;
    QCOMPARE((QList<int>{n.newMessages, n.statusReports, n.lastReportReference, n.lastReportStatus}),
             (QList<int>{2, 1, 0x5A, 0x30}));
    // Reading the counts clears them, so the next read finds none.
    const CardNotifications next = card.session.notifications().value;
    QCOMPARE((QList<int>{next.newMessages, next.statusReports}), (QList<int>{0, 0}));
}

// What the card announced, read by index: every status report (delivered with +CDS or stored with +CDSI),
// a long message once both parts came, a repeated announcement of a message already handed out passed over.
void tst_cardsession::arrivals()
{
    CardFixture card;
    // This reply carries a +CMTI for index 2, a +CDS report given in full and a +CDSI pointing at
    // index 11.
    card.reply("AT+CSQ",
               "\r\n+CMTI: \"SM\",2\r\n+CDS: 24\r\n" + kReport + "\r\n+CDSI: \"SM\",11\r\n+CSQ: 9,99\r\n\r\nOK\r\n");
    QCOMPARE(card.session.signalQuality().result, DEV_OK);
    // arrivals() reads each announced index with AT+CMGR, in the order announced.
    card.script({"AT+CMGF=0", "", "AT+CMGR=2", "+CMGR: 0,,159|" + RecordedPdus::Part1, "AT+CMGR=11",
                 "+CMGR: 1,,24|" + kReport});
    CardReply<CardArrivals> first = card.session.arrivals();
    QCOMPARE(first.result, DEV_OK);
    QCOMPARE(first.value.messages.size(), 0); // the first part is held until the second comes
    // Two reports, one given with +CDS and one read from index 11; both show 0x5A because both are
    // kReport.
    QCOMPARE(first.value.reports.size(), 2);
    QCOMPARE(first.value.reports[0].reference, 0x5A);
    QCOMPARE(first.value.reports[0].status, 0x30);
    QCOMPARE(first.value.reports[0].time, QString("2012-09-11 07:40:36"));
    QCOMPARE(first.value.reports[1].reference, 0x5A);

    card.fake.unsolicited("\r\n+CMTI: \"SM\",9\r\n");
    card.script({"AT+CMGR=9", "+CMGR: 0,,63|" + RecordedPdus::Part2});
    const CardReply<CardArrivals> second = card.session.arrivals();
    QCOMPARE(second.value.messages.size(), 1);
    QCOMPARE(second.value.messages[0].indexes, (QList<int>{2, 9}));
    QVERIFY(second.value.messages[0].text.startsWith("This is a very long test"));
    QCOMPARE(second.value.reports.size(), 0);

    // The card repeats an announcement of a message it still holds: read again, handed out once.
    card.fake.unsolicited("\r\n+CMTI: \"SM\",9\r\n");
    card.script({"AT+CMGR=9", "+CMGR: 0,,63|" + RecordedPdus::Part2});
    QCOMPARE(card.session.arrivals().value.messages.size(), 0);
    QVERIFY(card.fake.transcriptDone());
    // No command in the whole transcript listed the storage; every read went by index.
    for (const QByteArray& w : card.sent())
        QVERIFY2(!w.startsWith("AT+CMGL"), w.constData());
}

// Each announcement typed, as it is taken in: the storage the +CMTI / +CDSI names and its index, -1 for what
// came straight; a signal with its value; an announcement of an index still waiting to be read only once.
void tst_cardsession::announcementsAreTyped()
{
    CardFixture card;
    QList<CardEvent> events;
    card.session.setEventHandler([&events](const CardEvent& e) { events.append(e); });
    // Two announcements of SIM index 3 give one event, ME maps to Phone, BM to Other, and the
    // +CDSI's MT to Phone.
    card.reply("AT+CSQ", "\r\n+CMTI: \"SM\",3\r\n+CMTI: \"SM\",3\r\n+CMTI: \"ME\",4\r\n+CMTI: \"BM\",5\r\n"
                         "+CDS: 24\r\n" +
                             kReport +
                             "\r\n+CDSI: \"MT\",11\r\n^RSSI:17\r\n+CREG: 1\r\n"
                             "^SIMST: 1\r\n+CSQ: 9,99\r\n\r\nOK\r\n");
    QCOMPARE(card.session.signalQuality().result, DEV_OK);
    using K = CardEvent::Kind;
    // Events without a storage or index carry Other and -1, and every event except the signal
    // carries rssi 99.
    const QList<std::tuple<K, CardStorage, int, int>> expected{
        {K::MessageArrived, CardStorage::Sim, 3, 99},         {K::MessageArrived, CardStorage::Phone, 4, 99},
        {K::MessageArrived, CardStorage::Other, 5, 99},       {K::StatusReportArrived, CardStorage::Other, -1, 99},
        {K::StatusReportArrived, CardStorage::Phone, 11, 99}, {K::SignalChanged, CardStorage::Other, -1, 17},
        {K::RegistrationChanged, CardStorage::Other, -1, 99}, {K::SimStateChanged, CardStorage::Other, -1, 99}};
    QList<std::tuple<K, CardStorage, int, int>> got;
    for (const CardEvent& e : std::as_const(events))
        got.append({e.kind, e.storage, e.index, e.rssi});
    QCOMPARE(got, expected);
    // The C side's bits are kept beside: every kind once.
    QCOMPARE(card.session.takeAnnouncements(), DEV_ANNOUNCED_MESSAGE | DEV_ANNOUNCED_REPORT | DEV_ANNOUNCED_SIGNAL |
                                                   DEV_ANNOUNCED_REGISTRATION | DEV_ANNOUNCED_SIM);
}

void tst_cardsession::sessionStartRoutesNewMessages_data()
{
    QTest::addColumn<QByteArray>("cnmiReply");
    QTest::addColumn<int>("result");
    QTest::newRow("the card takes the routing") << QByteArray("\r\nOK\r\n") << int(DEV_OK);
    // The routing is asked for, but a refusal still counts as a card, and the start goes on.
    QTest::newRow("a card refusing it is still a card") << QByteArray("\r\n+CMS ERROR: 303\r\n") << int(DEV_OK);
    // With no answer at all the session stops at +CNMI.
    QTest::newRow("no answer at all is not a card") << QByteArray() << int(DEV_ERR_TIMEOUT);
}

// A card announces nothing by default (+CNMI mt 0): the session asks for +CMTI before anything else, so
// a message arriving before the program ever switched status reports is still noticed.
void tst_cardsession::sessionStartRoutesNewMessages()
{
    QFETCH(QByteArray, cnmiReply);
    QFETCH(int, result);
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    fake.expect("ATE0\r", {"\r\nOK\r\n"});
    fake.expect("AT+CMEE=1\r", {"\r\nOK\r\n"});
    fake.expect("AT+CNMI=2,1,0,0,0\r", cnmiReply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{cnmiReply});
    for (const char* command : {"AT+CREG=2\r", "AT+CGREG=2\r", "AT+CEREG=2\r"})
        fake.expect(command, {"\r\nOK\r\n"});
    // Queued before the first call; it is counted only once the start sequence completes.
    fake.unsolicited("\r\n+CMTI: \"SM\",7\r\n");
    const CardReply<CardNotifications> n = session.notifications();
    QCOMPARE(n.result, result);
    // Three writes when +CNMI goes unanswered (ATE0, AT+CMEE=1, AT+CNMI); six when the start
    // completes, since notifications() itself sends nothing.
    QCOMPARE(fake.written().size(), result == DEV_OK ? 6 : 3);
    if (result == DEV_OK)
        QCOMPARE(n.value.newMessages, 1);
}

void tst_cardsession::pinDigitsNeverReachTheLog()
{
    CardFixture card;
    // Both PIN-bearing commands time out; setPinRequest asks AT+CPIN? again and sends its own
    // AT+CLCK, but must not resend the earlier AT+CPIN=.
    card.script({"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", "-", "AT+CPIN?", "+CPIN: READY",
                 "AT+CLCK=\"SC\",1,\"7391\"", "-"});
    QCOMPARE(card.session.enterPin("7391"), int(DEV_ERR_TIMEOUT));
    QCOMPARE(card.session.setPinRequest(true, "7391"), int(DEV_ERR_TIMEOUT));
    QCOMPARE(card.sent().count("AT+CPIN=\"7391\""), 1); // never sent again on its own
    // Opened in the working folder initTestCase set; the commands appear in it, the PIN and PUK
    // digits must not.
    QFile log("logs.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("AT+CPIN"));
    QVERIFY(!text.contains("7391"));
    QVERIFY(!text.contains("83927461"));
}

QTEST_GUILESS_MAIN(tst_cardsession)
#include "tst_cardsession.moc"
