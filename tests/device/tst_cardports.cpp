/*
 * Checks how chooseCardPorts picks the control and modem ports from three sources, in order: the
 * CARDSUITE_* environment variables, the named ports passed in, then an optional discovery
 * callback. Each data row writes every source as "control|modem". choice() turns each source into
 * CardPorts, sets the environment, and wraps the discovery in a lambda that records whether it
 * ran. It then compares the result code, the chosen pair and that flag. init() gives every row a
 * fresh working folder holding an AppSetting.ini with other ports, so a row passes only if nothing
 * is taken from that file.
 */
#include "CardPorts.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The card-port rule: the environment, then the ports the settings name, then the discovery.
class tst_cardports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choice_data();
    void choice();

private:
    // Recreated by init() for every row, so each row gets a fresh working folder and
    // AppSetting.ini; replacing the pointer deletes the previous row's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_cardports::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The rule reads no file: ports named in the working folder's AppSetting.ini must never show up.
    QSettings ini("AppSetting.ini", QSettings::IniFormat);
    ini.setValue("Card/ControlPort", "/dev/from-the-file");
    ini.setValue("Card/ModemPort", "/dev/from-the-file");
}

void tst_cardports::cleanup()
{
    // Rows set these only when their environment column names a port, so clearing them after each
    // row keeps one row's ports from deciding the next.
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
}

void tst_cardports::choice_data()
{
    // Each source as "control|modem"; discovery "-": none installed.
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("discovered");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("ports");
    QTest::addColumn<bool>("discoveryAsked");
    QTest::newRow("nothing, no discovery: no card") << "|"
                                                    << "|"
                                                    << "-" << int(DEV_ERR_NO_CARD) << "|" << false;
    QTest::newRow("the discovery finds nothing: no card") << "|"
                                                          << "|"
                                                          << "|" << int(DEV_ERR_NO_CARD) << "|" << true;
    QTest::newRow("the discovery") << "|"
                                   << "|"
                                   << "/dev/ttyUSB2|/dev/ttyUSB0" << int(DEV_OK) << "/dev/ttyUSB2|/dev/ttyUSB0" << true;
    // A lone control port stands for both, whichever source gave it: "/dev/ttyACM0|" comes back as
    // "/dev/ttyACM0|/dev/ttyACM0".
    QTest::newRow("discovered without a modem port: the control port")
        << "|"
        << "|"
        << "/dev/ttyACM0|" << int(DEV_OK) << "/dev/ttyACM0|/dev/ttyACM0" << true;
    QTest::newRow("named ports win, and the discovery is not asked")
        << "|"
        << "/dev/ttyACM1|/dev/ttyACM0"
        << "/dev/ttyUSB2|/dev/ttyUSB0" << int(DEV_OK) << "/dev/ttyACM1|/dev/ttyACM0" << false;
    QTest::newRow("single-port card named: the modem is the control port")
        << "|"
        << "tcp:10.0.0.2:7000|"
        << "-" << int(DEV_OK) << "tcp:10.0.0.2:7000|tcp:10.0.0.2:7000" << false;
    // A modem port without a control port does not count as a card, so the named pair is dropped
    // whole and the discovery's pair is used.
    QTest::newRow("a named modem port alone names no card: both come from the discovery")
        << "|"
        << "|/dev/ttyACM0"
        << "/dev/ttyUSB2|/dev/ttyUSB0" << int(DEV_OK) << "/dev/ttyUSB2|/dev/ttyUSB0" << true;
    QTest::newRow("the simulator's environment wins over both")
        << "/tmp/card/control|/tmp/card/modem"
        << "/dev/ttyACM1|/dev/ttyACM0"
        << "/dev/ttyUSB2|/dev/ttyUSB0" << int(DEV_OK) << "/tmp/card/control|/tmp/card/modem" << false;
    QTest::newRow("environment control port alone: the modem is the control port, not the named one")
        << "/tmp/card/control|"
        << "/dev/ttyACM1|/dev/ttyACM0"
        << "-" << int(DEV_OK) << "/tmp/card/control|/tmp/card/control" << false;
    // The environment's lone modem port is ignored, the named control port /dev/ttyACM1 is chosen,
    // and it serves as the modem too.
    QTest::newRow("an environment modem port alone names no card")
        << "|/tmp/card/modem"
        << "/dev/ttyACM1|"
        << "-" << int(DEV_OK) << "/dev/ttyACM1|/dev/ttyACM1" << false;
}

void tst_cardports::choice()
{
    QFETCH(QString, environment);
    QFETCH(QString, named);
    QFETCH(QString, discovered);
    // QStringList::value returns an empty string for a missing part, so "|" gives two empty ports
    // and "/dev/ttyACM0|" gives an empty modem.
    const auto portsOf = [](const QString& text) {
        const QStringList parts = text.split('|');
        return CardPorts{parts.value(0), parts.value(1)};
    };
    const CardPorts env = portsOf(environment);
    if (!env.control.isEmpty())
        qputenv("CARDSUITE_CONTROL_PORT", env.control.toLocal8Bit());
    if (!env.modem.isEmpty())
        qputenv("CARDSUITE_MODEM_PORT", env.modem.toLocal8Bit());
    bool asked = false;
    // An empty CardPortDiscovery means none is installed; "-" rows leave it empty, and with
    // nothing else naming a port they expect DEV_ERR_NO_CARD.
    CardPortDiscovery discovery;
    if (discovered != "-") {
        discovery = [&] {
            asked = true;
            return portsOf(discovered);
        };
    }
    CardPorts ports;
    // The chosen pair comes back through the out pointer and is compared on the next line, joined
    // again as "control|modem".
    QTEST(chooseCardPorts(portsOf(named), discovery, &ports), "result");
    QTEST(ports.control + '|' + ports.modem, "ports");
    QTEST(asked, "discoveryAsked");
}

QTEST_GUILESS_MAIN(tst_cardports)
#include "tst_cardports.moc"
