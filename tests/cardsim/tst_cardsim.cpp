// The simulator is what the card library's end-to-end tests and the demo stand on: these tests hold it to
// the 3GPP behaviour those rely on, talking raw AT over its pseudo-terminal.
#include "CardSimProcess.h"

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A bare AT client on a pseudo-terminal.
class RawPort
{
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. If open
    // fails m_fd is -1, the termios calls fail, and isOpen reports false.
    explicit RawPort(const QString& path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
        // Raw mode turns off echo, line editing and CR/LF translation, so \r, Ctrl-Z and replies
        // pass byte for byte.
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~RawPort() { ::close(m_fd); }
    bool isOpen() const { return m_fd >= 0; }

    // Sends a command and collects what comes back until a final result or `ms` pass.
    QByteArray command(const QByteArray& text, int ms = 3000)
    {
        (void)!::write(m_fd, text.constData(), size_t(text.size()));
        // The write's result is not checked; a lost command shows up as a reply without a final
        // result.
        return readUntilFinal(ms);
    }

    // Polls in 50 ms slices until ms pass and returns early on a final result. An ERROR anywhere
    // counts, which covers +CME and +CMS errors; so do a trailing "> " prompt, NO CARRIER and a
    // complete CONNECT line. On timeout it returns whatever was collected, and callers then judge
    // its content.
    QByteArray readUntilFinal(int ms)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            // A hangup ends the read with the "<hangup>" marker appended, which
            // vanishingPortsHangUp looks for.
            if (p.revents & (POLLHUP | POLLERR))
                return got + "<hangup>";
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return got + "<hangup>";
            // The checks below look at everything gathered so far, so a result split across reads
            // is still recognised.
            got.append(buffer, n);
            if (got.endsWith("OK\r\n") || got.contains("ERROR") || got.endsWith("> ") ||
                got.endsWith("NO CARRIER\r\n") || (got.contains("CONNECT") && got.endsWith("\r\n")))
                return got;
        }
        return got;
    }

private:
    int m_fd;
};

} // namespace

class tst_cardsim : public QObject
{
    Q_OBJECT
private slots:
    void pinAndPukLifecycle();
    void messageToOwnNumberComesBack();
    void faultsCanBeSwitchedOff_data();
    void faultsCanBeSwitchedOff();
    void vanishingPortsHangUp();
    void longReplyArrivesWhole();
    void stringsFollowTheCharacterSet();
    void badScenarioIsRefused();
    void answersAsARealCard_data();
    void answersAsARealCard();
    void answersWhatModemManagerAsks_data();
    void answersWhatModemManagerAsks();
    void ussdFollowsTheCharacterSet_data();
    void ussdFollowsTheCharacterSet();
    void deactivatingTheContextEndsTheDataCall();
    void badSimFileKeysAreRefused_data();
    void badSimFileKeysAreRefused();
};

namespace {

// Always writes card.scn, so errors are reported as "card.scn:line". On failure it returns an
// empty path, which the caller's start then gets.
QString writeScenario(const QTemporaryDir& dir, const QByteArray& text)
{
    QFile scenario(dir.filePath(QStringLiteral("card.scn")));
    if (!scenario.open(QIODevice::WriteOnly))
        return {};
    scenario.write(text);
    return scenario.fileName();
}

} // namespace

