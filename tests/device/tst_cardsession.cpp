#include "AppSettings.h"
#include "CardFixture.h"
#include "CardResults.h"
#include "Dialler.h"
#include "SmsSubmit.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Every DevCommand command driven through a replayed card: the exact AT commands sent, the result
// decoded, the card's errors mapped.
class tst_cardsession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readMessages();
    void readMessagesErrors_data();
    void readMessagesErrors();
    void sendMessages_data();
    void sendMessages();
    void sendRefusesBeforeSendingAnything_data();
    void sendRefusesBeforeSendingAnything();
    void deleteSimEntry_data();
    void deleteSimEntry();
    void dial();
    void dialProfiles_data();
    void dialProfiles();
    void settings_data();
    void settings();
    void unknownCommandsSendNothing();
    void pinEntry_data();
    void pinEntry();
    void pinState_data();
    void pinState();
    void attempts_data();
    void attempts();
    void readyToSend_data();
    void readyToSend();
    void identityAndSignal();
    void registrationAndScan();
    void registrationDomains();
    void cardState_data();
    void cardState();
    void phonebook();
    void deleteMessageOfTheLastRead();
    void serviceCentre();
    void ussd_data();
    void ussd();
    void notifications();
    void sessionStartRoutesNewMessages_data();
    void sessionStartRoutesNewMessages();
    void pinDigitsNeverReachTheLog();

private:
    QTemporaryDir m_dir;
};

using Bytes = QList<QByteArray>;

namespace {

const QByteArray kHello = "07912143658709F1040B918100551512F20000111010214365000AE8329BFD4697D9EC37";
const QByteArray kPart1 =
    "07912160130320F5440B916171056429F5000021405291650569A00500034C0201A9E8F41C949E83C2207B599E07B1DFEE33885E9ED341E4F2"
    "3C"
    "7D7697C920FA1B54C697E5E3F4BC0C6AD7D9F434081E96D341E3303C2C4EB3D3F4BC0B94A483E6E8779D4D06CDD1EF3BA80E0785E7A0B7BB0C"
    "6A"
    "97E7F3F0B9CC02B9DF7450780EA2DFDF2C50780EA2A3CBA0BA9B5C96B3F369F71954768FDFE4B4FB0C9297E1F2F2BCECA6CF41";
const QByteArray kPart2 =
    "07912160130320F6440B916171056429F5000021405291651569320500034C0202E9E8301D44479741F0B09C3E0785E56"
    "590BCCC0ED3CB6410FD0D7ABBCBA0B0FB4D4797E52E10";
const QByteArray kLonelyPart =
    "07919471227210244405852122F039F101506271217180A005000319020198E9B2B82C0759DFE4B0F9ED2EB7967537B9CC02B5D37450122D2F"
    "CB41EE303DFD7687D96537881A96A7CD6F383DFD7683F46134BBEC064DD36550DA0D22A7CBF3721BE42CD3F5A0198B56036DCA20B8FC0D6A0A"
    "4170767D0EAAE540433A082E7F83A6E5F93CFD76BB40D7B2DB0D9AA6CB2072BA3C2F83926EF31BE44E8FD17450BB8C9683CA";
const QByteArray kStoredSubmit = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
const QByteArray kReport = "07914356060013F1065A098136397339F7219011700463802190117004638030";
const QByteArray kHelloSubmit = "0001000B916407281553F800000AE8329BFD4697D9EC37";

QString text16(const DevChar* p)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p));
}

class RecordingDialler final : public Dialler
{
public:
    int connect(const DialRequest& r) override
    {
        requests.append(r);
        return DEV_OK;
    }
    int hangUp() override
    {
        ++hangUps;
        return DEV_OK;
    }
    bool isUp() override { return !requests.isEmpty() && hangUps == 0; }
    QList<DialRequest> requests;
    int hangUps = 0;
};

DevMessageRecord sendRecord(const QString& number, const QString& text, std::vector<QString>& keep)
{
    keep.push_back(number);
    keep.push_back(text);
    DevMessageRecord r{};
    r.number = reinterpret_cast<const DevChar*>(keep[keep.size() - 2].utf16());
    r.text = reinterpret_cast<const DevChar*>(keep.back().utf16());
    r.kind = DEV_SEND_KIND;
    r.sendFlag = 4;
    return r;
}

} // namespace

void tst_cardsession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir::setCurrent(m_dir.path());
}

void tst_cardsession::readMessages()
{
    CardFixture card;
    card.ok("AT+CMGF=0");
    card.ok("AT+CMGL=4,1", {"+CMGL: 1,1,,28", kHello, "+CMGL: 2,0,,159", kPart1.left(100), kPart1.mid(100),
                            "+CMGL: 3,1,,63", kPart2, "+CMGL: 4,0,,156", kLonelyPart, "+CMGL: 5,3,,23", kStoredSubmit,
                            "+CMGL: 6,1,,24", kReport, "+CMGL: 7,1,,28", kHello.left(40)});
    DevMessageRecord* records = nullptr;
    int count = -1;
    QCOMPARE(card.session.read(DEV_READ_MESSAGES, &records, &count), DEV_OK);
    QCOMPARE(card.sent(), (Bytes{"AT+CMGF=0", "AT+CMGL=4,1"}));
    // The incomplete message, the status report and the cut-off PDU are not records.
    QCOMPARE(count, 3);
    QCOMPARE(records[0].status, 1);
    QCOMPARE(text16(records[0].number), QString("+18005551212"));
    QCOMPARE(text16(records[0].text), QString("hellohello"));
    QCOMPARE(text16(records[0].time), QString("2011-01-01 12:34:56"));
    QCOMPARE((QList<int>{records[0].word0, records[0].word1}), (QList<int>{1, 1}));
    QCOMPARE(records[1].status, 2); // one unread part makes the joined message unread
    QCOMPARE((QList<int>{records[1].word0, records[1].word1}), (QList<int>{2, 2}));
    QVERIFY(text16(records[1].text).startsWith("This is a very long test"));
    QVERIFY(text16(records[1].text).endsWith("represents that the parts are related to one another. "));
    QCOMPARE(text16(records[1].time), QString("2012-04-25 19:56:50"));
    QCOMPARE(records[2].status, 3);
    QCOMPARE(text16(records[2].number), QString("+46708251358"));
    QCOMPARE(text16(records[2].time), QString());
    // The next read is one round trip: the session's card is still in PDU mode.
    card.ok("AT+CMGL=4,1");
    QCOMPARE(card.session.read(DEV_READ_MESSAGES, &records, &count), DEV_OK);
    QCOMPARE(card.sent().mid(2), Bytes{"AT+CMGL=4,1"});
    QCOMPARE(count, 0);
}

