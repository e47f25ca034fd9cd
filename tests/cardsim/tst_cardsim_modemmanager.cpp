// Debian's ModemManager 1.20 drives cardsim as it drives a real card: found through udev events, unlocked,
// registered, messaging, USSD, the network scan and the data call, all seen through its own client, mmcli.
// The cases run in order on one modem, as a user would go: the SIM is unlocked before messages are sent.
#include "ModemManagerRig.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// A DELIVER from +69968123001 in UCS2: "您好，欢迎使用数据卡服务。本月流量套餐已生效。"
const QByteArray kArrivingPdu = "07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570"
                                "636E5361670D52A13002672C67086D4191CF595799105DF2751F65483002";

// The scenario text handed to the rig's start(); the cases check its values back through mmcli.
// The PIN 1234 unlocks the SIM, the card number is the own number for the loopback messages,
// iccid, spn and emergency are compared against the SIM object, and the ussd reply and the two
// operators come back from the USSD and scan case.
const QByteArray kScenario = R"([card]
number = +8613912345678
[sim]
pin = 1234
pin_enabled = 1
iccid = 89860099887766554433
spn = Kelmora Mobile
emergency = 112, 911
[network]
ussd = Your balance is 12.50 CNY.
scan_ms = 300
[operator 46000]
long = Kelmora Mobile
short = Kelmora
status = current
[operator 46001]
long = Other Net
status = available
)";

} // namespace

// QTest runs these private slots in the order they are declared, and they all share one modem.
// Each case therefore starts from the state the one before it left: locked, then unlocked and
// registered, then messaging, then the data call.
class tst_cardsim_modemmanager : public QObject
{
    Q_OBJECT
private slots:
    // A QSKIP here skips every case, so the later cases never run without m_rig.
    void initTestCase();
    void showsTheCardAndItsSim();
    void wrongPinCostsAnAttemptRightPinUnlocks();
    void messageToOwnNumberComesBack_data();
    void messageToOwnNumberComesBack();
    void storedMessageIsDeleted();
    void arrivingMessageShowsUp();
    void ussdAndNetworkScan();
    void connectsAgainAfterDisconnecting();
    void cleanupTestCase();

private:
    // Runs mmcli on the rig's bus; its output without colours. `ok`: it exited with 0.
    QString mmcli(const QStringList& args, bool* ok = nullptr);
    // The same as mmcli, with "-m <modem path>" put before args so that the command targets the
    // rig's modem.
    QString modem(const QStringList& args, bool* ok = nullptr);
    // The texts of the received messages ModemManager lists.
    QStringList receivedTexts();
    // Returns an empty string when no line carries that name, so a missing field fails as a
    // mismatch in QCOMPARE.
    static QString field(const QString& output, const QString& name);

    // Created only after both availability checks pass, and destroyed in cleanupTestCase.
    std::unique_ptr<ModemManagerRig> m_rig;
};

void tst_cardsim_modemmanager::initTestCase()
{
    QString why;
    if (!ModemManagerRig::available(&why))
        QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable(QStringLiteral("mmcli")).isEmpty())
        QSKIP("mmcli is not installed (apt install modemmanager)");
    // The rig is built only after both checks pass, so a host without the rig's requirements skips
    // instead of failing.
    m_rig = std::make_unique<ModemManagerRig>();
    QVERIFY2(m_rig->start(kScenario, &why), qPrintable(why));
}

QString tst_cardsim_modemmanager::mmcli(const QStringList& args, bool* ok)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points mmcli's system bus at the rig's bus, so the commands reach the rig's ModemManager
    // instance.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_rig->busAddress());
    process.setProcessEnvironment(env);
    // Merges stderr into the output, so error names such as IncorrectPassword show up in the
    // returned text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("mmcli"), args);
    // Waits up to 60 s, which is as long as the scan's --timeout=60. On a timeout `ok` is false,
    // and whatever output was read so far is still returned.
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Strips ANSI colour sequences such as "\x1b[32m", so that field() and contains() see plain
    // text.
    static const QRegularExpression colour(QStringLiteral("\x1b\\[[0-9;]*m"));
    return QString::fromUtf8(process.readAll()).remove(colour);
}

