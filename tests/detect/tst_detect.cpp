/*
 * Tests Linux card detection against a sysfs tree written into a fresh temporary directory for
 * each test. SysfsFixture writes attribute files, UsbPlatformLinux reads them back as
 * DeviceRecords, and matchPortsByName or locateCardPorts choose the control and modem ports from
 * those records. Probing is replaced by lambdas that answer per device path. The exception is the
 * last test, which drives probeSerialPortForAt over a pseudo-terminal while a thread plays the
 * card. DeviceDetect is reached through the CARDSUITE_SYSFS_ROOT environment variable.
 */
#include "DetectedPorts.h"
#include "UsbPlatformLinux.h"
#include "detect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

// A sysfs fixture: devices and interfaces written as the kernel shows them.
class SysfsFixture
{
public:
    // Always adds the class 09 root hub usb1, so every test's tree holds a hub that the record
    // checks must not count.
    explicit SysfsFixture(const QString& root) : m_base(root + "/sys/bus/usb/devices")
    {
        QDir().mkpath(m_base);
        device("usb1", "1d6b", "0002", "09", "Linux Foundation", "xHCI Host Controller");
    }

    // Every device gets the serial 0123456789. vid, pid and class are written as given, so a test
    // can feed upper-case hex.
    void device(const QString& name, const char* vid, const char* pid, const char* cls, const QString& maker,
                const QString& product)
    {
        const QString dir = m_base + "/" + name;
        QDir().mkpath(dir);
        write(dir + "/idVendor", vid);
        write(dir + "/idProduct", pid);
        write(dir + "/bDeviceClass", cls);
        write(dir + "/manufacturer", maker);
        write(dir + "/product", product);
        write(dir + "/serial", "0123456789");
    }

    // An interface; `tty` like "ttyUSB7" (placed as usb-serial drivers do) or "tty/ttyACM0" (cdc-acm).
    void interface(const QString& device, int number, const char* cls, const QString& text = {},
                   const QString& tty = {})
    {
        // The interface directory sits beside its device, named device:1.number.
        const QString dir = m_base + "/" + device + ":1." + QString::number(number);
        QDir().mkpath(dir);
        write(dir + "/bInterfaceClass", cls);
        // Written as two zero-padded digits, so 7 becomes "07".
        write(dir + "/bInterfaceNumber", QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
        // Empty text leaves the interface file out entirely, as the "no interface strings" row
        // needs.
        if (!text.isEmpty())
            write(dir + "/interface", text);
        // Only a directory is made; its name, with or without the tty/ prefix, is what marks the
        // interface as a port.
        if (!tty.isEmpty())
            QDir().mkpath(dir + "/" + tty);
    }

private:
    // QVERIFY here leaves only this helper, yet a failed open still fails the running test. Each
    // value ends in a newline.
    static void write(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8() + "\n");
    }
    QString m_base;
};

class tst_detect : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. Replacing m_root drops the previous directory, so no test
    // sees another's files.
    void init();
    void portsByName_data();
    void portsByName();
    void inputDevicesAndHubsGiveNoRecords();
    void recordsOfACard();
    void fourPortCardFoundByProbing_data();
    void fourPortCardFoundByProbing();
    void stableNameFromSerialById();
    void exportReadsTheSysfsRoot();
    void probeAnswersOnlyForAnAtPort_data();
    void probeAnswersOnlyForAnAtPort();

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

void tst_detect::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

// Each row gives the product attribute, the two interface strings, and the interface numbers
// expected for control and modem, where 0 means none found.
void tst_detect::portsByName_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("controlText");
    QTest::addColumn<QString>("modemText");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("modem");
    QTest::newRow("maker word from the product") << "QEL"
                                                 << "Control Port"
                                                 << "HSPA Modem" << 7 << 8;
    QTest::newRow("whole names in the interface strings, odd case") << "Mobile Data Card"
                                                                    << "qel CONTROL port"
                                                                    << "QEL hspa MODEM" << 7 << 8;
    QTest::newRow("upper case") << "QEL"
                                << "CONTROL PORT"
                                << "HSPA MODEM" << 7 << 8;
    // Port names alone are not enough: with another maker, neither port is chosen.
    QTest::newRow("another maker's names do not match") << "Acme"
                                                        << "Control Port"
                                                        << "HSPA Modem" << 0 << 0;
    QTest::newRow("no interface strings") << "QEL"
                                          << ""
                                          << "" << 0 << 0;
}