void tst_cardsession::readMessagesErrors_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("SIM busy on +CMGF") << Bytes{"AT+CMGF=0", "\r\n+CMS ERROR: 314\r\n"} << int(DEV_CMS_SIM_BUSY);
    QTest::newRow("+CMGL unanswered: a fault, not a refused mode")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "-"} << int(DEV_ERR_TIMEOUT);
    QTest::newRow("empty storage") << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", ""} << int(DEV_OK);
    QTest::newRow("empty storage answered with invalid memory index")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 321\r\n"} << int(DEV_OK);
    QTest::newRow("another message error is a failure")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 320\r\n"} << int(DEV_CMS_MEMORY_FAILURE);
    QTest::newRow("a card without the status-keeping mode is asked the plain way")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\n+CMS ERROR: 304\r\n", "AT+CMGL=4", ""} << int(DEV_OK);
    QTest::newRow("a bare ERROR to the mode too")
        << Bytes{"AT+CMGF=0", "", "AT+CMGL=4,1", "\r\nERROR\r\n", "AT+CMGL=4", "\r\n+CMS ERROR: 321\r\n"}
        << int(DEV_OK);
}

void tst_cardsession::readMessagesErrors()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    DevMessageRecord* records = nullptr;
    int count = -1;
    QTEST(card.session.read(DEV_READ_MESSAGES, &records, &count), "result");
    QCOMPARE(count, 0);
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::sendMessages_data()
{
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    const QByteArray ok = "\r\n+CMGS: 7\r\n\r\nOK\r\n";
    QTest::newRow("one GSM message") << false << QStringList{"hellohello"}
                                     << Bytes{"AT+CMGF=0", "", "AT+CMGS=22", "\r\n> ", kHelloSubmit + "\x1a", ok}
                                     << int(DEV_OK);
    QByteArray reported = kHelloSubmit;
    reported.replace(2, 2, "21");
    QTest::newRow("status report requested while reports are on")
        << true << QStringList{"hellohello"}
        << Bytes{"AT+CNMI=2,1,0,1,0", "", "AT+CMGF=0", "", "AT+CMGS=22", "\r\n> ", reported + "\x1a", ok}
        << int(DEV_OK);
    QTest::newRow("the network refuses the first, the second still goes")
        << false << QStringList{"hellohello", "hellohello"} << Bytes{"AT+CMGF=0",           "",
                                                                     "AT+CMGS=22",          "\r\n> ",
                                                                     kHelloSubmit + "\x1a", "\r\n+CMS ERROR: 38\r\n",
                                                                     "AT+CMGS=22",          "\r\n> ",
                                                                     kHelloSubmit + "\x1a", ok}
        << int(DEV_CMS_NETWORK_OUT_OF_ORDER);
    Bytes twoLong{"AT+CMGF=0", ""};
    for (const int reference : {0x42, 0x43}) {
        for (const SubmitPart& part : encodeSubmitPdus({"+46708251358", QString(170, 'r'), false, -1, reference}).parts)
            twoLong << "AT+CMGS=" + QByteArray::number(part.tpduLength) << "\r\n> "
                    << part.pdu.toHex().toUpper() + "\x1a" << ok;
    }
    QTest::newRow("long messages take one concatenation reference each, in turn")
        << false << QStringList{QString(170, 'r'), QString(170, 'r')} << twoLong << int(DEV_OK);
    QTest::newRow("no prompt: the batch stops")
        << false << QStringList{"hellohello", "hellohello"} << Bytes{"AT+CMGF=0", "", "AT+CMGS=22", "-", "\x1b", "-"}
        << int(DEV_ERR_TIMEOUT);
}

void tst_cardsession::sendMessages()
{
    QFETCH(bool, reports);
    QFETCH(QStringList, texts);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    if (reports)
        QCOMPARE(card.session.systemSetting(DEV_SET_REPORTS_ON, nullptr), DEV_OK);
    std::vector<QString> keep;
    keep.reserve(16);
    std::vector<DevMessageRecord> records;
    for (const QString& t : texts)
        records.push_back(sendRecord("+46708251358", t, keep));
    QTEST(card.session.write(DEV_WRITE_SEND_MESSAGES, records.data(), static_cast<int>(records.size())), "result");
    QVERIFY(card.fake.transcriptDone());
    QVERIFY(card.fake.unexpected().isEmpty());
}

void tst_cardsession::sendRefusesBeforeSendingAnything_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("second record without a number") << ""
                                                    << "hi" << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("second record needs 256 parts")
        << "10086" << QString(255 * 153 + 1, 'x') << int(DEV_ERR_TEXT_TOO_LONG);
}

