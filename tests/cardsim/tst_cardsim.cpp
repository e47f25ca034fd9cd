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
    explicit RawPort(const QString& path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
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
        return readUntilFinal(ms);
    }

    QByteArray readUntilFinal(int ms)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & (POLLHUP | POLLERR))
                return got + "<hangup>";
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return got + "<hangup>";
            got.append(buffer, n);
            if (got.endsWith("OK\r\n") || got.contains("ERROR") || got.endsWith("> "))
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
};

void tst_cardsim::pinAndPukLifecycle()
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath("pin.scn"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write("[sim]\npin = 1234\npuk = 12345678\npin_enabled = 1\n");
    scenario.close();
    CardSimProcess sim;
    QVERIFY(sim.start(scenario.fileName()));
    RawPort port(sim.controlPort());
    QVERIFY(port.isOpen());
    QVERIFY(port.command("ATE0\r").contains("OK"));
    QVERIFY(port.command("AT+CMEE=1\r").contains("OK"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: SIM PIN"));
    QVERIFY(port.command("AT+CMGL=4\r").contains("+CMS ERROR: 311"));
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 16"));
    QVERIFY(port.command("AT+CPINR\r").contains("+CPINR: SIM PIN,2,3"));
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 16"));
    QVERIFY(port.command("AT+CPIN=\"0000\"\r").contains("+CME ERROR: 12"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: SIM PUK"));
    QVERIFY(port.command("AT^CPIN?\r").contains("^CPIN: SIM PUK,10,10,0,10,3"));
    QVERIFY(port.command("AT+CPIN=\"11111111\",\"4321\"\r").contains("+CME ERROR: 16"));
    QVERIFY(port.command("AT+CPIN=\"12345678\",\"4321\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CPIN?\r").contains("+CPIN: READY"));
    QVERIFY(port.command("AT+CLCK=\"SC\",2\r").contains("+CLCK: 1"));
    QVERIFY(port.command("AT+CPWD=\"SC\",\"4321\",\"5555\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CLCK=\"SC\",0,\"5555\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CLCK=\"SC\",2\r").contains("+CLCK: 0"));
}

void tst_cardsim::messageToOwnNumberComesBack()
{
    CardSimProcess sim;
    QVERIFY(sim.start({})); // built-in card: own number +8613912345678
    RawPort port(sim.controlPort());
    QVERIFY(port.command("ATE0;+CMEE=1;+CNMI=2,1,0,2,0\r").endsWith("OK\r\n"));
    // SUBMIT, report requested, to +8613912345678, 7-bit "hi"
    const QByteArray pdu = "0031000D91683119325476F8000000026834";
    QVERIFY(port.command("AT+CMGS=" + QByteArray::number(pdu.size() / 2 - 1) + "\r").endsWith("> "));
    const QByteArray sent = port.command(pdu + "\x1a", 3000);
    QVERIFY2(sent.contains("+CMGS: "), sent.constData());
    QByteArray later = port.readUntilFinal(3000);
    QVERIFY2(later.contains("+CMTI: \"SM\","), later.constData());
    if (!later.contains("+CDSI"))
        later += port.readUntilFinal(3000);
    QVERIFY2(later.contains("+CDSI: \"SM\","), later.constData());
    const QByteArray list = port.command("AT+CMGL=0\r");
    QVERIFY2(list.contains("+CMGL: 2,0,,"), list.constData());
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
    QVERIFY(!port.command("AT+CPIN?\r", 500).endsWith("OK\r\n"));
    QVERIFY(sim.steer("fault " + off));
    port.readUntilFinal(2000); // the held-back reply, if any
    QVERIFY(port.command("AT+CPIN?\r").endsWith("OK\r\n"));
}

void tst_cardsim::vanishingPortsHangUp()
{
    CardSimProcess sim;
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
    const QByteArray reply = port.command("AT+CMGL=4\r", 10000);
    QVERIFY(reply.endsWith("\r\nOK\r\n"));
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
    QVERIFY(port.command("AT+CPBW=5,\"002B0031\",145,\"4E2D0041\"\r").endsWith("OK\r\n"));
    QVERIFY(port.command("AT+CPBR=5\r").contains("+CPBR: 5,\"002B0031\",145,\"4E2D0041\""));
    QVERIFY(port.command("AT+CSCA?\r").contains("+CSCA: \"002B0038003600310033"));
    QVERIFY(port.command("AT+CSCS=\"IRA\"\r").endsWith("OK\r\n"));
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
    sim.start(CARDSIM_PATH, {"--scenario", scenario.fileName()});
    QVERIFY(sim.waitForFinished(5000));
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
    const QByteArray length = QByteArray::number(submit.size() / 2 - 1);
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
    for (qsizetype i = 0; i + 1 < exchange.size(); i += 2) {
        const QByteArray reply = port.command(exchange[i]);
        QVERIFY2(reply.contains(exchange[i + 1]), (exchange[i] + " -> " + reply).constData());
    }
}

QTEST_GUILESS_MAIN(tst_cardsim)
#include "tst_cardsim.moc"