void tst_detect::portsByName()
{
    QFETCH(QString, product);
    QFETCH(QString, controlText);
    QFETCH(QString, modemText);
    QFETCH(int, control);
    QFETCH(int, modem);
    SysfsFixture sys(m_root->path());
    // The manufacturer is always QEL; only the product varies by row.
    sys.device("1-2", "1e0e", "9001", "00", "QEL", product);
    sys.interface("1-2", 0, "08"); // the driver CD that usb-modeswitch leaves behind
    // Interface 2 is created before interface 1, so the result cannot depend on creation order.
    sys.interface("1-2", 2, "ff", modemText, "ttyUSB8");
    sys.interface("1-2", 1, "ff", controlText, "ttyUSB7");
    const DetectedPorts ports = matchPortsByName(UsbPlatformLinux(m_root->path()).devices());
    // A port that was not found compares as 0.
    QCOMPARE(ports.control ? ports.control->number : 0, control);
    QCOMPARE(ports.modem ? ports.modem->number : 0, modem);
    // The ttyUSB7 directory under the interface becomes the path /dev/ttyUSB7.
    if (control)
        QCOMPARE(ports.control->devicePath, QStringLiteral("/dev/ttyUSB7"));
}

// Human-input devices (class 03) and hubs (class 09) give no records. Even a probe that calls
// everything a control port then finds nothing, because no port is offered to it.
void tst_detect::inputDevicesAndHubsGiveNoRecords()
{
    SysfsFixture sys(m_root->path());
    sys.device("1-1", "046d", "c077", "00", "Logitech", "USB Optical Mouse");
    sys.interface("1-1", 0, "03");
    sys.device("1-3", "413c", "2113", "00", "Dell", "Keyboard");
    sys.interface("1-3", 0, "03");
    sys.interface("1-3", 1, "03");
    sys.device("1-4", "05e3", "0610", "09", "Genesys", "USB2.0 Hub");
    sys.interface("1-4", 0, "09");
    QCOMPARE(UsbPlatformLinux(m_root->path()).devices().size(), 0);
    const DetectedPorts ports =
        locateCardPorts(UsbPlatformLinux(m_root->path()), [](const QString&) { return PortAnswer::Control; });
    QVERIFY(!ports.modem && !ports.control);
}

void tst_detect::recordsOfACard()
{
    SysfsFixture sys(m_root->path());
    // Upper-case "1E0E" still reads as 0x1e0e, and the hardware id is rebuilt in upper case.
    sys.device("2-1.4", "1E0E", "9001", "00", "QEL", "QEL");
    // The cdc-acm layout, tty/ttyACM0. Interface 1 has no tty, so it becomes a function that is
    // not a port.
    sys.interface("2-1.4", 0, "02", "", "tty/ttyACM0");
    sys.interface("2-1.4", 1, "0a");
    const QList<DeviceRecord> devices = UsbPlatformLinux(m_root->path()).devices();
    QCOMPARE(devices.size(), 1);
    const DeviceRecord& card = devices.first();
    QCOMPARE(card.vendorId, 0x1e0e);
    QCOMPARE(card.productId, 0x9001);
    QCOMPARE(card.manufacturer, QStringLiteral("QEL"));
    QCOMPARE(card.serial, QStringLiteral("0123456789"));
    QCOMPARE(card.hardwareId, QStringLiteral("USB\\VID_1E0E&PID_9001"));
    QCOMPARE(card.functions.size(), 2);
    QVERIFY(card.functions[0].isPort);
    QCOMPARE(card.functions[0].portNumber, 0);
    QCOMPARE(card.functions[0].devicePath, QStringLiteral("/dev/ttyACM0"));
    // With no interface text, the name is the product followed by the tty name in parentheses; the
    // non-port function gets none.
    QCOMPARE(card.functions[0].friendlyName, QStringLiteral("QEL (ttyACM0)"));
    QVERIFY(!card.functions[1].isPort);
    QCOMPARE(card.functions[1].friendlyName, QString());
}