void tst_cardsession::sendRefusesBeforeSendingAnything()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    CardFixture card;
    std::vector<QString> keep;
    keep.reserve(8);
    DevMessageRecord records[] = {sendRecord("10086", "first", keep), sendRecord(number, text, keep)};
    QTEST(card.session.write(DEV_WRITE_SEND_MESSAGES, records, 2), "result");
    QCOMPARE(card.sent(), Bytes{});
}

void tst_cardsession::deleteSimEntry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("entry 5") << int(DEV_SIM_ENTRY_KIND) << 5 << Bytes{"AT+CPBS=\"SM\"", "", "AT+CPBW=5", ""} << 0;
    QTest::newRow("invalid index") << int(DEV_SIM_ENTRY_KIND) << 300
                                   << Bytes{"AT+CPBS=\"SM\"", "", "AT+CPBW=300", "\r\n+CME ERROR: 21\r\n"}
                                   << int(DEV_CME_INVALID_INDEX);
    QTest::newRow("position 0 is refused") << int(DEV_SIM_ENTRY_KIND) << 0 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("wrong record kind") << 31 << 1 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::deleteSimEntry()
{
    QFETCH(int, kind);
    QFETCH(int, position);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    DevSimEntryRecord entry{kind, position};
    QTEST(card.session.write(DEV_WRITE_DELETE_SIM_ENTRY, &entry, 0), "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
}

void tst_cardsession::dial()
{
    const std::u16string entry = u"MyKelmora";
    const std::u16string number = u"*99#";
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.entry = reinterpret_cast<const DevChar*>(entry.c_str());
    connect.number = reinterpret_cast<const DevChar*>(number.c_str());
    {
        CardFixture card; // pppd is not there: an honest failure after the card's side
        card.ok("AT+CPIN?", {"+CPIN: READY"});
        qputenv("CARDSUITE_PPPD", "/nonexistent/pppd");
        QCOMPARE(card.session.write(DEV_WRITE_DIAL, &connect, 0), DEV_ERR_PPPD_MISSING);
    }
    QSettings profile("Profile.ini", QSettings::IniFormat);
    profile.setValue("Other/default", "0");
    profile.setValue("Kelmora/default", "1");
    profile.setValue("Kelmora/autoApn", "0");
    profile.setValue("Kelmora/apn", "cmnet");
    profile.setValue("Kelmora/user", "u");
    profile.setValue("Kelmora/passWord", "p");
    profile.sync();
    RecordingDialler dialler;
    setDialler(&dialler);
    {
        CardFixture card;
        card.script({"AT+CPIN?", "+CPIN: READY", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", ""});
        QCOMPARE(card.session.write(DEV_WRITE_DIAL, &connect, 0), DEV_OK);
        QCOMPARE(dialler.requests.size(), 1);
        const DialRequest& r = dialler.requests[0];
        QCOMPARE((QStringList{r.modemPort, r.number, r.apn, r.user, r.password}),
                 (QStringList{"/dev/ttyUSB0", "*99#", "cmnet", "u", "p"}));
        DevDialRecord hangUp{};
        hangUp.operation = DEV_DIAL_HANGUP;
        QCOMPARE(card.session.write(DEV_WRITE_DIAL, &hangUp, 0), DEV_OK);
        QCOMPARE(dialler.hangUps, 1);
    }
    {
        CardFixture card; // a locked SIM never reaches the dialler
        card.ok("AT+CPIN?", {"+CPIN: SIM PIN"});
        QCOMPARE(card.session.write(DEV_WRITE_DIAL, &connect, 0), int(DEV_CME_SIM_PIN_REQUIRED));
        QCOMPARE(dialler.requests.size(), 1);
    }
    setDialler(nullptr);
    QFile::remove("Profile.ini");
}

// What reaches the card and the dialler for the default profile of Profile.ini. The default profile's
// made-up login (marten / 480317) is stored with a dynamic APN: the provider database's login of the APN it
// finds for the SIM is used instead, and none when the operator is not listed.
void tst_cardsession::dialProfiles_data()
{
    QTest::addColumn<QStringList>("profile"); // autoApn, apn, authType, ipType ("-": key missing)
    QTest::addColumn<Bytes>("script");        // after AT+CPIN?
    QTest::addColumn<QStringList>("request"); // apn, user, password, authType, pdpType

    const QByteArray dt = "262011234567890";
    QTest::newRow("dynamic: the database's APN and login, not the stored one")
        << QStringList{"1", "", "4", "-"}
        << Bytes{"AT+CIMI", dt, "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"internet.t-d1.de\"", ""}
        << QStringList{"internet.t-d1.de", "", "t-d1", "4", "IP"};
    QTest::newRow("dynamic: the chosen APN brings its own user")
        << QStringList{"1", "internet.t-mobile", "4", "-"}
        << Bytes{"AT+CIMI", dt, "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"internet.t-mobile\"", ""}
        << QStringList{"internet.t-mobile", "t-mobile", "tm", "4", "IP"};
    QTest::newRow("dynamic, operator not listed: the card's context and no login")
        << QStringList{"1", "", "4", "-"} << Bytes{"AT+CIMI", "699680123456789"} << QStringList{"", "", "", "4", "IP"};
    QTest::newRow("dynamic, operator not listed, dual stack: only the PDP type is set")
        << QStringList{"1", "", "4", "IPV4V6"}
        << Bytes{"AT+CIMI", "699680123456789", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IPV4V6\",\"\"", ""}
        << QStringList{"", "", "", "4", "IPV4V6"};
    QTest::newRow("static: the stored login, PAP only, IPv6")
        << QStringList{"0", "corp.example", "1", "ipv6"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IPV6\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "1", "IPV6"};
    QTest::newRow("static without authentication")
        << QStringList{"0", "corp.example", "0", "IP"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "0", "IP"};
    QTest::newRow("no authType written: PAP or CHAP")
        << QStringList{"0", "corp.example", "-", "-"}
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"corp.example\"", ""}
        << QStringList{"corp.example", "marten", "480317", "4", "IP"};
}

void tst_cardsession::dialProfiles()
{
    QFETCH(QStringList, profile);
    QFETCH(Bytes, script);
    QFETCH(QStringList, request);
    QFile::remove("Profile.ini");
    writeDefaultProfile("Profile.ini");
    {
        QSettings ini("Profile.ini", QSettings::IniFormat);
        const char* keys[] = {"autoApn", "apn", "authType", "ipType"};
        for (int i = 0; i < 4; ++i) {
            const QString key = QStringLiteral("Kelmora/") + QLatin1String(keys[i]);
            if (profile[i] == "-")
                ini.remove(key);
            else
                ini.setValue(key, profile[i]);
        }
    }
    const std::u16string number = u"*99#";
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.number = reinterpret_cast<const DevChar*>(number.c_str());
    RecordingDialler dialler;
    setDialler(&dialler);
    CardFixture card;
    card.script(Bytes{"AT+CPIN?", "+CPIN: READY"} + script);
    QCOMPARE(card.session.write(DEV_WRITE_DIAL, &connect, 0), DEV_OK);
    setDialler(nullptr);
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(dialler.requests.size(), 1);
    const DialRequest& r = dialler.requests[0];
    QCOMPARE((QStringList{r.apn, r.user, r.password, QString::number(r.authType), r.pdpType}), request);
    QFile::remove("Profile.ini");
}

void tst_cardsession::settings_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("value");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("reports on") << int(DEV_SET_REPORTS_ON) << 0 << Bytes{"AT+CNMI=2,1,0,1,0", ""} << 0;
    QTest::newRow("reports off") << int(DEV_SET_REPORTS_OFF) << 0 << Bytes{"AT+CNMI=2,1,0,0,0", ""} << 0;
    QTest::newRow("reports on, card refuses")
        << int(DEV_SET_REPORTS_ON) << 0 << Bytes{"AT+CNMI=2,1,0,1,0", "\r\nERROR\r\n"} << int(DEV_ERR_CARD_ERROR);
    QTest::newRow("network ID") << int(DEV_SET_NETWORK_ID) << 46000
                                << Bytes{"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46000\"", ""} << 0;
    QTest::newRow("network ID the network refuses")
        << int(DEV_SET_NETWORK_ID) << 46001
        << Bytes{"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46001\"", "\r\n+CME ERROR: 32\r\n"}
        << int(DEV_CME_EMERGENCY_ONLY);
    QTest::newRow("network ID 0 (text that was no number) is refused")
        << int(DEV_SET_NETWORK_ID) << 0 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("frequency on a maker without a known lock")
        << int(DEV_SET_FREQUENCY) << 10700 << Bytes{"AT+CGMI", "huawei"} << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("frequency on a QEL card")
        << int(DEV_SET_FREQUENCY) << 10700 << Bytes{"AT+CGMI", "QEL", "AT^FREQLOCK=10700", ""} << 0;
    QTest::newRow("negative frequency refused") << int(DEV_SET_FREQUENCY) << -1 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("automatic registration") << int(DEV_SET_NETWORK_AUTO) << 0 << Bytes{"AT+COPS=0", ""} << 0;
    QTest::newRow("validity 167 for later messages") << int(DEV_SET_VALIDITY) << 167 << Bytes{} << 0;
    QTest::newRow("validity 256 refused") << int(DEV_SET_VALIDITY) << 256 << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::settings()
{
    QFETCH(int, cmd);
    QFETCH(int, value);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    QTEST(card.session.systemSetting(cmd, &value), "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
}

void tst_cardsession::unknownCommandsSendNothing()
{
    CardFixture card;
    int value = 0;
    QCOMPARE(card.session.systemSetting(0x39999, &value), int(DEV_ERR_NOT_SUPPORTED));
    QCOMPARE(card.session.read(4, &value, &value), int(DEV_ERR_NOT_SUPPORTED));
    QCOMPARE(card.session.write(24, &value, 0), int(DEV_ERR_NOT_SUPPORTED));
    QVERIFY(card.fake.written().isEmpty());
}

void tst_cardsession::pinEntry_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::newRow("SIM asks for the PIN: enter it")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", ""} << 0;
    QTest::newRow("unlocked SIM: verify by changing to itself")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CPWD=\"SC\",\"7391\",\"7391\"", ""} << 0;
    QTest::newRow("SIM asks for the PUK: unblock")
        << QByteArray("83927461,7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK", "AT+CPIN=\"83927461\",\"7391\"", ""} << 0;
    QTest::newRow("unlocked SIM: change PIN")
        << QByteArray("7391,2468") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CPWD=\"SC\",\"7391\",\"2468\"", ""} << 0;
    QTest::newRow("wrong PIN: the card's error, no second try")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", "\r\n+CME ERROR: 16\r\n"}
        << int(DEV_CME_INCORRECT_PASSWORD);
    QTest::newRow("one code while the SIM wants the PUK: nothing sent")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << int(DEV_CME_SIM_PUK_REQUIRED);
    QTest::newRow("+CPIN? answered without OK")
        << QByteArray("7391") << Bytes{"AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n", "AT+CPIN=\"7391\"", ""} << 0;
    QTest::newRow("letters are not a PIN") << QByteArray("73a1") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("a quote cannot end the AT string")
        << QByteArray("7391\",\"1") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("empty") << QByteArray("") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("PUK with empty new PIN") << QByteArray("83927461,") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("nine digits") << QByteArray("123456789") << Bytes{} << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_cardsession::pinEntry()
{
    QFETCH(QByteArray, text);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    QTEST(card.session.systemSetting(DEV_SET_PIN, text.data()), "result");
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(card.sent().size(), script.size() / 2);
}

void tst_cardsession::pinState_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("state");
    QTest::newRow("PUK required") << Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << 3;
    QTest::newRow("PIN pending means the request is on") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << 2;
    QTest::newRow("ready, request on") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CLCK=\"SC\",2", "+CLCK: 1"} << 2;
    QTest::newRow("ready, request off") << Bytes{"AT+CPIN?", "+CPIN: READY", "AT+CLCK=\"SC\",2", "+CLCK: 0"} << 1;
}