void tst_cardsim::pinAndPukLifecycle()
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath("pin.scn"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    // The PIN is 1234, the PUK 12345678, and the PIN is enabled, so the card starts locked.
    scenario.write("[sim]\npin = 1234\npuk = 12345678\npin_enabled = 1\n");
    scenario.close();
    CardSimProcess sim;
    QVERIFY(sim.start(scenario.fileName()));
    RawPort port(sim.controlPort());
    QVERIFY(port.isOpen());
    QVERIFY(port.command("ATE0\r").contains("OK"));
    QVERIFY(port.command("AT+CMEE=1\r").contains("OK"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: SIM PIN"));
    // Listing messages is refused while the PIN is outstanding.
    QVERIFY(port.command("AT+CMGL=4\r").contains("+CMS ERROR: 311"));
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 16"));
    // One wrong PIN leaves 2 of 3 attempts.
    QVERIFY(port.command("AT+CPINR\r").contains("+CPINR: SIM PIN,2,3"));
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 16"));
    // The third wrong PIN gets a different error, 12, and the card now asks for the PUK.
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 12"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: SIM PUK"));
    QVERIFY(port.command("AT^CPIN?\r").contains("^CPIN: SIM PUK,10,10,0,10,3"));
    // A wrong PUK is refused; the right one with the new PIN 4321 unlocks the card.
    QVERIFY(port.command("AT+CPIN=\"11111111\",\"4321\"\r").contains("+CME ERROR: 16"));
    QVERIFY(port.command("AT+CPIN=\"12345678\",\"4321\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: READY"));
    // Mode 2 queries the lock, which is still enabled (1).
    QVERIFY(port.command("AT+CLCK=\"SC\",2\r").contains("+CLCK: 1"));
    // Changing the PIN from 4321 works only because the PUK set it. The lock is then disabled with
    // the new PIN 5555 and reads back 0.
    QVERIFY(port.command("AT+CPWD=\"SC\",\"4321\",\"5555\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CLCK=\"SC\",0,\"5555\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CLCK=\"SC\",2\r").contains("+CLCK: 0"));
}

void tst_cardsim::messageToOwnNumberComesBack()
{
    CardSimProcess sim;
    QVERIFY(sim.start({})); // built-in card: own number +8613912345678
    RawPort port(sim.controlPort());
    // These +CNMI settings announce a stored message and a status report unsolicited, as +CMTI and
    // +CDSI.
    QVERIFY(port.command("ATE0;+CMEE=1;+CNMI=2,1,0,2,0\r").endsWith("OK\r\n"));
    // SUBMIT, report requested, to +8613912345678, 7-bit "hi"
    const QByteArray pdu = "0031000D91683119325476F8000000026834";
    // 36 hex characters make 18 bytes, minus the leading service-centre length byte, so the length
    // is 17. The card must answer with the "> " prompt.
    QVERIFY(port.command("AT+CMGS=" + QByteArray::number(pdu.size() / 2 - 1) + "\r").endsWith("> "));
    // Ctrl-Z ends the PDU.
    const QByteArray sent = port.command(pdu + "\x1a", 3000);
    QVERIFY2(sent.contains("+CMGS: "), sent.constData());
    QByteArray later = port.readUntilFinal(3000);
    QVERIFY2(later.contains("+CMTI: \"SM\","), later.constData());
    // The two indications may arrive in separate reads, so read once more when +CDSI is not yet
    // in.
    if (!later.contains("+CDSI"))
        later += port.readUntilFinal(3000);
    QVERIFY2(later.contains("+CDSI: \"SM\","), later.constData());
    const QByteArray list = port.command("AT+CMGL=0\r");
    QVERIFY2(list.contains("+CMGL: 2,0,,"), list.constData());
    // The listing must contain the message's hex text, so the message itself came back.
    QVERIFY(list.contains("6834")); // the text came back
}

void tst_cardsim::faultsCanBeSwitchedOff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("off");
    QTest::newRow("noreply=off") << "noreply"
                                 << "noreply=off";
    QTest::newRow("slow=off, a switch with a number") << "slow=2000"
                                                      << "slow=off";
    // A number switch turned off with 0 behaves like off.
    QTest::newRow("slow=0") << "slow=2000"
                            << "slow=0";
    QTest::newRow("busy=off") << "busy=600"
                              << "busy=off";
}

// Each fault is on at first (no result within half a second, or SIM busy), and gone once steered off.
void tst_cardsim::faultsCanBeSwitchedOff()
{
    QFETCH(QString, fault);
    QFETCH(QString, off);
    CardSimProcess sim;
    QVERIFY(sim.start({}, {fault}));
    RawPort port(sim.controlPort());
    // With the fault on, no OK arrives within half a second.
    QVERIFY(!port.command("AT+CPIN?\r", 500).endsWith("OK\r\n"));
    QVERIFY(sim.steer("fault " + off));
    // Drains the reply that was held back, so it does not prefix the next reply.
    port.readUntilFinal(2000); // the held-back reply, if any
    QVERIFY(port.command("AT+CPIN?\r").endsWith("OK\r\n"));
}