// Entry i is what /dev/ttyUSBi answers.
void tst_detect::fourPortCardFoundByProbing_data()
{
    QTest::addColumn<QStringList>("answers"); // what ttyUSB0..3 answer: -, at, control
    QTest::addColumn<QString>("modem");
    QTest::addColumn<QString>("control");
    QTest::newRow("two ports speak AT, both as control ports: first modem, last control")
        << QStringList{"control", "-", "control", "-"} << "/dev/ttyUSB0"
        << "/dev/ttyUSB2";
    // ttyUSB3 only speaks AT, so it does not replace ttyUSB2 as control.
    QTest::newRow("a port that refuses the control questions is not the control port")
        << QStringList{"control", "-", "control", "at"} << "/dev/ttyUSB0"
        << "/dev/ttyUSB2";
    QTest::newRow("the only control port before a modem port")
        << QStringList{"-", "control", "at", "-"} << "/dev/ttyUSB2"
        << "/dev/ttyUSB1";
    // A single AT-speaking port serves as both modem and control.
    QTest::newRow("one port speaks AT: it is both") << QStringList{"-", "-", "at", "-"} << "/dev/ttyUSB2"
                                                    << "/dev/ttyUSB2";
}

void tst_detect::fourPortCardFoundByProbing()
{
    QFETCH(QStringList, answers);
    SysfsFixture sys(m_root->path());
    sys.device("1-1", "12d1", "1001", "00", "Mobile", "Mobile Connect");
    sys.interface("1-1", 0, "ff", "", "ttyUSB0");
    sys.interface("1-1", 1, "ff", "", "ttyUSB1");
    sys.interface("1-1", 2, "ff", "", "ttyUSB2");
    sys.interface("1-1", 3, "ff", "", "ttyUSB3");
    QStringList probed;
    // Maps the path's last character to an index into answers: "/dev/ttyUSB2" gives 2. An index
    // out of range gives an empty string, hence None.
    const auto probe = [&probed, &answers](const QString& path) {
        probed.append(path);
        const QString answer = answers.value(path.right(1).toInt());
        return answer == QLatin1String("control") ? PortAnswer::Control
               : answer == QLatin1String("at")    ? PortAnswer::SpeaksAt
                                                  : PortAnswer::None;
    };
    const DetectedPorts ports = locateCardPorts(UsbPlatformLinux(m_root->path()), probe);
    QVERIFY(ports.found());
    QTEST(ports.modem->devicePath, "modem");
    QTEST(ports.control->devicePath, "control");
    // Four probe calls are made, one per ttyUSB entry.
    QCOMPARE(probed.size(), 4);
}

void tst_detect::stableNameFromSerialById()
{
    SysfsFixture sys(m_root->path());
    sys.device("1-2", "1e0e", "9001", "00", "QEL", "QEL");
    sys.interface("1-2", 1, "ff", "Control Port", "ttyUSB7");
    sys.interface("1-2", 2, "ff", "HSPA Modem", "ttyUSB8");
    QVERIFY(QDir().mkpath(m_root->path() + "/dev/serial/by-id"));
    // The link name ends in if01, matching interface 1, and it names ttyUSB7 relative to
    // dev/serial/by-id. The modem has no link, so its stableName stays empty.
    QVERIFY(QFile::link("../../ttyUSB7", m_root->path() + "/dev/serial/by-id/usb-QEL_QEL_0123456789-if01-port0"));
    // An empty probe, so both ports must come from the interface names alone.
    const DetectedPorts ports = locateCardPorts(UsbPlatformLinux(m_root->path()), {});
    QVERIFY(ports.found());
    QCOMPARE(ports.control->stableName, QStringLiteral("/dev/serial/by-id/usb-QEL_QEL_0123456789-if01-port0"));
    QCOMPARE(ports.modem->stableName, QString());
}

