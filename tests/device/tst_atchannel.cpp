/*
 * Drives AtChannel through FakeTransport, whose clock only moves when a read comes back empty or
 * flooded, so deadlines are checked in fake milliseconds without sleeping. Each test builds a
 * Harness and queues the card's reply chunks against the exact bytes the channel should write: the
 * command plus CR, or a PDU plus Ctrl-Z. It then runs one call and compares the reply's status,
 * code and lines, and what the listener heard, with the expected values. Data-driven rows cut one
 * reply over several reads to show that line framing does not depend on read boundaries.
 */
#include "AtChannel.h"
#include "FakeTransport.h"

#include <QTemporaryDir>
#include <QTest>

// The command channel against replies recorded from real cards: echo, split replies, unsolicited codes
// in the middle, error forms, the +CMGS prompt, deadlines under a flood of unsolicited lines.
class tst_atchannel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void replies_data();
    void replies();
    void cmgsPrompt_data();
    void cmgsPrompt();
    void unansweredPduIsCancelled();
    void floodDoesNotExtendTheDeadline();
    void deadlineScale_data();
    void deadlineScale();
    void threeTimeoutsMeanTheCardIsGone();
    void lateReplyOfATimedOutCommandIsDropped();
    void lateReplyDuringTheNextCommand_data();
    void lateReplyDuringTheNextCommand();
    void vanishedPortIsGone();
    void unsolicitedBetweenCommandsReachListeners();
    void logNamesTheCommandWithoutItsArguments();

private:
    // initTestCase() makes this directory the working directory, so the logs.txt read by the log
    // test is looked up there and goes away with the directory.
    QTemporaryDir m_dir;
};

// Lets AtStatus be a test column type and be compared by QTEST and QCOMPARE.
Q_DECLARE_METATYPE(AtStatus)

namespace {

// One channel over one fake. The channel reads the fake's clock, so time passes only through the
// fake's reads.
struct Harness {
    FakeTransport fake;
    AtChannel channel{fake, [this] { return fake.now(); }};
    // Every line the channel hands to listeners, in order. A line that carries a PDU is stored as
    // line|pdu, the same form the expected heard columns use.
    QList<QByteArray> heard;
    Harness()
    {
        channel.addListener([this](const QByteArray& line, const QByteArray& pdu) {
            heard.append(pdu.isEmpty() ? line : line + "|" + pdu);
        });
    }
};

} // namespace

void tst_atchannel::initTestCase()
{
    // Without a valid directory, the log test would read and remove files in whatever directory
    // the run started in.
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
}