void tst_cardsim::vanishingPortsHangUp()
{
    CardSimProcess sim;
    // With this fault the first command is answered and the next one ends in a hangup.
    QVERIFY(sim.start({}, {"vanish=1"}));
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CSQ\r").endsWith("<hangup>"));
}

// A full message store is far more than the pseudo-terminal holds at once: the reply waits for the
// reader instead of losing its tail (and with it the final OK).
void tst_cardsim::longReplyArrivesWhole()
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath("full.scn"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    // A store of 255 filled with 255 copies of the same message.
    scenario.write("[card]\nstorage = 255\n");
    const QByteArray pdu =
        "07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570636E53"
        "61670D52A13002672C67086D4191CF595799105DF2751F65483002";
    for (int i = 1; i <= 255; ++i)
        scenario.write("[message " + QByteArray::number(i) + "]\nstat = 1\npdu = " + pdu + "\n");
    scenario.close();
    CardSimProcess sim;
    QVERIFY(sim.start(scenario.fileName()));
    RawPort port(sim.controlPort());
    // Ten seconds for a reply far larger than the pseudo-terminal's buffer.
    const QByteArray reply = port.command("AT+CMGL=4\r", 10000);
    QVERIFY(reply.endsWith("\r\nOK\r\n"));
    // Every entry and every PDU must arrive, with the final OK after them.
    QCOMPARE(reply.count("+CMGL: "), 255);
    QCOMPARE(reply.count(pdu), 255);
}

// Every string parameter, numbers and operator names too, is in the +CSCS character set both ways: a
// number written as UCS2 hex reads back as digits in IRA.
void tst_cardsim::stringsFollowTheCharacterSet()
{
    CardSimProcess sim;
    QVERIFY(sim.start({}));
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CSCS=\"UCS2\"\r").endsWith("OK\r\n"));
    // Number and name are given as UCS2 hex while that character set is chosen.
    QVERIFY(port.command("AT+CPBW=5,\"002B0031\",145,\"4E2D0041\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CPBR=5\r").contains("+CPBR: 5,\"002B0031\",145,\"4E2D0041\""));
    // The service-centre number is read back in UCS2 hex too.
    QVERIFY(port.command("AT+CSCA?\r").contains("+CSCA: \"002B0038003600310033"));
    QVERIFY(port.command("AT+CSCS=\"IRA\"\r").endsWith("OK\r\n"));
    // In IRA the same entry reads "+1" and "?A": the character with no IRA form shows as "?".
    QVERIFY(port.command("AT+CPBR=5\r").contains("+CPBR: 5,\"+1\",145,\"?A\""));
    QVERIFY(port.command("AT+CSCA?\r").contains("+CSCA: \"+8613"));
}

void tst_cardsim::badScenarioIsRefused()
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath("bad.scn"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("[sim]\npin_attempts = many\n");
    scenario.close();
    QProcess sim;
    // QProcess directly, not CardSimProcess, so the exit code and standard error can be checked.
    sim.start(CARDSIM_PATH, {"--scenario", scenario.fileName()});
    QVERIFY(sim.waitForFinished(5000));
    // A refused scenario ends with code 2 and names the file and line it could not use.
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().contains("bad.scn:2: cannot use"));
}

