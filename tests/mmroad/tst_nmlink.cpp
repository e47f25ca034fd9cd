/*
 * Tests NetworkManagerLink on a private bus. initTestCase starts PrivateBus. ensureMock starts the
 * NetworkManager mock on the first call only, registers one modem device for kModem with interface
 * wwan0 and keeps the device path in m_device. withoutNetworkManager is declared before the other
 * cases and never calls ensureMock, so it sees a bus with no NetworkManager. Every case makes its
 * own link on a named connection, while the mock and its stored connections carry over from one
 * case to the next.
 */
#include "NetworkManagerLink.h"
#include "NetworkManagerMock.h"
#include "PrivateBus.h"
#include "devcommand.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The ModemManager road's data link against python-dbusmock's NetworkManager: the profile becomes one "gsm"
// connection, activated on the NetworkManager device of the modem, ended on hang-up; a link the network ends is
// reported once, a hang-up is not.
class tst_nmlink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutNetworkManager();
    void upAndDown();
    void droppedByTheNetwork();
    void modemNotManaged();
    void cleanupTestCase();

private:
    void ensureMock();
    // autoApn is off so the link uses apn exactly as given; an empty apn is passed as is.
    ConnectionProfile profile(const QString& name, const QString& apn) const;

    PrivateBus m_bus;
    std::unique_ptr<NetworkManagerMock> m_mock;
    // Device path returned by addModem; dropActive needs it to end a connection on that device.
    QString m_device;
};

namespace {
// The modem path registered with the mock; modemNotManaged asks for another path that has no
// device.
const QString kModem = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
}

void tst_nmlink::initTestCase()
{
    if (!NetworkManagerMock::available())
        QSKIP("python3-dbusmock is not installed (Debian package python3-dbusmock): no NetworkManager to test against");
    QVERIFY2(m_bus.start(), "dbus-daemon did not start");
}

void tst_nmlink::cleanupTestCase()
{
    m_mock.reset();
    m_bus.stop();
}

void tst_nmlink::ensureMock()
{
    if (m_mock)
        return;
    m_mock = std::make_unique<NetworkManagerMock>(m_bus.address());
    QVERIFY2(m_mock->start(), "the NetworkManager mock did not start");
    m_device = m_mock->addModem(QStringLiteral("ttyUSB2"), kModem, QStringLiteral("wwan0"));
    QVERIFY(!m_device.isEmpty());
}

ConnectionProfile tst_nmlink::profile(const QString& name, const QString& apn) const
{
    ConnectionProfile p;
    p.name = name;
    p.autoApn = false;
    p.apn = apn;
    return p;
}

void tst_nmlink::withoutNetworkManager()
{
    // No listen here: only the return codes of up and down are checked.
    NetworkManagerLink link(m_bus.connect(QStringLiteral("bare")));
    QCOMPARE(link.up(kModem, profile(QStringLiteral("Home"), QStringLiteral("cmnet"))), int(DEV_ERR_NETWORKMANAGER));
    QVERIFY(!link.isUp());
    QCOMPARE(link.down(), int(DEV_OK)); // nothing stands: nothing to end
}

void tst_nmlink::upAndDown()
{
    ensureMock();
    NetworkManagerLink link(m_bus.connect(QStringLiteral("updown")));
    // listen is needed for the dropped signal that the spy counts.
    link.listen();
    QSignalSpy dropped(&link, &NetworkManagerLink::dropped);

    QCOMPARE(link.up(kModem, profile(QStringLiteral("新建拨号"), QStringLiteral("cmnet"))), int(DEV_OK));
    QVERIFY(link.isUp());
    QCOMPARE(link.interfaceName(), QStringLiteral("wwan0"));
    QCOMPARE(m_mock->activeConnections().size(), 1);
    // The mock lists each connection as "name|type|APN"; one gsm connection carries the profile's
    // name and APN.
    QCOMPARE(m_mock->connections(), QStringList{QStringLiteral("新建拨号|gsm|cmnet")});

    QCOMPARE(link.down(), int(DEV_OK));
    QVERIFY(!link.isUp());
    QVERIFY(link.interfaceName().isEmpty());
    QCOMPARE(m_mock->activeConnections().size(), 0);

    // The same profile again, with another APN: the one connection is updated, not a second one added.
    QCOMPARE(link.up(kModem, profile(QStringLiteral("新建拨号"), QStringLiteral("3gnet"))), int(DEV_OK));
    // Still exactly one entry, now carrying the second APN.
    QCOMPARE(m_mock->connections(), QStringList{QStringLiteral("新建拨号|gsm|3gnet")});
    QCOMPARE(link.down(), int(DEV_OK));
    QTest::qWait(200);
    QCOMPARE(dropped.count(), 0); // a hang-up is no drop
}

void tst_nmlink::droppedByTheNetwork()
{
    ensureMock();
    NetworkManagerLink link(m_bus.connect(QStringLiteral("drop")));
    link.listen();
    QSignalSpy dropped(&link, &NetworkManagerLink::dropped);
    QCOMPARE(link.up(kModem, profile(QStringLiteral("Drop"), QStringLiteral("cmnet"))), int(DEV_OK));
    const QStringList active = m_mock->activeConnections();
    QCOMPARE(active.size(), 1);
    // Ends the active connection on the modem's device from the mock's side, as the network would.
    QVERIFY(m_mock->dropActive(m_device, active.first()));
    QTRY_COMPARE(dropped.count(), 1);
    QVERIFY(!link.isUp());
    QCOMPARE(link.down(), int(DEV_OK)); // down after the drop has nothing left to end
    QTest::qWait(200);
    // Waiting 200 ms and counting again shows the drop was reported once, and that the later down
    // added none.
    QCOMPARE(dropped.count(), 1);
}

void tst_nmlink::modemNotManaged()
{
    ensureMock();
    NetworkManagerLink link(m_bus.connect(QStringLiteral("other")));
    // The path names no device the mock manages, so up fails with DEV_ERR_NM_NO_DEVICE and no link
    // is left standing.
    QCOMPARE(link.up(QStringLiteral("/org/freedesktop/ModemManager1/Modem/7"), profile(QStringLiteral("Home"), {})),
             int(DEV_ERR_NM_NO_DEVICE));
    QVERIFY(!link.isUp());
}

QTEST_GUILESS_MAIN(tst_nmlink)
#include "tst_nmlink.moc"