void tst_atchannel::replies_data()
{
    // Each row holds the command and the chunks the card returns, one chunk per read. It also
    // holds whether a final OK may be left out, and the expected status, numeric code (-1 when
    // none), reply lines and listener lines.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<bool>("okOptional");
    QTest::addColumn<AtStatus>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<QByteArray>>("heard");
    using L = QList<QByteArray>;
    QTest::newRow("echo off, plain reply") << QByteArray("AT+CSQ") << L{"\r\n+CSQ: 18,99\r\n\r\nOK\r\n"} << false
                                           << AtStatus::Ok << -1 << L{"+CSQ: 18,99"} << L{};
    // With echo on, the card repeats the command, ended by CR, before the reply. The echo must not
    // show up in lines.
    QTest::newRow("echo on is stripped") << QByteArray("AT+CSQ") << L{"AT+CSQ\r\r\n+CSQ: 18,99\r\n\r\nOK\r\n"} << false
                                         << AtStatus::Ok << -1 << L{"+CSQ: 18,99"} << L{};
    QTest::newRow("echo twice, then +CME ERROR: 515")
        << QByteArray("AT+CSQ") << L{"AT+CSQ\r\nAT+CSQ\r\n+CME ERROR: 515\r\n"} << false << AtStatus::CmeError << 515
        << L{} << L{};
    // Five reads cut the reply mid-line and inside OK, so the channel must gather bytes across
    // reads before it recognises a line or the final result.
    QTest::newRow("reply split mid-line and mid-OK")
        << QByteArray("AT+CSQ") << L{"\r\n+CS", "Q: 1", "8,99\r", "\n\r\nO", "K\r\n"} << false << AtStatus::Ok << -1
        << L{"+CSQ: 18,99"} << L{};
    // OK ends the command, but the same read also carries +CMTI. That line must still reach the
    // listener rather than be dropped with the rest of the buffer.
    QTest::newRow("OK followed by an unsolicited code in the same read")
        << QByteArray("AT") << L{"\r\nOK\r\n\r\n+CMTI: \"ME\",1\r\n"} << false << AtStatus::Ok << -1 << L{}
        << L{"+CMTI: \"ME\",1"};
    QTest::newRow("unsolicited code before the echo of the command")
        << QByteArray("AT+CPMS=\"SM\",\"SM\"")
        << L{"+CMTI: \"SM\",1\r\nAT+CPMS=\"SM\",\"SM\"\r\r\n+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"} << false
        << AtStatus::Ok << -1 << L{"+CPMS: 1,20,1,20,1,20"} << L{"+CMTI: \"SM\",1"};
    // A ^RSSI line lands between the two halves of a +CMGL PDU. It goes to the listener, and the
    // PDU lines stay in the reply, the first one joined across the read boundary: "0791330609" +
    // "1093F0".
    QTest::newRow("^RSSI inside a +CMGL PDU is taken out")
        << QByteArray("AT+CMGL=4")
        << L{"\r\n+CMGL: 11,0,,159\r\n0791330609", "1093F0\r\n^RSSI:19\r\n400B\r\n", "\r\nOK\r\n"} << false
        << AtStatus::Ok << -1 << L{"+CMGL: 11,0,,159", "07913306091093F0", "400B"} << L{"^RSSI:19"};
    QTest::newRow("^BOOT and ^MODE between reply lines")
        << QByteArray("AT+CGMI") << L{"\r\n^BOOT:37478870,0,0,0,77\r\nhuawei\r\n^MODE:5,4\r\nOK\r\n"} << false
        << AtStatus::Ok << -1 << L{"huawei"} << L{"^BOOT:37478870,0,0,0,77", "^MODE:5,4"};
    // When the command is itself +CREG, its lines are the reply, even the one-field +CREG: 5.
    // During another command, the same kind of line goes to the listener, as the next row shows.
    QTest::newRow("+CREG answering AT+CREG? is the reply, not an unsolicited code")
        << QByteArray("AT+CREG?") << L{"\r\n+CREG: 5\r\n+CREG: 0,1\r\n\r\nOK\r\n"} << false << AtStatus::Ok << -1
        << L{"+CREG: 5", "+CREG: 0,1"} << L{};
    QTest::newRow("+CREG during another command is unsolicited")
        << QByteArray("AT+CSQ") << L{"\r\n+CREG: 1\r\n+CSQ: 4,0\r\nOK\r\n"} << false << AtStatus::Ok << -1
        << L{"+CSQ: 4,0"} << L{"+CREG: 1"};
    // The PDU line after +CDS belongs to it, so both go to the listener as one entry and only +CSQ
    // stays in the reply.
    QTest::newRow("two-line +CDS keeps its PDU off the reply")
        << QByteArray("AT+CSQ")
        << L{"\r\n+CDS: 24\r\n07914356060013F1065A098136395339F6219011700463802190117004638030\r\n+CSQ: 9,99\r\nOK\r\n"}
        << false << AtStatus::Ok << -1 << L{"+CSQ: 9,99"}
        << L{"+CDS: 24|07914356060013F1065A098136395339F6219011700463802190117004638030"};
    // Lines end in a lone CR with no blank line before OK. Framing must still separate +CDS, its
    // PDU and OK.
    QTest::newRow("+CDS with lone CR separators and no blank")
        << QByteArray("AT") << L{"+CDS:25\r07914875215652F006360B914892347527F3817003018104808170030181448000\rOK\r"}
        << false << AtStatus::Ok << -1 << L{}
        << L{"+CDS:25|07914875215652F006360B914892347527F3817003018104808170030181448000"};
    QTest::newRow("RING and +CDSI are unsolicited")
        << QByteArray("AT") << L{"\r\nRING\r\n+CDSI: \"SM\",0\r\nOK\r\n"} << false << AtStatus::Ok << -1 << L{}
        << L{"RING", "+CDSI: \"SM\",0"};
    QTest::newRow("+CMS ERROR: 321") << QByteArray("AT+CMGR=9") << L{"\r\n+CMS ERROR: 321\r\n"} << false
                                     << AtStatus::CmsError << 321 << L{} << L{};
    // Text instead of a number after the colon still gives CmeError, with code -1.
    QTest::newRow("+CME ERROR: verbose text") << QByteArray("AT+CPIN?") << L{"\r\n+CME ERROR: raspberry\r\n"} << false
                                              << AtStatus::CmeError << -1 << L{} << L{};
    QTest::newRow("+CME ERROR: with a blank and nothing else is final")
        << QByteArray("AT+CPIN?") << L{"\r\n+CME ERROR: \r\n"} << false << AtStatus::CmeError << -1 << L{} << L{};
    // Without even a blank after the colon, the line is not final. Nothing else arrives, so the
    // command ends as a timeout.
    QTest::newRow("bare +CME ERROR: is not a final result")
        << QByteArray("AT+CPIN?") << L{"\r\n+CME ERROR:\r\n"} << false << AtStatus::Timeout << -1 << L{} << L{};
    // The number is read up to the first non-digit. The glued +CNUM text ends up neither in the
    // reply lines nor with the listener.
    QTest::newRow("+CME ERROR: 25 glued to the next result")
        << QByteArray("AT+CNUM") << L{"\r\n+CME ERROR: 25+CNUM: \"\",\"+33671651906\",145\r\n"} << false
        << AtStatus::CmeError << 25 << L{} << L{};
    QTest::newRow("COMMAND NOT SUPPORT") << QByteArray("AT+SYNCML=?") << L{"\r\nCOMMAND NOT SUPPORT\r\n"} << false
                                         << AtStatus::NotSupported << -1 << L{} << L{};
    QTest::newRow("MODEM ERROR: 5 is final")
        << QByteArray("AT") << L{"\r\nMODEM ERROR: 5\r\n"} << false << AtStatus::Error << 5 << L{} << L{};
    QTest::newRow("NO CARRIER") << QByteArray("ATD*99#") << L{"\r\nNO CARRIER\r\n"} << false << AtStatus::NoCarrier
                                << -1 << L{} << L{};
    // With okOptional set, a lone +CPIN: READY line completes the command as Ok.
    QTest::newRow("+CPIN: READY without OK completes")
        << QByteArray("AT+CPIN?") << L{"+CPIN: READY\r\n"} << true << AtStatus::Ok << -1 << L{"+CPIN: READY"} << L{};
    // When OK does follow, the channel waits for it. The OK is consumed here and is not left over
    // for the next command.
    QTest::newRow("+CPIN: READY with OK still waits for it")
        << QByteArray("AT+CPIN?") << L{"+CPIN: READY\r\n", "\r\nOK\r\n"} << true << AtStatus::Ok << -1
        << L{"+CPIN: READY"} << L{};
    // Lines ending CR CR LF must yield no empty lines and no lines with a trailing CR.
    QTest::newRow("Huawei lines ending CR CR LF") << QByteArray("AT+CLAC") << L{"+CPIN\r\r\n+CSQ\r\r\nOK\r\r\n"}
                                                  << false << AtStatus::Ok << -1 << L{"+CPIN", "+CSQ"} << L{};
}