void tst_cardsim::answersAsARealCard_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<QByteArray>>("exchange"); // command, then what its reply contains, in turn
    using Bytes = QList<QByteArray>;
    QTest::newRow("an unknown command is a plain ERROR, also with numbered errors")
        << QStringList{} << Bytes{"AT+CMEE=1\r", "OK", "AT+XYZZY\r", "\r\nERROR\r\n"};
    QTest::newRow("attach, function and the ranges of +CNMI and +CPBS")
        << QStringList{} << Bytes{"AT+CGATT?\r", "+CGATT: 1",
                                  "AT+CFUN?\r",  "+CFUN: 1",
                                  "AT+CFUN=1\r", "OK",
                                  "AT+CNMI=?\r", "+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)",
                                  "AT+CPBS=?\r", "+CPBS: (\"SM\")"};
    QTest::newRow("report mode 2: location area, cell and access technology")
        << QStringList{} << Bytes{"AT+CREG=2\r",  "OK", "AT+CREG?\r",  "+CREG: 2,1,\"00C3\",\"",
                                  "AT+CGREG=2\r", "OK", "AT+CGREG?\r", "+CGREG: 2,1,\"00C3\",\""};
    // SUBMIT to +8613912345678, 7-bit "hi": written, listed as unsent, sent from storage, then sent.
    const QByteArray submit = "0011000D91683119325476F8000000026834";
    // The same 18-byte SUBMIT as before, so the length is 17 again.
    const QByteArray length = QByteArray::number(submit.size() / 2 - 1);
    // +CMGW stores the message at index 1 as unsent (2). +CMSS sends it, after which it lists as
    // sent (3). Sending an empty index 9 is refused with 321.
    QTest::newRow("+CMGW stores an unsent message, +CMSS sends it") << QStringList{}
                                                                    << Bytes{"AT+CMGW=" + length + "\r",
                                                                             "> ",
                                                                             submit + "\x1a",
                                                                             "+CMGW: 1",
                                                                             "AT+CMGL=2\r",
                                                                             "+CMGL: 1,2,,",
                                                                             "AT+CMSS=1\r",
                                                                             "+CMSS: ",
                                                                             "AT+CMGL=3\r",
                                                                             "+CMGL: 1,3,,",
                                                                             "AT+CMEE=1\r",
                                                                             "OK",
                                                                             "AT+CMSS=9\r",
                                                                             "+CMS ERROR: 321"};
    QTest::newRow("+CMGS keeps nothing")
        << QStringList{}
        << Bytes{"AT+CMGS=" + length + "\r", "> ", submit + "\x1a", "+CMGS: ", "AT+CPMS?\r", "+CPMS: \"SM\",0,50"};
    QTest::newRow("quirk: empty store answered with 321")
        << QStringList{"empty321"} << Bytes{"AT+CMEE=1\r", "OK", "AT+CMGL=4\r", "+CMS ERROR: 321"};
    QTest::newRow("quirk: bare AT refused") << QStringList{"at_error"} << Bytes{"AT\r", "ERROR", "ATE0\r", "OK"};
    QTest::newRow("quirk: no operator name until a format is chosen")
        << QStringList{"cops_noname"}
        << Bytes{"AT+COPS?\r", "+COPS: 0,0,\r", "AT+COPS=3,0\r", "OK", "AT+COPS?\r", "+COPS: 0,0,\"Kelmora Mobile\""};
    QTest::newRow("quirk: report mode 1 at power-on")
        << QStringList{"creg_mode1"} << Bytes{"AT+CREG?\r", "+CREG: 1\r\n+CREG: 1,1\r\n"};
    QTest::newRow("quirk: +CPINR without PUK")
        << QStringList{"cpinr_nopuk"} << Bytes{"AT+CPINR\r", "+CPINR: SIM PIN,3,3\r\n\r\nOK"};
}