void tst_cardsession::pinState()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    int state = 0;
    QCOMPARE(card.session.systemSetting(DEV_GET_PIN_STATE, &state), DEV_OK);
    QTEST(state, "state");
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::attempts_data()
{
    QTest::addColumn<bool>("puk");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");
    const QByteArray cpinr = "+CPINR: SIM PIN,2,3|+CPINR: SIM PUK,10,10";
    QTest::newRow("PIN from +CPINR") << false << Bytes{"AT+CPINR", cpinr} << 0 << QByteArray("2");
    QTest::newRow("PUK from +CPINR") << true << Bytes{"AT+CPINR", cpinr} << 0 << QByteArray("10");
    QTest::newRow("Huawei without +CPINR")
        << false
        << Bytes{"AT+CPINR", "\r\nCOMMAND NOT SUPPORT\r\n", "AT+CGMI", "huawei", "AT^CPIN?", "^CPIN: READY,,9,1,10,3"}
        << 0 << QByteArray("1");
    QTest::newRow("ZTE PUK") << true << Bytes{"AT+CPINR",         "\r\nERROR\r\n", "AT+CGMI",
                                              "ZTE INCORPORATED", "AT+ZPINPUK=?",  "+ZPINPUK: 3,10"}
                             << 0 << QByteArray("10");
    QTest::newRow("+CPINR lists the PIN alone: the PUK count is not supported")
        << true << Bytes{"AT+CPINR", "+CPINR: SIM PIN,3,3", "AT+CGMI", "Acme"} << int(DEV_ERR_NOT_SUPPORTED)
        << QByteArray("0");
    QTest::newRow("+CPINR without PUK on a card with a vendor count")
        << true << Bytes{"AT+CPINR", "+CPINR: SIM PIN,3,3", "AT+CGMI", "huawei", "AT^CPIN?", "^CPIN: READY,,9,1,10,3"}
        << 0 << QByteArray("9");
    QTest::newRow("unknown maker: not supported, text untouched")
        << false << Bytes{"AT+CPINR", "\r\nERROR\r\n", "AT+CGMI", "Acme"} << int(DEV_ERR_NOT_SUPPORTED)
        << QByteArray("0");
}