void tst_atchannel::replies()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(bool, okOptional);
    Harness h;
    h.fake.expect(command + "\r", chunks);
    // okOptional is passed through, and every row uses the Default deadline family.
    const AtReply reply = h.channel.command(command, AtDeadline::Default, okOptional);
    QTEST(reply.status, "status");
    QTEST(reply.code, "code");
    QTEST(reply.lines, "lines");
    QTEST(h.heard, "heard");
}

void tst_atchannel::cmgsPrompt_data()
{
    // The prompt and the result are queued on two separate writes, so the result arrives only
    // after the PDU plus Ctrl-Z has been written.
    QTest::addColumn<QList<QByteArray>>("promptChunks");
    QTest::addColumn<QList<QByteArray>>("resultChunks");
    QTest::addColumn<AtStatus>("status");
    using L = QList<QByteArray>;
    // Here the prompt is "> " with no line end, so the channel must spot it inside an unfinished
    // line.
    QTest::newRow("prompt without line end") << L{"\r\n> "} << L{"\r\n+CMGS: 135\r\n\r\nOK\r\n"} << AtStatus::Ok;
    QTest::newRow("prompt as a line") << L{"\r\n", "> \r\n"} << L{"\r\n+CMGS: 7\r\nOK\r\n"} << AtStatus::Ok;
    // With echo on, the command, the PDU and two unsolicited codes all come before the +CMGS
    // result. None of them may enter reply.lines.
    QTest::newRow("echo on: command and PDU echoed, ZTE codes before the result")
        << L{"AT+CMGS=23\r\r\n> "}
        << L{"0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1a\r\n",
             "+ZDONR: \"METEOR\",272,3,\"CS_ONLY\",\"ROAM_OFF\"\r\n+ZPASR: \"UMTS\"\r\n+CMGS: 9\r\n\r\nOK\r\n"}
        << AtStatus::Ok;
    QTest::newRow("network refuses") << L{"\r\n> "} << L{"\r\n+CMS ERROR: 38\r\n"} << AtStatus::CmsError;
}

