/*
 * Tests openPortTransport and parseTcpPortName. The serial cases open a pseudo-terminal, close its
 * slave end so that only the transport holds it, and play the card on the master end. They check
 * bytes both ways, a refused second open, and reads and waits that report the port gone once the
 * master closes. waitForBytes must return Woken for a wake call, Bytes without consuming anything,
 * or Gone. Unreachable or malformed port names must all give DEV_ERR_NO_CARD, and TCP names must
 * parse into a host and a port within 1 to 65535.
 */
#include "PortTransport.h"
#include "devcommand.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

// The serial side over a pseudo-terminal: raw bytes both ways, the exclusive open, a vanished port.
class tst_porttransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bytesBothWaysAndExclusive();
    void watchWakesForBytesAndWakeCalls();
    void missingPorts_data();
    void missingPorts();
    void tcpPortNames_data();
    void tcpPortNames();

private:
    QTemporaryDir m_dir;
};

void tst_porttransport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Any files the tests create land in the temporary directory.
    QDir::setCurrent(m_dir.path());
}

void tst_porttransport::bytesBothWaysAndExclusive()
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    // -99 is not a result the library gives, so a path that never sets rc fails the comparison.
    int rc = -99;
    std::unique_ptr<Transport> port = openPortTransport(QString::fromLatin1(name), &rc);
    QCOMPARE(rc, int(DEV_OK));
    QVERIFY(port);

    QVERIFY(port->write("AT\r"));
    char buffer[16] = {};
    // Exactly three bytes arrive, so the transport added nothing to the write.
    QCOMPARE(::read(master, buffer, sizeof buffer), ssize_t(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("AT\r")); // raw: no CR to LF mapping, no echo

    QCOMPARE(::write(master, "\r\nOK\r\n", 6), ssize_t(6));
    bool gone = false;
    QCOMPARE(port->read(1000, &gone), QByteArray("\r\nOK\r\n"));
    QVERIFY(!gone);
    // A 10 ms read with nothing pending returns empty and is not marked gone: a timeout is kept
    // apart from a lost port.
    QCOMPARE(port->read(10, &gone), QByteArray());
    QVERIFY(!gone);

    int second = -99;
    // The first transport still holds the port, so a second open of the same name is refused as
    // busy.
    QVERIFY(!openPortTransport(QString::fromLatin1(name), &second));
    QCOMPARE(second, int(DEV_ERR_PORT_BUSY));

    ::close(master); // the card is unplugged
    // Only the gone flag matters here; whatever the read returns is ignored.
    port->read(1000, &gone);
    QVERIFY(gone);
}

// The watch between commands sleeps until bytes come (leaving them to read()), a wake call from another
// thread, or the card's going.
void tst_porttransport::watchWakesForBytesAndWakeCalls()
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    int rc = -99;
    std::unique_ptr<Transport> port = openPortTransport(QString::fromLatin1(name), &rc);
    QCOMPARE(rc, int(DEV_OK));

    port->wake(); // a wake before the wait is not lost
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Woken);
    // The earlier wake was used up by the first wait, so this wait has to block until the thread
    // calls wake after 150 ms. The check of at least 100 ms shows it did block.
    std::thread waker([&port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        port->wake();
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Woken);
    waker.join();
    QVERIFY(timer.elapsed() >= 100);

    // 15 is the byte length of the unsolicited line.
    QCOMPARE(::write(master, "+CMTI: \"SM\",3\r\n", 15), ssize_t(15));
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes);
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes); // still there: the watch takes nothing
    bool gone = false;
    QCOMPARE(port->read(1000, &gone), QByteArray("+CMTI: \"SM\",3\r\n"));

    ::close(master); // the card is unplugged
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Gone);
}

void tst_porttransport::missingPorts_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("no such device") << "/dev/cardsuite-no-such-port";
    // No listener is expected on loopback port 1.
    QTest::newRow("nobody listening") << "tcp:127.0.0.1:1";
    // Names that cannot be parsed fail with the same code as an absent card.
    QTest::newRow("no port number") << "tcp:localhost";
    QTest::newRow("bad host") << "tcp::5000";
}

void tst_porttransport::missingPorts()
{
    QFETCH(QString, port);
    int rc = -99;
    QVERIFY(!openPortTransport(port, &rc));
    QCOMPARE(rc, int(DEV_ERR_NO_CARD));
}

void tst_porttransport::tcpPortNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name") << "tcp:localhost:7000"
                          << "localhost" << 7000;
    QTest::newRow("IPv4") << "tcp:192.0.2.7:1"
                          << "192.0.2.7" << 1;
    // The brackets are removed from an IPv6 host.
    QTest::newRow("bracketed IPv6") << "tcp:[::1]:65535"
                                    << "::1" << 65535;
    // 65536 is out of range and 0 is not allowed, so both are rejected.
    QTest::newRow("port past 65535") << "tcp:localhost:65536"
                                     << "" << 0;
    QTest::newRow("port 0") << "tcp:localhost:0"
                            << "" << 0;
    // A sign before the port is rejected even though it would parse as a number.
    QTest::newRow("port with a sign") << "tcp:localhost:+80"
                                      << "" << 0;
    QTest::newRow("no host") << "tcp::5000"
                             << "" << 0;
    QTest::newRow("blank in the host") << "tcp:local host:5000"
                                       << "" << 0;
    QTest::newRow("a device path") << "/dev/ttyUSB2"
                                   << "" << 0;
    // A number far beyond 65535 is rejected, not wrapped.
    QTest::newRow("a huge number") << "tcp:h:99999999999999999999"
                                   << "" << 0;
}

void tst_porttransport::tcpPortNames()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    TcpPortName name;
    // The parse succeeds exactly for rows with a non-zero port. On failure the test also requires
    // an empty host and port 0 in name.
    QCOMPARE(parseTcpPortName(text, &name), port != 0);
    QCOMPARE(name.host, host);
    QCOMPARE(int(name.port), port);
}

QTEST_GUILESS_MAIN(tst_porttransport)
#include "tst_porttransport.moc"