void tst_cardsession::attempts()
{
    QFETCH(bool, puk);
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    char preset[] = "0";
    char* text = preset;
    QTEST(card.session.systemSetting(puk ? DEV_GET_PUK_ATTEMPTS : DEV_GET_PIN_ATTEMPTS, &text), "result");
    QTEST(QByteArray(text), "text");
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::readyToSend_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("ready");
    const Bytes ready{"AT+CPIN?", "+CPIN: READY"};
    QTest::newRow("home network") << ready + Bytes{"AT+CREG?",    "+CREG: 2,1", "AT+CGREG?",
                                                   "+CGREG: 2,1", "AT+CEREG?",  "+CEREG: 2,0"}
                                  << 1;
    QTest::newRow("roaming") << ready + Bytes{"AT+CREG?",  "+CREG: 2,5,\"0502\",\"0404736D\"",
                                              "AT+CGREG?", "+CGREG: 2,0",
                                              "AT+CEREG?", "+CEREG: 2,0"}
                             << 1;
    QTest::newRow("searching in every domain")
        << ready + Bytes{"AT+CREG?", "+CREG: 2,2", "AT+CGREG?", "+CGREG: 2,2", "AT+CEREG?", "+CEREG: 2,2"} << 0;
    QTest::newRow("LTE only: packet domain registered, circuit not")
        << ready + Bytes{"AT+CREG?",    "+CREG: 2,0", "AT+CGREG?",
                         "+CGREG: 2,0", "AT+CEREG?",  "+CEREG: 2,1,\"8B37\",\"0A265185\",7"}
        << 1;
    QTest::newRow("a report-mode-1 code in the middle of the reply")
        << ready + Bytes{"AT+CREG?",  "+CREG: 1|+CREG: 2,1,\"8BE3\",\"00002BAF\"",
                         "AT+CGREG?", "\r\nERROR\r\n",
                         "AT+CEREG?", "\r\nERROR\r\n"}
        << 1;
    QTest::newRow("SIM locked: not asked further") << Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << 0;
}

void tst_cardsession::readyToSend()
{
    QFETCH(Bytes, script);
    CardFixture card;
    card.script(script);
    int ready = 7;
    QCOMPARE(card.session.systemSetting(DEV_GET_READY_TO_SEND, &ready), DEV_OK);
    QTEST(ready, "ready");
    QVERIFY(card.fake.transcriptDone());
    // A missing card is a failure, and the answer stays "not ready".
    CardFixture gone;
    gone.fake.vanishWhenDry();
    ready = 7;
    QCOMPARE(gone.session.systemSetting(DEV_GET_READY_TO_SEND, &ready), int(DEV_ERR_CARD_GONE));
}

