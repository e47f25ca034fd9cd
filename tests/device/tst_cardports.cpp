#include "CardPorts.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Where the library looks for the card: the environment, AppSetting.ini, then the discovery hook.
class tst_cardports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sources_data();
    void sources();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

int DEVCOMMAND_CALL discovered(char* control, int controlSize, char* modem, int modemSize)
{
    qstrncpy(control, "/dev/ttyUSB2", controlSize);
    qstrncpy(modem, "/dev/ttyUSB0", modemSize);
    return 0;
}

} // namespace

void tst_cardports::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir::setCurrent(m_dir->path());
}

void tst_cardports::cleanup()
{
    qunsetenv("CARDSUITE_CONTROL_PORT");
    qunsetenv("CARDSUITE_MODEM_PORT");
    setPortDiscovery(nullptr);
}

void tst_cardports::sources_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("iniControl");
    QTest::addColumn<QString>("iniModem");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("nothing: no card") << ""
                                      << ""
                                      << "" << false << int(DEV_ERR_NO_CARD) << QStringList{"", ""};
    QTest::newRow("discovery") << ""
                               << ""
                               << "" << true << 0 << QStringList{"/dev/ttyUSB2", "/dev/ttyUSB0"};
    QTest::newRow("AppSetting.ini wins over discovery")
        << ""
        << "/dev/ttyACM1"
        << "/dev/ttyACM0" << true << 0 << QStringList{"/dev/ttyACM1", "/dev/ttyACM0"};
    QTest::newRow("single port card: modem is the control port")
        << ""
        << "tcp:10.0.0.2:7000"
        << "" << false << 0 << QStringList{"tcp:10.0.0.2:7000", "tcp:10.0.0.2:7000"};
    QTest::newRow("the simulator's environment wins")
        << "/tmp/card/control"
        << "/dev/ttyACM1"
        << "" << true << 0 << QStringList{"/tmp/card/control", "/tmp/card/modem"};
}

void tst_cardports::sources()
{
    QFETCH(QString, environment);
    QFETCH(QString, iniControl);
    QFETCH(QString, iniModem);
    if (!environment.isEmpty()) {
        qputenv("CARDSUITE_CONTROL_PORT", environment.toLocal8Bit());
        qputenv("CARDSUITE_MODEM_PORT", "/tmp/card/modem");
    }
    if (!iniControl.isEmpty()) {
        QSettings ini("AppSetting.ini", QSettings::IniFormat);
        ini.setValue("Card/ControlPort", iniControl);
        ini.setValue("Card/ModemPort", iniModem);
    }
    QFETCH(bool, discovery);
    setPortDiscovery(discovery ? discovered : nullptr);
    CardPorts ports;
    QTEST(findCardPorts(&ports), "result");
    QTEST((QStringList{ports.control, ports.modem}), "ports");
}

QTEST_GUILESS_MAIN(tst_cardports)
#include "tst_cardports.moc"
