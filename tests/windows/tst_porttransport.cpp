// links: cardsuite_card cardsuite_core
#include "PortTransport.h"
#include "devcommand.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <thread>

// The Windows control port: TCP against a Winsock listener of the test's own (the card simulator's road),
// and the COM port's answers where no card is.
namespace {

// A listening socket on 127.0.0.1 with an ephemeral port, and the one connection it accepts.
class Listener
{
public:
    // Binds to port 0 so the system picks a free port, then reads it back with getsockname. Any
    // failing step leaves m_port at 0, which is what ready() reports as false. The backlog of 1
    // holds the single connection the transport makes.
    Listener()
    {
        WSADATA data{};
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (m_listen == INVALID_SOCKET ||
            bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listen, 1) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    // WSACleanup runs only when WSAStartup succeeded, keeping the two calls balanced.
    ~Listener()
    {
        closePeer();
        if (m_listen != INVALID_SOCKET)
            closesocket(m_listen);
        if (m_started)
            WSACleanup();
    }

    // The "tcp:host:port" name openPortTransport accepts for a network port.
    QString portName() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(m_port); }
    bool ready() const { return m_port != 0; }
    // Called after openPortTransport has connected, so the connection is already waiting in the
    // backlog and accept does not block for long.
    bool accept()
    {
        m_peer = ::accept(m_listen, nullptr, nullptr);
        return m_peer != INVALID_SOCKET;
    }
    // True only when one send call took every byte.
    bool send(const QByteArray& bytes)
    {
        return ::send(m_peer, bytes.constData(), int(bytes.size()), 0) == bytes.size();
    }
    // Loops because recv may return fewer bytes than asked. It stops at a close or an error and
    // returns only the bytes that came.
    QByteArray receive(int size)
    {
        QByteArray bytes(size, '\0');
        int got = 0;
        while (got < size) {
            const int n = recv(m_peer, bytes.data() + got, size - got, 0);
            if (n <= 0)
                break;
            got += n;
        }
        return bytes.left(got);
    }
    // Also plays the card closing its end. The handle is reset so that the destructor does not
    // close it a second time.
    void closePeer()
    {
        if (m_peer != INVALID_SOCKET)
            closesocket(m_peer);
        m_peer = INVALID_SOCKET;
    }

private:
    bool m_started = false;
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_peer = INVALID_SOCKET;
    quint16 m_port = 0;
};

// rc starts at -99 so that a call which never sets it still fails the DEV_OK check. This returns
// null when opening fails or the listener never sees the connection.
std::unique_ptr<Transport> connected(Listener& listener)
{
    int rc = -99;
    std::unique_ptr<Transport> port = openPortTransport(listener.portName(), &rc);
    if (rc != DEV_OK || !port || !listener.accept())
        return nullptr;
    return port;
}

} // namespace

class tst_porttransport : public QObject
{
    Q_OBJECT
private slots:
    void tcpBytesBothWays();
    void readKeepsItsDeadline_data();
    void readKeepsItsDeadline();
    void closedConnectionIsGone();
    void watchWakesForBytesAndWakeCalls();
    void missingPorts_data();
    void missingPorts();
};

void tst_porttransport::tcpBytesBothWays()
{
    Listener listener;
    QVERIFY(listener.ready());
    std::unique_ptr<Transport> port = connected(listener);
    QVERIFY(port);
    QVERIFY(port->write("AT+CSQ\r"));
    // Exactly the 7 bytes written, carriage return included.
    QCOMPARE(listener.receive(7), QByteArray("AT+CSQ\r"));
    QVERIFY(listener.send("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"));
    QByteArray got;
    bool gone = false;
    // The answer may come in pieces, so reads of up to 1 s each are added up. The loop stops early
    // if the connection is reported gone.
    for (int i = 0; i < 20 && got.size() < 23 && !gone; ++i)
        got += port->read(1000, &gone);
    QCOMPARE(got, QByteArray("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"));
    QVERIFY(!gone);
}

void tst_porttransport::readKeepsItsDeadline_data()
{
    QTest::addColumn<int>("timeoutMs");
    // A timeout of 0 must return at once with nothing.
    QTest::newRow("no wait") << 0;
    QTest::newRow("a short command's deadline") << 150;
    QTest::newRow("a longer one") << 600;
}