void tst_atchannel::cmgsPrompt()
{
    QFETCH(QList<QByteArray>, promptChunks);
    QFETCH(QList<QByteArray>, resultChunks);
    const QByteArray pdu = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
    Harness h;
    h.fake.expect("AT+CMGS=23\r", promptChunks);
    h.fake.expect(pdu + "\x1a", resultChunks);
    const AtReply reply = h.channel.sendPdu("AT+CMGS=23", pdu);
    QTEST(reply.status, "status");
    // Exactly the command and the PDU are written, with no ESC after them.
    QCOMPARE(h.fake.written(), (QList<QByteArray>{"AT+CMGS=23\r", pdu + "\x1a"}));
    if (reply.ok()) {
        QVERIFY(reply.line("+CMGS").startsWith("+CMGS: "));
        // Only the +CMGS line is left, so the echoed PDU and the interleaved codes were filtered
        // out.
        QCOMPARE(reply.lines.size(), 1);
    }
}

// The prompt comes, but no step expects the PDU, so nothing answers it. After the timeout the
// channel writes ESC alone, making three writes in this order.
void tst_atchannel::unansweredPduIsCancelled()
{
    Harness h;
    h.fake.expect("AT+CMGS=23\r", {"\r\n> "});
    QCOMPARE(h.channel.sendPdu("AT+CMGS=23", "0011").status, AtStatus::Timeout);
    QCOMPARE(h.fake.written(), (QList<QByteArray>{"AT+CMGS=23\r", "0011\x1a", "\x1b"}));
}

void tst_atchannel::floodDoesNotExtendTheDeadline()
{
    Harness h;
    h.fake.expect("AT+COPS?\r", {});
    // Every read returns a ^RSSI line and moves the fake clock 100 ms, so data never stops
    // arriving. The deadline must still expire, so it cannot restart on each line.
    h.fake.flood("^RSSI:19\r\n", 100);
    const AtReply reply = h.channel.command("AT+COPS?");
    QCOMPARE(reply.status, AtStatus::Timeout);
    QVERIFY(h.fake.now() >= AtDeadline::Default);
    // The clock must reach Default but stop within 500 ms of it.
    QVERIFY(h.fake.now() < AtDeadline::Default + 500);
    // At 100 ms per read, 40 heard lines stand for at least 4000 ms of fake time during which the
    // listener was fed while the channel waited.
    QVERIFY(h.heard.size() >= 40);
}

