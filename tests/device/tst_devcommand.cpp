#include "MiniCard.h"
#include "devcommand.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The three entry points of the shared library, end to end: ports from AppSetting.ini or the discovery
// hook, a card over TCP, a card that goes away and comes back.
class tst_devcommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noPortsMeansNoCard();
    void hangUpNeedsNoCard();
    void discoveryThenSettings();

private:
    QTemporaryDir m_dir;
};

namespace {

QByteArray g_discovered;

int DEVCOMMAND_CALL discover(char* control, int controlSize, char* modem, int)
{
    qstrncpy(control, g_discovered.constData(), controlSize);
    modem[0] = '\0';
    return g_discovered.isEmpty() ? 1 : 0;
}

int signal(DevSignalRecord* record)
{
    return CMDRead(DEV_READ_SIGNAL, record, nullptr);
}

} // namespace

void tst_devcommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
}

void tst_devcommand::noPortsMeansNoCard()
{
    DevSignalRecord record{};
    QCOMPARE(signal(&record), int(DEV_ERR_NO_CARD));
    DevSetPortDiscovery(discover); // finds nothing either
    QCOMPARE(signal(&record), int(DEV_ERR_NO_CARD));
    int ready = 0;
    QCOMPARE(CMDSystemSetting(DEV_GET_READY_TO_SEND, &ready), int(DEV_ERR_NO_CARD));
}

void tst_devcommand::hangUpNeedsNoCard()
{
    // Nothing is up: hanging up reaches its goal at once, card or no card.
    qputenv("CARDSUITE_PPPD", "/nonexistent/pppd");
    DevDialRecord record{};
    record.operation = DEV_DIAL_HANGUP;
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &record, 0), int(DEV_OK));
    int up = -1;
    QCOMPARE(CMDSystemSetting(DEV_GET_LINK_UP, &up), int(DEV_OK)); // asked of the dialler, not the card
    QCOMPARE(up, 0);
}

void tst_devcommand::discoveryThenSettings()
{
    const QMap<QByteArray, QByteArray> answers{
        {"ATE0", "OK"}, {"AT+CMEE=1", "OK"}, {"AT+CSQ", "+CSQ: 21,99\r\n\r\nOK"}};
    MiniCard byDiscovery(answers);
    MiniCard bySettings(answers);
    g_discovered = "tcp:127.0.0.1:" + QByteArray::number(byDiscovery.port());
    DevSignalRecord record{};
    QCOMPARE(signal(&record), int(DEV_OK));
    QCOMPARE(record.dbm, -71);
    QCOMPARE(byDiscovery.connections(), 1);

    // The card goes away: the command in flight fails, the next one opens the ports anew, and now
    // AppSetting.ini names them, which wins over the discovery.
    QSettings ini("AppSetting.ini", QSettings::IniFormat);
    ini.setValue("Card/ControlPort", "tcp:127.0.0.1:" + QString::number(bySettings.port()));
    ini.sync();
    byDiscovery.dropClient();
    QCOMPARE(signal(&record), int(DEV_ERR_CARD_GONE));
    record = {};
    QCOMPARE(signal(&record), int(DEV_OK));
    QCOMPARE(record.rssi, 21);
    QCOMPARE(bySettings.connections(), 1);
    QCOMPARE(CMDSystemSetting(0x3ffff, nullptr), int(DEV_ERR_NOT_SUPPORTED));

    ini.setValue("Card/ControlPort", "/dev/cardsuite-no-such-port");
    ini.sync();
    bySettings.dropClient();
    QCOMPARE(signal(&record), int(DEV_ERR_CARD_GONE));
    QCOMPARE(signal(&record), int(DEV_ERR_NO_CARD));
    DevSetPortDiscovery(nullptr);
}

QTEST_GUILESS_MAIN(tst_devcommand)
#include "tst_devcommand.moc"