void tst_cardsession::identityAndSignal()
{
    CardFixture card;
    card.script({"AT+CGMI", "huawei", "AT+CGMM", "E1750", "AT+CGMR", "11.126.03.00.00", "AT+CGSN", "354876023121981",
                 "AT+CIMI", "\r\n+CME ERROR: 11\r\n", "AT+CSQ", "+CSQ: 18,99"});
    DevIdentityRecord id{};
    QCOMPARE(card.session.read(DEV_READ_IDENTITY, &id, nullptr), DEV_OK);
    QCOMPARE(
        (QStringList{text16(id.manufacturer), text16(id.model), text16(id.revision), text16(id.imei), text16(id.imsi)}),
        (QStringList{"huawei", "E1750", "11.126.03.00.00", "354876023121981", ""}));
    DevSignalRecord signal{};
    QCOMPARE(card.session.read(DEV_READ_SIGNAL, &signal, nullptr), DEV_OK);
    QCOMPARE((QList<int>{signal.rssi, signal.ber, signal.dbm}), (QList<int>{18, 99, -77}));
}

void tst_cardsession::registrationAndScan()
{
    CardFixture card;
    card.script({"AT+CREG?", "+CREG: 2,1,\"8BE3\",\"00002BAF\"", "AT+CGREG?", "+CGREG: 0,1", "AT+CEREG?",
                 "\r\n+CME ERROR: 4\r\n", "AT+COPS=3,0", "", "AT+COPS?", "+COPS: 0,0,\"CHINA MOBILE\",2", "AT+COPS=?",
                 "+COPS: (2,\"CHINA "
                 "MOBILE\",\"CMCC\",\"46000\",2),(3,\"CHN-UNICOM\",\"UNICOM\",\"46001\",2),,(0,1,2,3,4),(0,1,2)"});
    DevRegistrationRecord reg{};
    QCOMPARE(card.session.read(DEV_READ_REGISTRATION, &reg, nullptr), DEV_OK);
    QCOMPARE(
        (QList<int>{reg.circuitState, reg.packetState, reg.lac, reg.cellId, reg.selectionMode, reg.accessTechnology}),
        (QList<int>{1, 1, 0x8BE3, 0x2BAF, 0, 2}));
    QCOMPARE(text16(reg.operatorName), QString("CHINA MOBILE"));
    DevOperatorRecord* ops = nullptr;
    int count = 0;
    QCOMPARE(card.session.read(DEV_READ_NETWORK_SCAN, &ops, &count), DEV_OK);
    QCOMPARE(count, 2);
    QCOMPARE(text16(ops[1].numeric), QString("46001"));
    QCOMPARE(ops[1].state, 3);
    QCOMPARE(text16(ops[0].shortName), QString("CMCC"));
}

// A card without LTE refuses +CEREG=2 at the session's start and is not asked +CEREG? again; the access
// technology of an LTE card comes from +CEREG when +COPS? gives none.
void tst_cardsession::registrationDomains()
{
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    for (const char* command : {"ATE0", "AT+CMEE=1", "AT+CNMI=2,1,0,0,0", "AT+CREG=2", "AT+CGREG=2"})
        fake.expect(QByteArray(command) + '\r', {"\r\nOK\r\n"});
    fake.expect("AT+CEREG=2\r", {"\r\nERROR\r\n"});
    fake.expect("AT+CREG?\r", {"\r\n+CREG: 2,1,\"00C3\",\"0010\"\r\n\r\nOK\r\n"});
    fake.expect("AT+CGREG?\r", {"\r\n+CGREG: 2,1,\"00C3\",\"0010\",6\r\n\r\nOK\r\n"});
    fake.expect("AT+COPS=3,0\r", {"\r\nOK\r\n"});
    fake.expect("AT+COPS?\r", {"\r\n+COPS: 0,0,\"Kelmora\"\r\n\r\nOK\r\n"});
    DevRegistrationRecord reg{};
    QCOMPARE(session.read(DEV_READ_REGISTRATION, &reg, nullptr), DEV_OK);
    QCOMPARE((QList<int>{reg.circuitState, reg.packetState, reg.lac, reg.cellId, reg.accessTechnology}),
             (QList<int>{1, 1, 0xC3, 0x10, 6}));
    QVERIFY(fake.transcriptDone());
    QVERIFY(fake.unexpected().isEmpty());
}

void tst_cardsession::cardState_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sim");
    const Bytes start{"ATE0",      "", "AT+CMEE=1",  "", "AT+CNMI=2,1,0,0,0", "",
                      "AT+CREG=2", "", "AT+CGREG=2", "", "AT+CEREG=2",        ""};
    QTest::newRow("answers, SIM ready") << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "+CPIN: READY"} << 0
                                        << int(DEV_SIM_READY);
    QTest::newRow("a bare AT refused with ERROR still answers")
        << Bytes{"AT", "\r\nERROR\r\n"} + start + Bytes{"AT+CPIN?", "+CPIN: SIM PIN"} << 0 << int(DEV_SIM_PIN);
    QTest::newRow("SIM waits for its PUK")
        << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "+CPIN: SIM PUK"} << 0 << int(DEV_SIM_PUK);
    QTest::newRow("no SIM") << Bytes{"AT", ""} + start + Bytes{"AT+CPIN?", "\r\n+CME ERROR: 10\r\n"} << 0
                            << int(DEV_SIM_ABSENT);
    QTest::newRow("port there, card silent") << Bytes{"AT", "-"} << int(DEV_ERR_TIMEOUT) << int(DEV_SIM_OTHER);
}