void tst_atchannel::deadlineScale_data()
{
    // The factor comes from CARDSUITE_DEADLINE_SCALE, and only a positive number changes the
    // deadline. For example, 0.1 gives Default/10 and 2 gives Default*2.
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<int>("deadline");
    QTest::newRow("unset keeps the family's deadline") << QByteArray() << AtDeadline::Default;
    QTest::newRow("a tenth") << QByteArray("0.1") << AtDeadline::Default / 10;
    QTest::newRow("twice as long") << QByteArray("2") << AtDeadline::Default * 2;
    QTest::newRow("not a number is ignored") << QByteArray("fast") << AtDeadline::Default;
    QTest::newRow("zero is ignored, a command always gets time") << QByteArray("0") << AtDeadline::Default;
    QTest::newRow("negative is ignored") << QByteArray("-1") << AtDeadline::Default;
}

// The factor reaches the deadline the channel applies, not only the helper.
void tst_atchannel::deadlineScale()
{
    QFETCH(QByteArray, scale);
    QFETCH(int, deadline);
    // The variable is set or cleared before the Harness and its channel are built.
    if (scale.isEmpty())
        qunsetenv("CARDSUITE_DEADLINE_SCALE");
    else
        qputenv("CARDSUITE_DEADLINE_SCALE", scale);
    Harness h;
    h.fake.expect("AT+CSQ\r", {});
    // A 10 ms flood moves the clock in small steps, so it stops within 50 ms past the deadline
    // actually applied, the window checked below.
    h.fake.flood("^RSSI:19\r\n", 10);
    QCOMPARE(h.channel.command("AT+CSQ").status, AtStatus::Timeout);
    // Unset before the check, so a failing QVERIFY2 does not leave the factor set for the slots
    // that follow.
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
    QVERIFY2(h.fake.now() >= deadline && h.fake.now() < deadline + 50, QByteArray::number(h.fake.now()));
}

void tst_atchannel::threeTimeoutsMeanTheCardIsGone()
{
    // No step is queued, so each "AT" write is unexpected, every read finds nothing and the
    // command times out. After TimeoutsUntilGone of these in a row, the channel reports the card
    // gone.
    Harness h;
    for (int i = 0; i < AtChannel::TimeoutsUntilGone; ++i) {
        QVERIFY(!h.channel.isGone());
        QCOMPARE(h.channel.command("AT").status, AtStatus::Timeout);
    }
    QVERIFY(h.channel.isGone());
    // Writes counted before the next command, to show that it writes nothing.
    const int writes = static_cast<int>(h.fake.written().size());
    QCOMPARE(h.channel.command("AT").status, AtStatus::Gone);
    QCOMPARE(h.fake.written().size(), writes); // nothing more is sent to a card that is gone
}

void tst_atchannel::lateReplyOfATimedOutCommandIsDropped()
{
    Harness h;
    // The first command gets no reply and times out. Its late reply is then queued as unsolicited
    // data, which reads return before the next command's own chunks.
    h.fake.expect("AT+CSQ\r", {});
    QCOMPARE(h.channel.command("AT+CSQ").status, AtStatus::Timeout);
    h.fake.unsolicited("\r\n+CSQ: 5,99\r\nOK\r\n+CMTI: \"SM\",3\r\n");
    h.fake.expect("AT+CPIN?\r", {"\r\n+CME ERROR: 10\r\n"});
    // If the late OK were taken, AT+CPIN? would end as Ok with the +CSQ line. The expected
    // CmeError 10, and a heard list holding only +CMTI, show the stale lines went to neither.
    const AtReply reply = h.channel.command("AT+CPIN?");
    QCOMPARE(reply.status, AtStatus::CmeError);
    QCOMPARE(reply.code, 10);
    QCOMPARE(h.heard, QList<QByteArray>{"+CMTI: \"SM\",3"});
}