// What an independent client (Debian's gammu) asks of a card, and the quirks of real cards on request.
void tst_cardsim::answersAsARealCard()
{
    QFETCH(QStringList, faults);
    QFETCH(QList<QByteArray>, exchange);
    QTemporaryDir dir;
    QFile scenario(dir.filePath("op.scn"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("[operator 69968]\nlong = Kelmora Mobile\nstatus = current\n");
    scenario.close();
    CardSimProcess sim;
    QVERIFY(sim.start(scenario.fileName(), faults));
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0\r").contains("OK"));
    // Steps through command and expectation pairs; i + 1 < size keeps a trailing command with no
    // expectation from being sent.
    for (qsizetype i = 0; i + 1 < exchange.size(); i += 2) {
        const QByteArray reply = port.command(exchange[i]);
        // On failure the message shows the command and the whole reply.
        QVERIFY2(reply.contains(exchange[i + 1]), (exchange[i] + " -> " + reply).constData());
    }
}

void tst_cardsim::answersWhatModemManagerAsks_data()
{
    QTest::addColumn<QByteArray>("scenario");
    // Command, then what its reply contains ("!text": what it must not contain), in turn.
    QTest::addColumn<QList<QByteArray>>("exchange");
    using Bytes = QList<QByteArray>;
    // PIN enabled, so the card starts locked.
    const QByteArray locked = "[sim]\npin = 1234\npuk = 12345678\npin_enabled = 1\n";
    // Defining cid 2 leaves the default cid 1 in place; giving cid 2 alone undefines it again, and
    // it no longer lists.
    QTest::newRow("+CGDCONT sets the context it names, lists every one and undefines one by its cid alone")
        << QByteArray()
        << Bytes{"AT+CGDCONT=2,\"IP\",\"internet\"\r",
                 "OK",
                 "AT+CGDCONT?\r",
                 "+CGDCONT: 1,\"IP\",\"cmnet\",\"0.0.0.0\",0,0\r\n"
                 "+CGDCONT: 2,\"IP\",\"internet\"",
                 "AT+CGDCONT=2\r",
                 "OK",
                 "AT+CGDCONT?\r",
                 "!+CGDCONT: 2,"};
    // cid 12 lies past 1-11 and X.25 is not an offered type; both are refused with 50.
    QTest::newRow("+CGDCONT=? gives the cid range and the PDP types; a cid past it is refused")
        << QByteArray()
        << Bytes{"AT+CGDCONT=?\r",
                 "+CGDCONT: (1-11),\"IP\",,,(0-2),(0-4)\r\n+CGDCONT: (1-11),\"IPV6\"",
                 "AT+CMEE=1\r",
                 "OK",
                 "AT+CGDCONT=12,\"IP\",\"x\"\r",
                 "+CME ERROR: 50",
                 "AT+CGDCONT=3,\"X.25\",\"x\"\r",
                 "+CME ERROR: 50"};
    QTest::newRow("+CGACT switches contexts and reads their states")
        << QByteArray() << Bytes{"AT+CGACT=?\r",   "+CGACT: (0,1)",
                                 "AT+CGACT?\r",    "+CGACT: 1,0",
                                 "AT+CGACT=1,1\r", "OK",
                                 "AT+CGACT?\r",    "+CGACT: 1,1",
                                 "AT+CGACT=0,1\r", "OK",
                                 "AT+CGACT?\r",    "+CGACT: 1,0",
                                 "AT+CMEE=1\r",    "OK",
                                 "AT+CGACT=1,7\r", "+CME ERROR: 50"};
    QTest::newRow("+CUSD ranges and presentation")
        << QByteArray() << Bytes{"AT+CUSD=?\r", "+CUSD: (0-2)", "AT+CUSD=1\r", "OK", "AT+CUSD?\r", "+CUSD: 1"};
    // The status word's last digit follows the attempts left: 63C3 before, 63C2 after one wrong
    // +CPIN, and 63CA for the PUK's 10. Reference 81 keeps its own 3. The +CSIM length counts hex
    // characters, 10 for a five-byte command, so 8 is refused. A wrong PIN by APDU leaves 1; the
    // right one, padded with FF to eight bytes, gives 9000 and unlocks the card.
    QTest::newRow("+CSIM VERIFY and UNBLOCK without data count the attempts, with the PIN they unlock")
        << locked
        << Bytes{"AT+CMEE=1\r",
                 "OK",
                 "AT+CSIM=10,\"0020000100\"\r",
                 "+CSIM: 4,\"63C3\"",
                 "AT+CPIN=\"0000\"\r",
                 "+CME ERROR: 16",
                 "AT+CSIM=10,\"0020000100\"\r",
                 "+CSIM: 4,\"63C2\"",
                 "AT+CSIM=10,\"002C000100\"\r",
                 "+CSIM: 4,\"63CA\"",
                 "AT+CSIM=10,\"0020008100\"\r",
                 "+CSIM: 4,\"63C3\"",
                 "AT+CSIM=26,\"002000010831313131FFFFFFFF\"\r",
                 "+CSIM: 4,\"63C1\"",
                 "AT+CSIM=26,\"002000010831323334FFFFFFFF\"\r",
                 "+CSIM: 4,\"9000\"",
                 "AT+CPIN?\r",
                 "+CPIN: READY",
                 "AT+CSIM=10,\"0020000100\"\r",
                 "+CSIM: 4,\"9000\"",
                 "AT+CSIM=8,\"0020000100\"\r",
                 "+CME ERROR: 50",
                 "AT+CSIM=10,\"00B0000100\"\r",
                 "+CSIM: 4,\"6D00\""};
    // No PIN attempts are left, so VERIFY reports 6983. UNBLOCK then carries 16 bytes of PUK and
    // new PIN, 42 hex characters in all, and disabling the lock with 4321 proves the new PIN took.
    QTest::newRow("+CSIM UNBLOCK with the PUK sets a new PIN")
        << QByteArray(locked + "pin_attempts = 0\n")
        << Bytes{"AT+CSIM=10,\"0020000100\"\r",
                 "+CSIM: 4,\"6983\"",
                 "AT+CSIM=42,\"002C000110313233343536373834333231FFFFFFFF\"\r",
                 "+CSIM: 4,\"9000\"",
                 "AT+CPIN?\r",
                 "+CPIN: READY",
                 "AT+CLCK=\"SC\",0,\"4321\"\r",
                 "OK"};
    // ICCID digits are stored in swapped pairs padded with F: 89 becomes 98 and the odd final 1
    // becomes F1, 10 bytes. SPN is 17 bytes: a leading byte, then the name padded with FF. ECC
    // holds five 3-byte records, here 110, 119 and three empty ones. Reading from offset 2 with
    // length 0 gives the last 8 bytes. Asking 12 of 10 bytes gets 108 with the right length 10.
    // Reading past the end, reading a record of this file, or reading another file each get their
    // own refusal.
    QTest::newRow("+CRSM reads ICCID, SPN, ECC and AD before the PIN; other files are not found")
        << QByteArray(locked + "iccid = 8944110063000000001\nspn = Ab@1\nemergency = 110, 119\n")
        << Bytes{"AT+CRSM=176,12258,0,0,10\r", "+CRSM: 144,0,\"984411003600000000F1\"",
                 "AT+CRSM=176,28486,0,0,17\r", "+CRSM: 144,0,\"0041620031FFFFFFFFFFFFFFFFFFFFFFFF\"",
                 "AT+CRSM=176,28599,0,0,15\r", "+CRSM: 144,0,\"11F0FF11F9FFFFFFFFFFFFFFFFFFFF\"",
                 "AT+CRSM=176,28589,0,0,4\r",  "+CRSM: 144,0,\"00000002\"",
                 "AT+CRSM=176,12258,0,2,0\r",  "+CRSM: 144,0,\"11003600000000F1\"",
                 "AT+CRSM=176,12258,0,0,12\r", "+CRSM: 108,10",
                 "AT+CRSM=176,12258,0,10,1\r", "+CRSM: 107,0",
                 "AT+CRSM=178,12258,1,4,10\r", "+CRSM: 105,129",
                 "AT+CRSM=176,28478,0,0,0\r",  "+CRSM: 106,130"};
    QTest::newRow("an SPN beyond the GSM alphabet is stored as UCS2")
        << QByteArray("[sim]\nspn = 中国移动\n")
        << Bytes{"AT+CRSM=176,28486,0,0,17\r", "+CRSM: 144,0,\"00804E2D56FD79FB52A8FFFFFFFFFFFFFF\""};
    QTest::newRow("+CNUM: the own number as digits in every character set, after the PIN")
        << locked << Bytes{"AT+CMEE=1\r",        "OK", "AT+CNUM\r", "+CME ERROR: 11",
                           "AT+CPIN=\"1234\"\r", "OK", "AT+CNUM\r", "+CNUM: \"\",\"+8613912345678\",145",
                           "AT+CSCS=\"UCS2\"\r", "OK", "AT+CNUM\r", "+CNUM: \"\",\"+8613912345678\",145"};
    QTest::newRow("a 3G card's radio choices, capabilities and basic commands")
        << QByteArray() << Bytes{"AT+WS46=?\r",  "+WS46: (12,22,25)",
                                 "AT+WS46?\r",   "+WS46: 25",
                                 "AT+WS46=22\r", "OK",
                                 "AT+WS46?\r",   "+WS46: 22",
                                 "AT+WS46=28\r", "ERROR",
                                 "AT+GCAP\r",    "+GCAP: +CGSM,+DS,+ES",
                                 "ATX4\r",       "\r\nOK",
                                 "ATQ0 V1 E0\r", "\r\nOK",
                                 "ATX4&C1\r",    "\r\nOK",
                                 "ATX9\r",       "ERROR"};
    QTest::newRow("optional commands a real card answers")
        << QByteArray()
        << Bytes{"AT+CIND=?\r",     "+CIND: (\"signal\",(0-5)),(\"service\",(0,1)),(\"roam\",(0,1))",
                 "AT+CIND?\r",      "+CIND: 4,1,0,0,0",
                 "AT+CGEREP=?\r",   "+CGEREP: (0-2),(0,1)",
                 "AT+CGEREP=1,0\r", "OK",
                 "AT+CGEREP?\r",    "+CGEREP: 1,0",
                 "AT+IFC=?\r",      "+IFC: (0-2),(0-2)",
                 "AT+IFC=2,2\r",    "OK",
                 "AT+IFC?\r",       "+IFC: 2,2",
                 "AT+CEER\r",       "+CEER: No cause information available",
                 "AT+CPOL?\r",      "\r\nOK",
                 "AT+CPOL=,2\r",    "OK",
                 "AT+CPLS?\r",      "+CPLS: 0",
                 "AT+CLCC=?\r",     "\r\nOK",
                 "AT+CTZU=1\r",     "OK",
                 "AT+CTZU?\r",      "+CTZU: 1",
                 "AT+CESQ=?\r",     "+CESQ: (0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)",
                 "AT+CESQ\r",       "+CESQ: 99,99,52,44,255,255",
                 "AT+CEMODE?\r",    "\r\nERROR\r\n"};
}

// The commands ModemManager 1.20 sends while it probes, unlocks and enables a generic card, each answered
// as 3GPP TS 27.007 and the SIM's own standards have it.
void tst_cardsim::answersWhatModemManagerAsks()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QList<QByteArray>, exchange);
    QTemporaryDir dir;
    CardSimProcess sim;
    QVERIFY(sim.start(writeScenario(dir, scenario)));
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0\r").contains("OK"));
    for (qsizetype i = 0; i + 1 < exchange.size(); i += 2) {
        const QByteArray reply = port.command(exchange[i]);
        // A leading '!' turns the expectation into text the reply must not contain.
        const bool absent = exchange[i + 1].startsWith('!');
        const QByteArray text = absent ? exchange[i + 1].mid(1) : exchange[i + 1];
        QVERIFY2(reply.contains(text) != absent, (exchange[i] + " -> " + reply).constData());
        // Every reply must also carry a final result, so a reply cut off by the timeout fails even
        // in '!' rows.
        QVERIFY2(reply.endsWith("OK\r\n") || reply.contains("ERROR"), (exchange[i] + " -> " + reply).constData());
    }
}

