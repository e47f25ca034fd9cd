// Debian's gammu, an SMS client written without any knowledge of this project, against the card simulator
// over its pseudo-terminal: what gammu needs of a card, the simulator must answer as a real card does.
#include "CardSimProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kScenario = R"(
[card]
manufacturer = QEL
model = QEL H21 HSPA USB Modem
imei = 356938035643809
imsi = 699680123456789
number = +69968123000
smsc = +69968000100
signal = 22
deliver_ms = 20

[network]
registration = home

[operator 69968]
long = Kelmora Mobile
short = Kelmora
status = current
act = 2

[contact 1]
number = +69968123001
name = 张伟

[contact 2]
number = 10086
name = Alice Chen

# GSM 7-bit: "Meeting moved to 3pm, room 204. See you there!"
[message 1]
stat = 1
pdu = 07919669080001F0040B919669183200F20000622130415021232ECD72999E769F41EDB7BD4C06D1DFA019BCCD02C9DFEF364806A3B940D37219947FD7417474595E0E01

# UCS2: "您好，欢迎使用数据卡服务。本月流量套餐已生效。"
[message 2]
stat = 0
pdu = 07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570636E5361670D52A13002672C67086D4191CF595799105DF2751F65483002
)";

// exitCode stays -1 whenever gammu did not start, ran past its limit or crashed, so a
// default-built result reads as failure with empty output.
struct Gammu {
    int exitCode = -1;
    QString output;
};

} // namespace

class tst_e2e_gammu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void command_data();
    void command();
    void longUnicodeMessageToOwnNumberReadBackJoined();
    void savedMessageIsAnUnsentDraft();

private:
    // Runs gammu with the per-test gammurc, writes input to its standard input and closes it, so a
    // text command reading its message from stdin sees the end of it.
    Gammu gammu(const QStringList& args, const QByteArray& input = {});

    QString m_gammu;
    // Both the directory and the simulator are built anew in init() for every test, so each test
    // starts from the scenario's own storage and messages saved or sent earlier do not carry over.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CardSimProcess> m_sim;
};

void tst_e2e_gammu::initTestCase()
{
    m_gammu = QStandardPaths::findExecutable(QStringLiteral("gammu"));
    QVERIFY2(!m_gammu.isEmpty(), "gammu is not installed: run scripts/install-deps");
}

