/*
 * Tests ModemManagerInhibitor against a fake ModemManager served on a private dbus-daemon, which
 * initTestCase starts and whose printed address every test joins under its own connection name.
 * FakeManager records each InhibitDevice call as the uid plus " on" or " off" and can answer with
 * an error. FakeModem exposes a Device string and a Ports list of MmPort structs. QTest runs the
 * slots in declaration order and they share state. modemManagerNotRunning depends on nothing being
 * registered yet, letsGoOfTheCardAndTakesItBack registers both fakes, and the later slots reuse
 * that registration.
 */
#include "ModemManagerInhibitor.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QMutex>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>

// A port as ModemManager lists it: name and kind.
struct MmPort {
    QString name;
    uint kind = 0;
};
// Declared so MmPort can live in a QVariant and be registered with qDBusRegisterMetaType in
// initTestCase.
Q_DECLARE_METATYPE(MmPort)

QDBusArgument& operator<<(QDBusArgument& arg, const MmPort& port)
{
    // Written as a D-Bus struct of a string and a uint, and operator>> must read the fields back
    // in this same order.
    arg.beginStructure();
    arg << port.name << port.kind;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, MmPort& port)
{
    arg.beginStructure();
    arg >> port.name >> port.kind;
    arg.endStructure();
    return arg;
}

// The part of ModemManager the inhibitor talks to, on a private bus of the test.
// It answers on a thread of its own, as the real one answers from its own process.
class FakeManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ModemManager1")
public:
    // Written by refusalIsExplained on the test thread and read by InhibitDevice on the service
    // thread, hence atomic.
    std::atomic_bool refuse{false};
    // Returns a copy taken under the mutex, because InhibitDevice appends from the service thread.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

public slots:
    // Exported as a D-Bus method through ExportAllSlots. The call is recorded before refuse is
    // checked, so a refused request still shows in calls().
    void InhibitDevice(const QString& uid, bool inhibit)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_calls.append(uid + (inhibit ? QStringLiteral(" on") : QStringLiteral(" off")));
        }
        // The QDBusContext error reply replaces the empty success reply, and the inhibitor must
        // report it as Refused with this text as detail.
        if (refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Unauthorized"),
                           QStringLiteral("not authorized to inhibit"));
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class FakeModem : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ModemManager1.Modem")
    Q_PROPERTY(QString Device READ device)
    Q_PROPERTY(QList<MmPort> Ports READ ports)
public:
    // The string the inhibitor must pass as the uid to InhibitDevice, as the expected calls in
    // letsGoOfTheCardAndTakesItBack show.
    QString device() const { return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2"); }
    // ttyUSB0 and ttyUSB2 are listed and ttyACM0 is not, which separates the Inhibited and Refused
    // cases from NotManaged.
    QList<MmPort> ports() const { return {{"cdc-wdm0", 6}, {"ttyUSB0", 3}, {"ttyUSB2", 3}}; }
};

class tst_modemmanager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutABusNothingIsSaid();
    void modemManagerNotRunning();
    void letsGoOfTheCardAndTakesItBack();
    void portItDoesNotHold();
    void refusalIsExplained();

private:
    QProcess m_daemon;
    QString m_address;
    QThread m_serviceThread;
    FakeManager m_manager;
    FakeModem m_modem;
};

void tst_modemmanager::initTestCase()
{
    qDBusRegisterMetaType<MmPort>();
    qDBusRegisterMetaType<QList<MmPort>>();
    // --print-address makes the daemon write its address as the first line of stdout, which the
    // next lines read. --nofork keeps it the child process that cleanupTestCase terminates.
    m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    // If the daemon cannot start, QSKIP in initTestCase skips the whole test case instead of
    // failing it.
    if (!m_daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_daemon.waitForReadyRead(5000));
    m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void tst_modemmanager::cleanupTestCase()
{
    // Quitting and waiting also work when the thread never started, as happens when only the
    // earlier slots ran.
    m_serviceThread.quit();
    m_serviceThread.wait();
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

void tst_modemmanager::withoutABusNothingIsSaid()
{
    // Any warning fails this test, so a missing bus must show only in the result.
    QTest::failOnWarning(QRegularExpression(".*"));
    ModemManagerInhibitor inhibitor(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "nobus"));
    QString detail;
    QCOMPARE(inhibitor.inhibit("ttyUSB2", &detail), ModemManagerInhibitor::Result::NoBus);
    QVERIFY(detail.isEmpty());
}

void tst_modemmanager::modemManagerNotRunning()
{
    // The bus is up, but nobody owns the ModemManager name yet, because registration first happens
    // in the next slot.
    ModemManagerInhibitor inhibitor(QDBusConnection::connectToBus(m_address, "client-none"));
    QCOMPARE(inhibitor.inhibit("ttyUSB2", nullptr), ModemManagerInhibitor::Result::NotRunning);
}

void tst_modemmanager::letsGoOfTheCardAndTakesItBack()
{
    // The fakes move to their own thread so they can answer while the test thread waits on the
    // inhibitor's D-Bus calls.
    m_manager.moveToThread(&m_serviceThread);
    m_modem.moveToThread(&m_serviceThread);
    m_serviceThread.start();
    bool registered = false;
    // BlockingQueuedConnection runs the lambda on the service thread and holds the test until it
    // returns, which keeps the write to registered by reference valid.
    QMetaObject::invokeMethod(
        &m_manager,
        [this, &registered] {
            QDBusConnection service = QDBusConnection::connectToBus(m_address, "fake-mm");
            registered =
                service.registerObject("/org/freedesktop/ModemManager1", &m_manager, QDBusConnection::ExportAllSlots) &&
                service.registerObject("/org/freedesktop/ModemManager1/Modem/0", &m_modem,
                                       QDBusConnection::ExportAllProperties) &&
                service.registerService("org.freedesktop.ModemManager1");
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(registered);
    {
        // The inner scope destroys the inhibitor before calls() is read, and that destruction must
        // send the off call.
        ModemManagerInhibitor inhibitor(QDBusConnection::connectToBus(m_address, "client-1"));
        QString detail;
        QCOMPARE(inhibitor.inhibit("ttyUSB2", &detail), ModemManagerInhibitor::Result::Inhibited);
    }
    // ttyUSB2 is found in the modem's Ports, and the modem's Device string is the uid both when
    // the port is held and when it is released.
    QCOMPARE(m_manager.calls(), (QStringList{"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2 on",
                                             "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2 off"}));
}

void tst_modemmanager::portItDoesNotHold()
{
    // Drops the two calls left by the previous slot.
    m_manager.clearCalls();
    ModemManagerInhibitor inhibitor(QDBusConnection::connectToBus(m_address, "client-2"));
    // ttyACM0 is in no modem's Ports, so InhibitDevice must not be called at all.
    QCOMPARE(inhibitor.inhibit("ttyACM0", nullptr), ModemManagerInhibitor::Result::NotManaged);
    QVERIFY(m_manager.calls().isEmpty());
}

void tst_modemmanager::refusalIsExplained()
{
    // The flag is never reset, and only the last slot runs with it set.
    m_manager.refuse = true;
    ModemManagerInhibitor inhibitor(QDBusConnection::connectToBus(m_address, "client-3"));
    QString detail;
    QCOMPARE(inhibitor.inhibit("ttyUSB0", &detail), ModemManagerInhibitor::Result::Refused);
    // The D-Bus error message is passed through unchanged as the detail.
    QCOMPARE(detail, QStringLiteral("not authorized to inhibit"));
}

QTEST_GUILESS_MAIN(tst_modemmanager)
#include "tst_modemmanager.moc"