void tst_atchannel::lateReplyDuringTheNextCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<AtStatus>("status");
    QTest::addColumn<QList<QByteArray>>("lines");
    // A whole late +CSQ reply with its OK comes first. The command still ends on the second OK,
    // with only the +COPS line.
    QTest::newRow("late +CSQ before the scan's answer")
        << QByteArray("AT+COPS=?")
        << QList<QByteArray>{"\r\n+CSQ: 5,99\r\n\r\nOK\r\n",
                             "\r\n+COPS: (2,\"A\",\"A\",\"46000\",2),,(0-4),(0-2)\r\n\r\nOK\r\n"}
        << AtStatus::Ok << QList<QByteArray>{"+COPS: (2,\"A\",\"A\",\"46000\",2),,(0-4),(0-2)"};
    // The late reply is split across two reads and followed by this command's own error, which
    // must still end the command.
    QTest::newRow("late reply split across reads, then an error of this command")
        << QByteArray("AT+CPBR=1,250") << QList<QByteArray>{"\r\n+CSQ: 5,", "99\r\n\r\nOK\r\n\r\n+CME ERROR: 22\r\n"}
        << AtStatus::CmeError << QList<QByteArray>{};
    // ATI has no reply prefix, so lines under any name are kept in its reply.
    QTest::newRow("a command's own differently named lines are kept when it has no name")
        << QByteArray("ATI") << QList<QByteArray>{"\r\nManufacturer: QEL\r\n+GCAP: +CGSM\r\n\r\nOK\r\n"} << AtStatus::Ok
        << QList<QByteArray>{"Manufacturer: QEL", "+GCAP: +CGSM"};
}

// The reply of a command that ran out of time arrives while the next one waits: its lines and its OK are
// not taken for the next command's answer.
void tst_atchannel::lateReplyDuringTheNextCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(AtStatus, status);
    QFETCH(QList<QByteArray>, lines);
    Harness h;
    h.fake.expect(command + '\r', chunks);
    const AtReply reply = h.channel.command(command);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.lines, lines);
}

void tst_atchannel::vanishedPortIsGone()
{
    Harness h;
    // Reads now report the port gone instead of timing out. A single command therefore ends as
    // Gone and the channel stays gone, with no three timeouts needed.
    h.fake.vanishWhenDry();
    QCOMPARE(h.channel.command("AT").status, AtStatus::Gone);
    QVERIFY(h.channel.isGone());
}

void tst_atchannel::unsolicitedBetweenCommandsReachListeners()
{
    Harness h;
    // Queued with no command pending: +CMTI, then +CMT, whose PDU follows after a lone CR.
    h.fake.unsolicited(
        "\r\n+CMTI: \"SM\",26\r\n\r\n+CMT: ,23\r07918497483252F0840B918496445078F700007121320144744004D4F29C0E\r");
    // waitUnsolicited returns the first line the predicate accepts, here +CMT with its PDU split
    // off. Both lines still reach the listener.
    const QByteArray got = h.channel.waitUnsolicited([](const QByteArray& l) { return l.startsWith("+CMT:"); }, 1000);
    QCOMPARE(got, QByteArray("+CMT: ,23"));
    QCOMPARE(h.heard, (QList<QByteArray>{"+CMTI: \"SM\",26",
                                         "+CMT: ,23|07918497483252F0840B918496445078F700007121320144744004D4F29C0E"}));
    // The queue is empty now, so a wait that would accept any line runs out its 1000 ms of fake
    // time and returns empty.
    QVERIFY(h.channel.waitUnsolicited([](const QByteArray&) { return true; }, 1000).isEmpty());
}

void tst_atchannel::logNamesTheCommandWithoutItsArguments()
{
    // Removes a log left by an earlier run, so only what this command logged is checked.
    QFile::remove("logs.txt");
    Harness h;
    h.fake.expect("AT+CPIN=\"4711\"\r", {});
    // The command times out. The log must then name AT+CPIN but must not contain the PIN given as
    // its argument.
    QCOMPARE(h.channel.command("AT+CPIN=\"4711\"", AtDeadline::Pin).status, AtStatus::Timeout);
    QFile log("logs.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("AT+CPIN"));
    QVERIFY(!text.contains("4711"));
}

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(tst_atchannel)
#include "tst_atchannel.moc"