void tst_cardsim::ussdFollowsTheCharacterSet_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("IRA: text and dcs 15")
        << QByteArray("IRA") << QByteArray("*123#") << QByteArray("+CUSD: 1,\"Menu\",15");
    QTest::newRow("UCS2: the request and the answer as UCS2 hex, dcs 72")
        << QByteArray("UCS2") << QByteArray("002A0031003200330023") << QByteArray("+CUSD: 1,\"004D0065006E0075\",72");
    // A request with no reply entry gets the scenario's ussd line with status 0.
    QTest::newRow("UCS2: an unknown request gets the default answer")
        << QByteArray("UCS2") << QByteArray("002A0039003900230023") << QByteArray("+CUSD: 0,\"4F60597D\",72");
}

void tst_cardsim::ussdFollowsTheCharacterSet()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    CardSimProcess sim;
    // The default answer 你好 needs UCS2; *123# answers with status 1 and Menu.
    QVERIFY(sim.start(writeScenario(dir, "[network]\nussd = 你好\nussd_reply.*123# = 1:Menu\n")));
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0;+CSCS=\"" + charset + "\"\r").endsWith("OK\r\n"));
    // The OK comes first; the network's +CUSD follows unsolicited and is read for up to 1.5
    // seconds.
    QVERIFY(port.command("AT+CUSD=1,\"" + request + "\",15\r").endsWith("OK\r\n"));
    QByteArray answer = port.readUntilFinal(1500);
    QVERIFY2(answer.contains(expected), answer.constData());
}