// Presence is an answer on the control port; the PIN is never sent by the question.
void tst_cardsession::cardState()
{
    QFETCH(Bytes, script);
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    CardFixture::scriptOn(fake, script);
    fake.thenSend("\r\n^RSSI:17\r\n\r\n+CREG: 1,\"00C3\",\"0010\"\r\n");
    DevCardStateRecord state{};
    QTEST(session.read(DEV_READ_CARD_STATE, &state, nullptr), "result");
    QTEST(state.sim, "sim");
    QVERIFY(fake.transcriptDone());
    QFETCH(int, result);
    if (result != DEV_OK)
        return;
    QCOMPARE(state.reportedRssi, 17);
    QCOMPARE(state.registrationReported, 1);
    for (const QByteArray& w : fake.written())
        QVERIFY2(!w.startsWith("AT+CPIN=") && !w.startsWith("AT+CLCK"), w.constData());
    // Asked again: the session stands, so no plain AT; nothing new was reported.
    fake.expect("AT+CPIN?\r", {"\r\n+CPIN: READY\r\n\r\nOK\r\n"});
    QCOMPARE(session.read(DEV_READ_CARD_STATE, &state, nullptr), DEV_OK);
    QCOMPARE((QList<int>{state.sim, state.reportedRssi, state.registrationReported}),
             (QList<int>{DEV_SIM_READY, 99, 0}));
}

void tst_cardsession::phonebook()
{
    CardFixture card;
    card.script(
        {"AT+CSCS=\"UCS2\"", "", "AT+CPBS=\"SM\"", "", "AT+CPBR=?", "+CPBR: (1-250),24,30", "AT+CPBR=1,250",
         "+CPBR: 1,\"10086\",129,\"4E2D56FD79FB52A8\"|+CPBR: 6,\"002B0038003600310033\",145,\"005300740061006E\""});
    DevPhonebookRecord* entries = nullptr;
    int count = 0;
    QCOMPARE(card.session.read(DEV_READ_SIM_PHONEBOOK, &entries, &count), DEV_OK);
    QCOMPARE(count, 2);
    QCOMPARE(entries[0].position, 1);
    QCOMPARE(text16(entries[0].name), QString::fromUtf8("中国移动"));
    QCOMPARE(text16(entries[1].number), QString("+8613"));
    QCOMPARE(text16(entries[1].name), QString("Stan"));
    // Writing: the charset is already UCS2, so only the storage is chosen again.
    card.script({"AT+CPBS=\"SM\"", "", "AT+CPBW=,\"002B0038003600310033\",145,\"005A0068\"", ""});
    const std::u16string number = u"+8613";
    const std::u16string name = u"Zh";
    DevPhonebookRecord entry{0, reinterpret_cast<const DevChar*>(number.c_str()),
                             reinterpret_cast<const DevChar*>(name.c_str())};
    QCOMPARE(card.session.write(DEV_WRITE_SIM_ENTRY, &entry, 0), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    const std::u16string bad = u"12\"3";
    entry.number = reinterpret_cast<const DevChar*>(bad.c_str());
    QCOMPARE(card.session.write(DEV_WRITE_SIM_ENTRY, &entry, 0), int(DEV_ERR_BAD_ARGUMENT));
    // The operator of a manual registration is a string too: back to plain characters first, or a card
    // would read the digits as UCS2 hex.
    card.script({"AT+CSCS=\"IRA\"", "", "AT+COPS=1,2,\"46000\"", ""});
    int id = 46000;
    QCOMPARE(card.session.systemSetting(DEV_SET_NETWORK_ID, &id), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::deleteMessageOfTheLastRead()
{
    CardFixture card;
    card.script({"AT+CMGF=0", "", "AT+CMGL=4,1", "+CMGL: 2,1,,159|" + kPart1 + "|+CMGL: 9,1,,63|" + kPart2, "AT+CMGD=2",
                 "", "AT+CMGD=9", ""});
    DevMessageRecord* records = nullptr;
    int count = 0;
    QCOMPARE(card.session.read(DEV_READ_MESSAGES, &records, &count), DEV_OK);
    QCOMPARE(count, 1);
    QCOMPARE(card.session.write(DEV_WRITE_DELETE_MESSAGE, &records[0], 0), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    DevMessageRecord stranger{};
    QCOMPARE(card.session.write(DEV_WRITE_DELETE_MESSAGE, &stranger, 0), int(DEV_ERR_BAD_ARGUMENT));
}

void tst_cardsession::serviceCentre()
{
    CardFixture card;
    card.script(
        {"AT+CSCA?", "+CSCA: \"+8613800100500\",145", "AT+CSCS=\"IRA\"", "", "AT+CSCA=\"+8613800200500\",145", ""});
    const DevChar* number = nullptr;
    QCOMPARE(card.session.read(DEV_READ_SERVICE_CENTRE, &number, nullptr), DEV_OK);
    QCOMPARE(text16(number), QString("+8613800100500"));
    const std::u16string next = u"+8613800200500";
    QCOMPARE(card.session.write(DEV_WRITE_SERVICE_CENTRE, const_cast<char16_t*>(next.c_str()), 0), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
}

void tst_cardsession::ussd_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<QList<QByteArray>>("later");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    const QByteArray command = "AT+CUSD=1,\"*100#\",15";
    QTest::newRow("answer before OK") << Bytes{"AT+CSCS=\"IRA\"", "", command, "+CUSD: 0,\"Balance 10.00\",15"}
                                      << QList<QByteArray>{} << 0 << "Balance 10.00";
    QTest::newRow("answer after OK, after a release notice")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""}
        << QList<QByteArray>{"\r\n+CUSD: 2,\"Initiating Release\",15\r\n", "\r\n+CUSD: 0,\"04140430\",72\r\n"} << 0
        << QString::fromUtf8("Да");
    QTest::newRow("service not supported") << Bytes{"AT+CSCS=\"IRA\"", "", command, "\r\n+CME ERROR: 132\r\n"}
                                           << QList<QByteArray>{} << int(DEV_CME_SERVICE_OPTION_NOT_SUPPORTED) << "";
    QTest::newRow("status 4: not supported, at once")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""} << QList<QByteArray>{"\r\n+CUSD: 4\r\n"}
        << int(DEV_ERR_USSD_NOT_SUPPORTED) << "";
    QTest::newRow("status 5 before OK: network time-out")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, "+CUSD: 5"} << QList<QByteArray>{} << int(DEV_ERR_USSD_TIMEOUT) << "";
    QTest::newRow("status 2 alone keeps the network's text")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""}
        << QList<QByteArray>{"\r\n+CUSD: 2,\"Service unavailable now\",15\r\n"} << 0 << "Service unavailable now";
    QTest::newRow("no answer from the network")
        << Bytes{"AT+CSCS=\"IRA\"", "", command, ""} << QList<QByteArray>{} << int(DEV_ERR_TIMEOUT) << "";
}