QString tst_cardsim_modemmanager::modem(const QStringList& args, bool* ok)
{
    return mmcli(QStringList{QStringLiteral("-m"), m_rig->modemPath()} + args, ok);
}

// "  Status   |    unlock retries: sim-pin (3), ..." -> the value after "<name>: ".
QString tst_cardsim_modemmanager::field(const QString& output, const QString& name)
{
    // Matches a pipe, any spaces, then the escaped name and ": ", and captures up to the end of
    // the line, since MultilineOption makes $ match at each line end. The pipe anchor keeps
    // "state" from matching "power state". Only the first match counts.
    const QRegularExpression line(QStringLiteral("\\|\\s*%1: (.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(output).captured(1).trimmed();
}

QStringList tst_cardsim_modemmanager::receivedTexts()
{
    // Only paths followed by "(received)" are taken, so the sent and stored messages from other
    // cases are left out.
    static const QRegularExpression received(
        QStringLiteral("(/org/freedesktop/ModemManager1/SMS/\\d+) \\(received\\)"));
    QStringList texts;
    // Each listed message costs one more mmcli run to read its text, and the QTRY loops repeat all
    // of this on each poll.
    for (const auto& match : received.globalMatch(modem({QStringLiteral("--messaging-list-sms")})))
        texts.append(field(mmcli({QStringLiteral("-s"), match.captured(1)}), QStringLiteral("text")));
    return texts;
}

// Runs before any PIN is entered, so the modem must still be locked with the full three PIN
// attempts left.
void tst_cardsim_modemmanager::showsTheCardAndItsSim()
{
    const QString shown = modem({});
    QCOMPARE(field(shown, QStringLiteral("plugin")), QStringLiteral("generic"));
    QCOMPARE(field(shown, QStringLiteral("equipment id")), QStringLiteral("356938035643809"));
    QCOMPARE(field(shown, QStringLiteral("state")), QStringLiteral("locked"));
    QVERIFY2(field(shown, QStringLiteral("unlock retries")).startsWith(QLatin1String("sim-pin (3), sim-puk (10)")),
             qPrintable(shown));
    // Checked as a substring because the expected text spans two labels on one line.
    QVERIFY2(shown.contains(QLatin1String("supported: allowed: 2g, 3g; preferred: none")), qPrintable(shown));
    const QString simPath = field(shown, QStringLiteral("primary sim path"));
    QVERIFY2(!simPath.isEmpty(), qPrintable(shown));
    const QString sim = mmcli({QStringLiteral("-i"), simPath});
    QCOMPARE(field(sim, QStringLiteral("iccid")), QStringLiteral("89860099887766554433"));
    QCOMPARE(field(sim, QStringLiteral("operator name")), QStringLiteral("Kelmora Mobile"));
    QCOMPARE(field(sim, QStringLiteral("emergency numbers")), QStringLiteral("112, 911"));
}

void tst_cardsim_modemmanager::wrongPinCostsAnAttemptRightPinUnlocks()
{
    const QString simPath = field(modem({}), QStringLiteral("primary sim path"));
    bool ok = true;
    // mmcli must both fail and name the error, and the retries then drop from 3 to 2.
    const QString refused = mmcli({QStringLiteral("-i"), simPath, QStringLiteral("--pin=0000")}, &ok);
    QVERIFY2(!ok && refused.contains(QLatin1String("IncorrectPassword")), qPrintable(refused));
    QVERIFY(field(modem({}), QStringLiteral("unlock retries")).startsWith(QLatin1String("sim-pin (2)")));
    const QString unlocked = mmcli({QStringLiteral("-i"), simPath, QStringLiteral("--pin=1234")}, &ok);
    QVERIFY2(ok, qPrintable(unlocked));
    QString why;
    // The modem is enabled only once the rig reports Disabled after the unlock, and registration
    // is awaited before the fields are read.
    QVERIFY2(m_rig->waitForState(ModemManagerRig::Disabled, &why), qPrintable(why));
    const QString enabled = modem({QStringLiteral("--enable")}, &ok);
    QVERIFY2(ok, qPrintable(enabled));
    QVERIFY2(m_rig->waitForState(ModemManagerRig::Registered, &why), qPrintable(why));
    const QString shown = modem({});
    QCOMPARE(field(shown, QStringLiteral("registration")), QStringLiteral("home"));
    QCOMPARE(field(shown, QStringLiteral("operator name")), QStringLiteral("Kelmora Mobile"));
    // The own number must match the [card] number in the scenario.
    QCOMPARE(field(shown, QStringLiteral("own")), QStringLiteral("+8613912345678"));
    QCOMPARE(field(shown, QStringLiteral("access tech")), QStringLiteral("umts"));
}

void tst_cardsim_modemmanager::messageToOwnNumberComesBack_data()
{
    // Each row runs the send-and-receive case once: plain ASCII, and text that needs UCS2.
    QTest::addColumn<QString>("text");
    QTest::newRow("GSM 7-bit") << QStringLiteral("hello there");
    QTest::newRow("Chinese, UCS2") << QStringLiteral("你好，世界");
}

// cardsim delivers a message sent to its own number back to itself: sent through ModemManager, it returns as a
// received one with the same text.
void tst_cardsim_modemmanager::messageToOwnNumberComesBack()
{
    QFETCH(QString, text);
    bool ok = false;
    // The text goes into the argument inside single quotes.
    const QString created =
        modem({QStringLiteral("--messaging-create-sms=text='%1',number='+8613912345678'").arg(text)}, &ok);
    QVERIFY2(ok, qPrintable(created));
    const QString path =
        QRegularExpression(QStringLiteral("(/org/freedesktop/ModemManager1/SMS/\\d+)")).match(created).captured(1);
    const QString sent = mmcli({QStringLiteral("-s"), path, QStringLiteral("--send")}, &ok);
    QVERIFY2(ok, qPrintable(sent));
    QCOMPARE(field(mmcli({QStringLiteral("-s"), path}), QStringLiteral("state")), QStringLiteral("sent"));
    // The message comes back asynchronously, so the received list is polled for up to 10 s for
    // exactly this text, which also checks that the encoding survives the round trip.
    QTRY_VERIFY_WITH_TIMEOUT(receivedTexts().contains(text), 10000);
}

void tst_cardsim_modemmanager::storedMessageIsDeleted()
{
    bool ok = false;
    const QString created =
        modem({QStringLiteral("--messaging-create-sms=text='kept for later',number='+8613800000000'")}, &ok);
    QVERIFY2(ok, qPrintable(created));
    const QString path =
        QRegularExpression(QStringLiteral("(/org/freedesktop/ModemManager1/SMS/\\d+)")).match(created).captured(1);
    // Writes to SIM storage instead of sending, which the rig must see as exactly one +CMGW.
    const QString stored = mmcli({QStringLiteral("-s"), path, QStringLiteral("--store-in-storage=sm")}, &ok);
    QVERIFY2(ok, qPrintable(stored));
    const QString shown = mmcli({QStringLiteral("-s"), path});
    QCOMPARE(field(shown, QStringLiteral("state")), QStringLiteral("stored"));
    QCOMPARE(field(shown, QStringLiteral("storage")), QStringLiteral("sm"));
    QCOMPARE(m_rig->sim().count(QStringLiteral("+CMGW")), 1);
    const QString deleted = modem({QStringLiteral("--messaging-delete-sms=") + path}, &ok);
    QVERIFY2(ok, qPrintable(deleted));
    // The trailing space stops, for example, ".../SMS/1" from matching ".../SMS/10" in the list.
    QVERIFY(!modem({QStringLiteral("--messaging-list-sms")}).contains(path + QLatin1Char(' ')));
    QCOMPARE(m_rig->sim().count(QStringLiteral("+CMGD")), 1);
}

void tst_cardsim_modemmanager::arrivingMessageShowsUp()
{
    // Injects the PDU into the card as an unsolicited arrival. The expected text is the PDU's
    // decoded content.
    QVERIFY(m_rig->sim().steer(QStringLiteral("sms ") + QString::fromLatin1(kArrivingPdu)));
    QTRY_VERIFY_WITH_TIMEOUT(receivedTexts().contains(QStringLiteral("您好，欢迎使用数据卡服务。本月流量套餐已生效。")),
                             10000);
}

void tst_cardsim_modemmanager::ussdAndNetworkScan()
{
    bool ok = false;
    // The reply must be the scenario's ussd text, quoted as mmcli prints it.
    const QString ussd = modem({QStringLiteral("--3gpp-ussd-initiate=*100#")}, &ok);
    QVERIFY2(ok && ussd.contains(QLatin1String("'Your balance is 12.50 CNY.'")), qPrintable(ussd));
    // The scenario delays the scan by scan_ms = 300. Both operators must be listed with the status
    // the scenario gives them.
    const QString scan = modem({QStringLiteral("--3gpp-scan"), QStringLiteral("--timeout=60")}, &ok);
    QVERIFY2(ok, qPrintable(scan));
    QVERIFY2(scan.contains(QLatin1String("46000 - Kelmora Mobile (umts, current)")), qPrintable(scan));
    QVERIFY2(scan.contains(QLatin1String("46001 - Other Net (umts, available)")), qPrintable(scan));
}

// ModemManager dials on the card's PPP port and, once it answers CONNECT, reports the bearer connected with the
// "ppp" method: pppd is NetworkManager's to run. Disconnecting deactivates the context on the control port
// (+CGACT=0,<cid>: there is no DTR to drop on a pseudo-terminal), so the modem port takes the second dial.
void tst_cardsim_modemmanager::connectsAgainAfterDisconnecting()
{
    // A second round checks that, after the disconnect, the port can dial again.
    for (int round = 1; round <= 2; ++round) {
        bool ok = false;
        const QString connected = modem({QStringLiteral("--simple-connect=apn=internet")}, &ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(connected)));
        // The bearer path is read from the modem's "paths" line, using the first match.
        const QString bearerPath = field(modem({}), QStringLiteral("paths"));
        QVERIFY(bearerPath.startsWith(QLatin1String("/org/freedesktop/ModemManager1/Bearer/")));
        const QString bearer = mmcli({QStringLiteral("-b"), bearerPath});
        QCOMPARE(field(bearer, QStringLiteral("connected")), QStringLiteral("yes"));
        QCOMPARE(field(bearer, QStringLiteral("apn")), QStringLiteral("internet"));
        QCOMPARE(field(bearer, QStringLiteral("method")), QStringLiteral("ppp"));
        QCOMPARE(m_rig->modemState(), int(ModemManagerRig::Connected));
        const QString disconnected = modem({QStringLiteral("--simple-disconnect")}, &ok);
        QVERIFY2(ok, qPrintable(disconnected));
        // The same bearer object must report itself disconnected, not just the simple-disconnect
        // call succeed.
        QCOMPARE(field(mmcli({QStringLiteral("-b"), bearerPath}), QStringLiteral("connected")), QStringLiteral("no"));
    }
    // Each round's disconnect sends +CGACT, so at least two are expected; ">=" allows for any
    // more.
    QVERIFY(m_rig->sim().count(QStringLiteral("+CGACT")) >= 2);
}

// Everything the rig started ends here, and its /dev links go, whether the cases passed or not.
void tst_cardsim_modemmanager::cleanupTestCase()
{
    // m_rig is null if initTestCase skipped before creating it; reset() on a null pointer does
    // nothing.
    m_rig.reset();
}

// Builds main() around a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_cardsim_modemmanager)
#include "tst_cardsim_modemmanager.moc"