void tst_e2e_gammu::init()
{
    // The directory holds the scenario file the simulator is started with and the gammurc every
    // gammu run is pointed at.
    m_dir = std::make_unique<QTemporaryDir>();
    QFile scenario(m_dir->filePath(QStringLiteral("card.scn")));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    scenario.write(kScenario);
    scenario.close();
    m_sim = std::make_unique<CardSimProcess>();
    QString error;
    QVERIFY2(m_sim->start(scenario.fileName(), {}, &error), qPrintable(error));
    QFile config(m_dir->filePath(QStringLiteral("gammurc")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Points gammu at the simulator's control port and has it speak plain AT commands to it.
    config.write("[gammu]\ndevice = " + m_sim->controlPort().toLocal8Bit() + "\nconnection = at\n");
}

void tst_e2e_gammu::cleanup()
{
    // The simulator is stopped before the directory holding its scenario file and gammu's config
    // goes away.
    m_sim.reset();
    m_dir.reset();
}

Gammu tst_e2e_gammu::gammu(const QStringList& args, const QByteArray& input)
{
    QProcess process;
    // Merged channels let the expected patterns match whatever gammu prints on either stream, and
    // readAll returns both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_gammu, QStringList{QStringLiteral("-c"), m_dir->filePath(QStringLiteral("gammurc"))} + args);
    if (!process.waitForStarted(5000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    // A hung gammu is killed after 30 s; the row then fails with exit code -1 and whatever it
    // printed so far.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(3000);
        return {-1, QString::fromUtf8(process.readAll())};
    }
    // A crash counts as -1 even though QProcess may still report an exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

void tst_e2e_gammu::command_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    // The patterns are regular expressions, so literal dots and plus signs are escaped, as in
    // "\\+69968123001".
    QTest::addColumn<QStringList>("expected"); // patterns the output must match
    QTest::newRow("identify") << QStringList{"identify"} << QByteArray()
                              << QStringList{"Manufacturer\\s*: QEL", "IMEI\\s*: 356938035643809",
                                             "SIM IMSI\\s*: 699680123456789"};
    QTest::newRow("networkinfo") << QStringList{"networkinfo"} << QByteArray()
                                 << QStringList{"Network state\\s*: home network", "LAC 00C3",
                                                "Name in phone\\s*: \"Kelmora Mobile\"",
                                                "Packet network state\\s*: home network", "GPRS\\s*: attached"};
    QTest::newRow("getallsms") << QStringList{"getallsms"} << QByteArray()
                               << QStringList{"Meeting moved to 3pm, room 204\\. See you there!",
                                              "您好，欢迎使用数据卡服务。本月流量套餐已生效。", "Status\\s*: UnRead",
                                              "2 SMS parts in 2 SMS sequences"};
    QTest::newRow("getallmemory SM") << QStringList{"getallmemory", "SM"} << QByteArray()
                                     << QStringList{"\"\\+69968123001\"", "\"张伟\"", "\"10086\"", "\"Alice Chen\""};
    QTest::newRow("sendsms") << QStringList{"sendsms", "TEXT", "+69968123001"} << QByteArray("Hello from gammu")
                             << QStringList{"Sending SMS 1/1.*OK, message reference="};
    // With signal = 22, the usual +CSQ mapping gives -113 + 2 × 22 = -69 dBm, and "2 used" counts
    // the two stored messages.
    QTest::newRow("monitor 1") << QStringList{"monitor", "1"} << QByteArray()
                               << QStringList{"Signal strength\\s*: -69 dBm", "Network state\\s*: home network",
                                              "SIM SMS status\\s*: 2 used",
                                              "Enabling info about incoming SMS\\s*: No error"};
}

void tst_e2e_gammu::command()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    const Gammu run = gammu(args, input);
    // On failure the whole output is shown, which is the only trace of what gammu asked the card.
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    for (const QString& pattern : expected)
        QVERIFY2(run.output.contains(QRegularExpression(pattern)),
                 qPrintable(pattern + QLatin1String("\n") + run.output));
}

// A 300-character Unicode text goes out in five parts; the network brings each part back to the card, and
// gammu joins them again.
void tst_e2e_gammu::longUnicodeMessageToOwnNumberReadBackJoined()
{
    // Appends numbered sentences, each tagged with the length so far, until at least 300
    // characters, then cuts to exactly 300. At 67 UCS2 characters per linked part that is 4 × 67 =
    // 268 plus 32, five parts.
    QString text;
    while (text.size() < 300)
        text += QStringLiteral("长短信分段测试，第%1句。").arg(text.size());
    text.truncate(300);
    // +69968123000 is the card's own number in the scenario, so every part comes back to the same
    // card.
    const Gammu sent = gammu({"sendsms", "TEXT", "+69968123000", "-unicode", "-autolen", "300"}, text.toUtf8());
    QVERIFY2(sent.exitCode == 0, qPrintable(sent.output));
    QVERIFY2(sent.output.contains(QStringLiteral("Sending SMS 5/5")), qPrintable(sent.output));
    // Five parts at 20 ms each need about 100 ms; 300 ms leaves room on a loaded machine.
    QTest::qWait(300); // the simulator delivers each part after 20 ms
    // The joined text is only found if gammu links all five received parts back into one message.
    const Gammu read = gammu({"geteachsms"});
    QVERIFY2(read.exitCode == 0, qPrintable(read.output));
    QVERIFY2(read.output.contains(text), qPrintable(read.output));
}

// savesms writes a message to the card's storage (+CMGW) without sending it; the list shows it as an
// unsent draft in the outbox.
void tst_e2e_gammu::savedMessageIsAnUnsentDraft()
{
    const Gammu saved = gammu({"savesms", "TEXT", "-folder", "2", "-unsent", "-text", "Draft for later"});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.output));
    const Gammu list = gammu({"getallsms"});
    QVERIFY2(list.exitCode == 0, qPrintable(list.output));
    // The lazy (.*\\n)*? skips the lines between the Outbox header and the first UnSent status,
    // which must be followed by a blank line and the draft's text.
    const QRegularExpression draft(
        QStringLiteral("folder \"Outbox\".*\\n(.*\\n)*?Status\\s*: UnSent\\n\\nDraft for later"));
    QVERIFY2(list.output.contains(draft), qPrintable(list.output));
}

// Runs the tests without a GUI application object, which gammu and the simulator never need.
QTEST_GUILESS_MAIN(tst_e2e_gammu)
#include "tst_e2e_gammu.moc"