// A pseudo-terminal carries no DTR: the way to end the call is to deactivate its context on the control
// port. The modem port then leaves data mode (NO CARRIER), so the next dial there is answered.
void tst_cardsim::deactivatingTheContextEndsTheDataCall()
{
    CardSimProcess sim;
    QVERIFY(sim.start({}));
    RawPort control(sim.controlPort());
    RawPort modem(sim.modemPort());
    // Context 3 is defined on the control port and later dialled on the modem port.
    QVERIFY(control.command("ATE0;+CGDCONT=3,\"IP\",\"internet\"\r").endsWith("OK\r\n"));
    QVERIFY(modem.command("ATE0\r").endsWith("OK\r\n"));
    // Dialling an undefined context ends with NO CARRIER at once.
    QVERIFY(modem.command("ATD*99***5#\r").contains("NO CARRIER")); // no context 5
    QVERIFY(modem.command("ATD*99***3#\r").contains("CONNECT 7200000"));
    // The dial activated context 3 beside the inactive default context 1.
    QVERIFY(control.command("AT+CGACT?\r").contains("+CGACT: 1,0\r\n+CGACT: 3,1\r\n"));
    QVERIFY(control.command("AT+CGACT=0,3\r").endsWith("\r\nOK\r\n"));
    // The modem port leaves data mode once its context is deactivated.
    QVERIFY(modem.readUntilFinal(1000).contains("NO CARRIER"));
    QVERIFY(control.command("AT+CGACT?\r").contains("+CGACT: 3,0"));
    QVERIFY(control.command("AT+CEER\r").contains("+CEER: Regular deactivation"));
    // After NO CARRIER the modem port takes commands again, so a second dial connects.
    QVERIFY(modem.command("ATD*99***3#\r").contains("CONNECT 7200000"));
    // The simulator drops the call itself; the modem sees NO CARRIER and the context is inactive
    // again.
    QVERIFY(sim.steer(QStringLiteral("drop")));
    QVERIFY(modem.readUntilFinal(1000).contains("NO CARRIER"));
    QVERIFY(control.command("AT+CGACT?\r").contains("+CGACT: 3,0"));
    // A dial without a cid uses context 1, which the next query shows active.
    QVERIFY(modem.command("ATD*99#\r").contains("CONNECT"));
    QVERIFY(control.command("AT+CGACT?\r").contains("+CGACT: 1,1"));
}