// The AT channel's deadlines rest on read() returning empty when the card is silent, neither early nor
// blocking on.
void tst_porttransport::readKeepsItsDeadline()
{
    QFETCH(int, timeoutMs);
    Listener listener;
    QVERIFY(listener.ready());
    std::unique_ptr<Transport> port = connected(listener);
    QVERIFY(port);
    QElapsedTimer timer;
    timer.start();
    bool gone = false;
    QCOMPARE(port->read(timeoutMs, &gone), QByteArray());
    const qint64 took = timer.elapsed();
    QVERIFY(!gone);
    // Up to 20 ms early is allowed for timer granularity, and up to 1 s late is allowed for a
    // loaded machine.
    QVERIFY2(took >= timeoutMs - 20 && took < timeoutMs + 1000, qPrintable(QString::number(took)));
}

void tst_porttransport::closedConnectionIsGone()
{
    Listener listener;
    QVERIFY(listener.ready());
    std::unique_ptr<Transport> port = connected(listener);
    QVERIFY(port);
    QVERIFY(listener.send("+CMTI: \"SM\",3\r\n"));
    // The bytes are sent before the close, so both reach the transport in that order.
    listener.closePeer();
    // The bytes sent before the close come first; then the close reads as gone, within the deadline.
    QByteArray got;
    bool gone = false;
    QElapsedTimer timer;
    timer.start();
    // The 3 s cap ends the loop even if the transport never reports the close.
    while (!gone && timer.elapsed() < 3000)
        got += port->read(1000, &gone);
    QCOMPARE(got, QByteArray("+CMTI: \"SM\",3\r\n"));
    QVERIFY(gone);
}

// The watch between commands sleeps until bytes come (leaving them to read()), a wake call, or a close.
void tst_porttransport::watchWakesForBytesAndWakeCalls()
{
    Listener listener;
    QVERIFY(listener.ready());
    std::unique_ptr<Transport> port = connected(listener);
    QVERIFY(port);

    port->wake(); // a wake before the wait is not lost
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Woken);

    // The wake comes from another thread after 200 ms, so waitForBytes must block until then. The
    // 150 ms bound leaves slack for timers.
    std::thread waker([&port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        port->wake();
    });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Woken);
    waker.join();
    QVERIFY(timer.elapsed() >= 150);

    // The card's bytes come 200 ms into the wait, from another thread.
    std::thread card([&listener] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        listener.send("+CREG: 1\r\n");
    });
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes);
    card.join();
    bool gone = false;
    QCOMPARE(port->read(1000, &gone), QByteArray("+CREG: 1\r\n"));
    // Bytes already waiting answer at once.
    QVERIFY(listener.send("RING\r\n"));
    // Gives the bytes time to arrive before the wait is asked.
    QTest::qWait(100);
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes);
    // A second wait still answers Bytes, since waiting does not consume what is there; only read()
    // takes it.
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes);
    QCOMPARE(port->read(1000, &gone), QByteArray("RING\r\n"));

    listener.closePeer();
    // A close wakes the watch like bytes do; the read that follows is what reports it as gone.
    QCOMPARE(port->waitForBytes(), Transport::Readiness::Bytes);
    port->read(1000, &gone);
    QVERIFY(gone);
}

void tst_porttransport::missingPorts_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("no such COM port") << "COM199";
    QTest::newRow("no such port, device namespace form") << "\\\\.\\COM231";
    // Nothing is expected to listen on port 1 of loopback, so the connect is refused.
    QTest::newRow("nobody listening") << "tcp:127.0.0.1:1";
    // A host without a port number does not form a port name.
    QTest::newRow("not a port name") << "tcp:localhost";
}

void tst_porttransport::missingPorts()
{
    QFETCH(QString, port);
    int rc = -99;
    QVERIFY(!openPortTransport(port, &rc));
    // Every kind of missing port gives the same DEV_ERR_NO_CARD, with no transport returned.
    QCOMPARE(rc, int(DEV_ERR_NO_CARD));
}

QTEST_GUILESS_MAIN(tst_porttransport)
#include "tst_porttransport.moc"