void tst_cardsession::ussd()
{
    QFETCH(Bytes, script);
    QFETCH(QList<QByteArray>, later);
    CardFixture card;
    card.script(script);
    for (const QByteArray& chunk : later)
        card.fake.thenSend(chunk);
    const std::u16string request = u"*100#";
    DevUssdRecord record{reinterpret_cast<const DevChar*>(request.c_str()), nullptr, -1};
    const qint64 before = card.fake.now();
    QTEST(card.session.write(DEV_WRITE_USSD, &record, 0), "result");
    QFETCH(int, result);
    if (result == DEV_ERR_USSD_NOT_SUPPORTED || result == DEV_ERR_USSD_TIMEOUT)
        QVERIFY2(card.fake.now() - before < 1000, "a final status ends the request without waiting");
    QFETCH(QString, reply);
    if (!reply.isEmpty())
        QCOMPARE(text16(record.reply), reply);
}

void tst_cardsession::notifications()
{
    CardFixture card;
    card.reply("AT+CSQ", "\r\n+CMTI: \"SM\",3\r\n+CDS: 24\r\n" + kReport + "\r\n+CSQ: 9,99\r\n\r\nOK\r\n");
    DevSignalRecord signal{};
    QCOMPARE(card.session.read(DEV_READ_SIGNAL, &signal, nullptr), DEV_OK);
    card.fake.unsolicited("\r\n+CMTI: \"SM\",4\r\n");
    DevNotificationRecord n{};
    QCOMPARE(card.session.read(DEV_READ_NOTIFICATIONS, &n, nullptr), DEV_OK);
    QCOMPARE((QList<int>{n.newMessages, n.statusReports, n.lastReportReference, n.lastReportStatus}),
             (QList<int>{2, 1, 0x5A, 0x30}));
    QCOMPARE(card.session.read(DEV_READ_NOTIFICATIONS, &n, nullptr), DEV_OK);
    QCOMPARE((QList<int>{n.newMessages, n.statusReports}), (QList<int>{0, 0}));
}

void tst_cardsession::sessionStartRoutesNewMessages_data()
{
    QTest::addColumn<QByteArray>("cnmiReply");
    QTest::addColumn<int>("result");
    QTest::newRow("the card takes the routing") << QByteArray("\r\nOK\r\n") << int(DEV_OK);
    QTest::newRow("a card refusing it is still a card") << QByteArray("\r\n+CMS ERROR: 303\r\n") << int(DEV_OK);
    QTest::newRow("no answer at all is not a card") << QByteArray() << int(DEV_ERR_TIMEOUT);
}

// A card announces nothing by default (+CNMI mt 0): the session asks for +CMTI before anything else, so
// a message arriving before the program ever switched status reports is still noticed.
void tst_cardsession::sessionStartRoutesNewMessages()
{
    QFETCH(QByteArray, cnmiReply);
    QFETCH(int, result);
    FakeTransport fake;
    CardSession session{fake, {"/dev/ttyUSB0", 0x42}, [&fake] { return fake.now(); }};
    fake.expect("ATE0\r", {"\r\nOK\r\n"});
    fake.expect("AT+CMEE=1\r", {"\r\nOK\r\n"});
    fake.expect("AT+CNMI=2,1,0,0,0\r", cnmiReply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{cnmiReply});
    for (const char* command : {"AT+CREG=2\r", "AT+CGREG=2\r", "AT+CEREG=2\r"})
        fake.expect(command, {"\r\nOK\r\n"});
    fake.unsolicited("\r\n+CMTI: \"SM\",7\r\n");
    DevNotificationRecord n{};
    QCOMPARE(session.read(DEV_READ_NOTIFICATIONS, &n, nullptr), result);
    QCOMPARE(fake.written().size(), result == DEV_OK ? 6 : 3);
    if (result == DEV_OK)
        QCOMPARE(n.newMessages, 1);
}

void tst_cardsession::pinDigitsNeverReachTheLog()
{
    CardFixture card;
    card.script({"AT+CPIN?", "+CPIN: SIM PIN", "AT+CPIN=\"7391\"", "-", "AT+CPIN?", "+CPIN: READY",
                 "AT+CLCK=\"SC\",1,\"7391\"", "-"});
    QCOMPARE(card.session.systemSetting(DEV_SET_PIN, const_cast<char*>("7391")), int(DEV_ERR_TIMEOUT));
    QCOMPARE(card.session.systemSetting(DEV_SET_PIN_REQUEST_ON, const_cast<char*>("7391")), int(DEV_ERR_TIMEOUT));
    QCOMPARE(card.sent().count("AT+CPIN=\"7391\""), 1); // never sent again on its own
    QFile log("logs.txt");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("AT+CPIN"));
    QVERIFY(!text.contains("7391"));
    QVERIFY(!text.contains("83927461"));
}

QTEST_GUILESS_MAIN(tst_cardsession)
#include "tst_cardsession.moc"