void tst_cardsim::badSimFileKeysAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    // The ICCID must be all digits and long enough.
    QTest::newRow("iccid with a letter") << QByteArray("iccid = 8986001234567890123X");
    QTest::newRow("iccid too short") << QByteArray("iccid = 8986");
    // A name in the GSM alphabet has 16 bytes. In UCS2 the marker byte plus 2 bytes per character
    // allow 7, since 1 + 7 × 2 = 15 and 8 would need 17.
    QTest::newRow("spn past 16 characters") << QByteArray("spn = A name far too long for it");
    QTest::newRow("UCS2 spn past 7 characters") << QByteArray("spn = 中国移动通信集团公司");
    // Emergency numbers are digits only, and at most five fit.
    QTest::newRow("emergency number with a letter") << QByteArray("emergency = 112, 9a1");
    QTest::newRow("six emergency numbers") << QByteArray("emergency = 1,2,3,4,5,6");
}

void tst_cardsim::badSimFileKeysAreRefused()
{
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    QProcess sim;
    sim.start(CARDSIM_PATH, {"--scenario", writeScenario(dir, "[sim]\n" + line + "\n")});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().contains("card.scn:2: cannot use"));
}

QTEST_GUILESS_MAIN(tst_cardsim)
#include "tst_cardsim.moc"