void tst_detect::exportReadsTheSysfsRoot()
{
    SysfsFixture sys(m_root->path());
    sys.device("3-1", "1e0e", "9001", "00", "QEL", "QEL");
    sys.interface("3-1", 1, "ff", "Control Port", "ttyUSB7");
    sys.interface("3-1", 2, "ff", "HSPA Modem", "ttyUSB8");
    // DeviceDetect takes its sysfs root from this variable.
    qputenv("CARDSUITE_SYSFS_ROOT", m_root->path().toLocal8Bit());
    // The -5 values show that both fields are overwritten.
    DetectResult result{-5, -5};
    QCOMPARE(DeviceDetect(&result), 0);
    QCOMPARE(result.controlPort, 7);
    QCOMPARE(result.modemPort, 8);
}

// Each row holds what the card replies to AT and to +CGMI, and the expected PortAnswer.
void tst_detect::probeAnswersOnlyForAnAtPort_data()
{
    QTest::addColumn<QByteArray>("atReply");
    QTest::addColumn<QByteArray>("cgmiReply");
    QTest::addColumn<int>("answer");
    QTest::newRow("answers OK and its maker: a control port")
        << QByteArray("OK") << QByteArray("QEL\r\n\r\nOK") << int(PortAnswer::Control);
    // ERROR to a bare AT does not rule a port out when +CGMI returns the maker.
    QTest::newRow("refuses a bare AT with ERROR, still a control port")
        << QByteArray("ERROR") << QByteArray("QEL\r\n\r\nOK") << int(PortAnswer::Control);
    QTest::newRow("answers AT, refuses the rest: speaks AT")
        << QByteArray("OK") << QByteArray("ERROR") << int(PortAnswer::SpeaksAt);
    // An empty AT reply keeps the card thread from reading at all, so the probe hears nothing.
    QTest::newRow("silent") << QByteArray() << QByteArray() << int(PortAnswer::None);
}

void tst_detect::probeAnswersOnlyForAnAtPort()
{
    QFETCH(QByteArray, atReply);
    QFETCH(QByteArray, cgmiReply);
    QFETCH(int, answer);
    // The thread plays the card on the master side; the probe opens the slave by the name openpty
    // fills in.
    int master = -1;
    int slave = -1;
    char name[128];
    QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    // A card that echoes each command line and answers it: AT, then +CGMI; anything later gets ERROR.
    QThread* card = QThread::create([master, atReply, cgmiReply] {
        const QList<QByteArray> replies{atReply, cgmiReply, "ERROR"};
        QByteArray got;
        // At most three command lines are answered: AT, +CGMI and one more.
        for (int answered = 0; answered < 3 && !atReply.isEmpty();) {
            char buffer[64];
            pollfd p{master, POLLIN, 0};
            // The thread gives up after 3000 ms of silence or a failed read. The wait(5000) below
            // covers that timeout.
            if (::poll(&p, 1, 3000) <= 0)
                return;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            got.append(buffer, n);
            qsizetype end;
            // Each carriage return ends one command line. The reply echoes the line, then adds
            // "\r\r\n", the answer and "\r\n", so "AT\r" gives "AT\r\r\nOK\r\n".
            while ((end = got.indexOf('\r')) >= 0 && answered < 3) {
                const QByteArray reply = got.left(end) + "\r\r\n" + replies[answered++] + "\r\n";
                // Bytes after the carriage return are kept for the next command.
                got.remove(0, end + 1);
                (void)!::write(master, reply.constData(), size_t(reply.size()));
            }
        }
    });
    card->start();
    QCOMPARE(int(probeSerialPortForAt(QString::fromLocal8Bit(name))), answer);
    QVERIFY(card->wait(5000));
    delete card;
    // A path that cannot be opened gives None rather than an error.
    QCOMPARE(probeSerialPortForAt(QStringLiteral("/nonexistent/ttyUSB9")), PortAnswer::None);
    ::close(slave);
    ::close(master);
}

QTEST_GUILESS_MAIN(tst_detect)
#include "tst_detect.moc"
