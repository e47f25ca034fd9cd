/*
 * Runs devRead, devWrite and devSystemSetting against a CardSession whose transport replays a
 * script of alternating commands and answers, so each case fixes exactly which AT commands leave
 * and what comes back. The cases show arguments refused before any byte is written, message lists
 * and sent references landing in the library's records, PIN codes and attempt counts handled
 * through text, the card state read from the start-up sequence, and a dial record reaching a
 * RecordingDialler with the profile taken from Profile.ini. Files are written in the temporary
 * working directory that initTestCase sets.
 */
#include "CardFixture.h"
#include "CardResults.h"
#include "DevRecords.h"
#include "Dialler.h"
#include "RecordedPdus.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// DevCommand's C side over a replayed card: commands and arguments checked before anything reaches the card,
// the typed answers turned into the library's records and texts, and records turned back into typed calls.
class tst_devrecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedBeforeTheCard_data();
    void refusedBeforeTheCard();
    void messageRecordsAndDeletionByRecord();
    void sentReferences();
    void pinCodesAndCounts();
    void cardStateRecord_data();
    void cardStateRecord();
    void dialUsesTheDefaultProfile_data();
    void dialUsesTheDefaultProfile();

private:
    QTemporaryDir m_dir;
};

using Bytes = QList<QByteArray>;

namespace {

// Reads a library string up to its terminating zero as UTF-16. It assumes DevChar is a 16-bit unit
// and that the pointer is not null.
QString text16(const DevChar* p)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p));
}

// Stands in for the real dialler. It keeps every DialRequest so the test can inspect the profile
// the library built, and it counts the link as up once any request has arrived.
class RecordingDialler final : public Dialler
{
public:
    int connect(const DialRequest& r) override
    {
        requests.append(r);
        return DEV_OK;
    }
    int hangUp() override { return DEV_OK; }
    bool isUp() override { return !requests.isEmpty(); }
    QList<DialRequest> requests;
};

// Selects which entry point `call` routes to, so one data-driven test can cover reads, writes and
// settings.
enum Entry { Read, Write, Setting };

// A read receives both pointers, a write only the first with a count of 0, and a setting only the
// first.
int call(CardSession& s, int entry, int cmd, void* a, void* b)
{
    if (entry == Read)
        return devRead(s, cmd, a, b);
    if (entry == Write)
        return devWrite(s, cmd, a, 0);
    return devSystemSetting(s, cmd, a);
}

} // namespace

void tst_devrecords::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // From here on, relative names such as Profile.ini resolve inside the temporary directory.
    QDir::setCurrent(m_dir.path());
}

void tst_devrecords::refusedBeforeTheCard_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<bool>("first");  // the first argument given
    QTest::addColumn<bool>("second"); // the second
    QTest::addColumn<int>("result");
    // 4, 24 and 0x39999 are command numbers that each entry point is expected not to know.
    QTest::newRow("unknown read") << int(Read) << 4 << true << true << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("unknown write") << int(Write) << 24 << true << true << int(DEV_ERR_NOT_SUPPORTED);
    QTest::newRow("unknown setting") << int(Setting) << 0x39999 << true << true << int(DEV_ERR_NOT_SUPPORTED);
    // DEV_READ_MESSAGES needs both the array out-pointer and the count out-pointer, so a null
    // second pointer is refused.
    QTest::newRow("a list read without its count")
        << int(Read) << int(DEV_READ_MESSAGES) << true << false << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("a write without its record")
        << int(Write) << int(DEV_WRITE_USSD) << false << false << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("a setting without its value")
        << int(Setting) << int(DEV_SET_PIN) << false << false << int(DEV_ERR_BAD_ARGUMENT);
}

void tst_devrecords::refusedBeforeTheCard()
{
    QFETCH(int, entry);
    QFETCH(int, cmd);
    QFETCH(bool, first);
    QFETCH(bool, second);
    FakeTransport fake;
    // The transport has no script, so the written() check below shows that each refusal came
    // before anything was sent.
    CardSession session{fake, {}};
    int value = 0;
    // Both pointers, when given, point at the same plain int, so each refusal can rest only on the
    // command number or on a null pointer.
    QTEST(call(session, entry, cmd, first ? &value : nullptr, second ? &value : nullptr), "result");
    QVERIFY(fake.written().isEmpty());
}

// The records of a read name the first part's index and the count of parts; a record of that array is deleted
// part by part, and a record the library did not hand out is refused.
void tst_devrecords::messageRecordsAndDeletionByRecord()
{
    CardFixture card;
    // The listing has indexes 1, 2 and 9, and entries 2 and 9 are the two parts of one message, so
    // the read yields two records. The two AT+CMGD entries at the end serve the deletion of that
    // joined message.
    card.script({"AT+CMGF=0", "", "AT+CMGL=4,1",
                 "+CMGL: 1,1,,28|" + RecordedPdus::Hello + "|+CMGL: 2,0,,159|" + RecordedPdus::Part1 +
                     "|+CMGL: 9,1,,63|" + RecordedPdus::Part2,
                 "AT+CMGD=2", "", "AT+CMGD=9", ""});
    DevMessageRecord* records = nullptr;
    int count = -1;
    QCOMPARE(devRead(card.session, DEV_READ_MESSAGES, &records, &count), DEV_OK);
    QCOMPARE(count, 2);
    // The single-part message at index 1 gives word0 1 and word1 1. The joined one gives word0 2
    // (its first index) and word1 2 (its parts).
    QCOMPARE((QList<int>{records[0].word0, records[0].word1, records[0].status}), (QList<int>{1, 1, 1}));
    QCOMPARE((QList<int>{records[1].word0, records[1].word1, records[1].status}), (QList<int>{2, 2, 2}));
    QCOMPARE(text16(records[0].number), QString("+18005551212"));
    QCOMPARE(text16(records[0].text), QString("hellohello"));
    QCOMPARE(text16(records[0].time), QString("2011-01-01 12:34:56"));
    // Deleting records[1] sends AT+CMGD=2 and then AT+CMGD=9, which uses up the rest of the
    // script.
    QCOMPARE(devWrite(card.session, DEV_WRITE_DELETE_MESSAGE, &records[1], 0), DEV_OK);
    QVERIFY(card.fake.transcriptDone());
    DevMessageRecord stranger{};
    // A zeroed record that no read handed out is refused.
    QCOMPARE(devWrite(card.session, DEV_WRITE_DELETE_MESSAGE, &stranger, 0), int(DEV_ERR_BAD_ARGUMENT));
    DevSimEntryRecord wrongKind{31, 1};
    QCOMPARE(devWrite(card.session, DEV_WRITE_DELETE_SIM_ENTRY, &wrongKind, 0), int(DEV_ERR_BAD_ARGUMENT));
    // The four commands are AT+CMGF=0, the listing and the two deletes. The two refused deletes
    // sent nothing.
    QCOMPARE(card.sent().size(), 4);
}

void tst_devrecords::sentReferences()
{
    CardFixture card;
    // The script holds a single send exchange: the prompt, the PDU ended by Ctrl-Z (\x1a), and
    // +CMGS: 7 as the reference.
    card.script({"AT+CMGF=0", "", "AT+CMGS=22", "\r\n> ", "0001000B916407281553F800000AE8329BFD4697D9EC37\x1a",
                 "\r\n+CMGS: 7\r\n\r\nOK\r\n"});
    const std::u16string number = u"+46708251358";
    const std::u16string text = u"hellohello";
    // Both records point into the same two u16string buffers. These outlive every call that reads
    // them.
    DevMessageRecord records[2]{};
    for (DevMessageRecord& r : records) {
        r.number = reinterpret_cast<const DevChar*>(number.c_str());
        r.text = reinterpret_cast<const DevChar*>(text.c_str());
    }
    records[1].number = reinterpret_cast<const DevChar*>(u"");
    // The second has no number: nothing is sent, and both references say so.
    QCOMPARE(devWrite(card.session, DEV_WRITE_SEND_MESSAGES, records, 2), int(DEV_ERR_BAD_ARGUMENT));
    const int32_t* references = nullptr;
    int count = 0;
    QCOMPARE(devRead(card.session, DEV_READ_SENT_REFERENCES, &references, &count), DEV_OK);
    // The references list has one entry per record of the last batch, and -1 marks a record that
    // was not sent.
    QCOMPARE((QList<int>(references, references + count)), (QList<int>{-1, -1}));
    QCOMPARE(devWrite(card.session, DEV_WRITE_SEND_MESSAGES, records, 1), DEV_OK);
    QCOMPARE(devRead(card.session, DEV_READ_SENT_REFERENCES, &references, &count), DEV_OK);
    // After the one-record send, the list holds only the reference the card answered with.
    QCOMPARE((QList<int>(references, references + count)), QList<int>{7});
}

// "a,b" unblocks or changes by what the SIM waits for; a count is text in the library's buffer, and the
// caller's text stays as it was when the card cannot say.
void tst_devrecords::pinCodesAndCounts()
{
    CardFixture card;
    // AT+CPIN? answers SIM PUK, so "83927461,7391" goes out as the PUK followed by the new PIN.
    // The first AT+CPINR lists the PIN count 3 and the PUK count 10. The second answers ERROR, and
    // the script then also expects AT+CGMI.
    card.script({"AT+CPIN?", "+CPIN: SIM PUK", "AT+CPIN=\"83927461\",\"7391\"", "", "AT+CPINR",
                 "+CPINR: SIM PIN,3,3|+CPINR: SIM PUK,10,10", "AT+CPINR", "\r\nERROR\r\n", "AT+CGMI", "Acme"});
    QCOMPARE(devSystemSetting(card.session, DEV_SET_PIN, const_cast<char*>("83927461,7391")), DEV_OK);
    // A writable buffer for the text pointer to start on, so the test can tell whether the library
    // replaced it.
    char preset[] = "0";
    char* text = preset;
    QCOMPARE(devSystemSetting(card.session, DEV_GET_PUK_ATTEMPTS, &text), DEV_OK);
    // The PUK count 10 is taken from the +CPINR: SIM PUK line, not from the SIM PIN line.
    QCOMPARE(QByteArray(text), QByteArray("10"));
    text = preset;
    // The second AT+CPINR fails, so no count is known and the result is not supported.
    QCOMPARE(devSystemSetting(card.session, DEV_GET_PIN_ATTEMPTS, &text), int(DEV_ERR_NOT_SUPPORTED));
    QCOMPARE(text, preset);
    QVERIFY(card.fake.transcriptDone());
}

void tst_devrecords::cardStateRecord_data()
{
    QTest::addColumn<QByteArray>("cpin");
    QTest::addColumn<int>("sim");
    QTest::newRow("ready") << QByteArray("+CPIN: READY") << int(DEV_SIM_READY);
    QTest::newRow("PIN") << QByteArray("+CPIN: SIM PIN") << int(DEV_SIM_PIN);
    QTest::newRow("PUK") << QByteArray("+CPIN: SIM PUK") << int(DEV_SIM_PUK);
    QTest::newRow("absent") << QByteArray("\r\n+CME ERROR: 10\r\n") << int(DEV_SIM_ABSENT);
    QTest::newRow("PIN2: other") << QByteArray("+CPIN: SIM PIN2") << int(DEV_SIM_OTHER);
}

void tst_devrecords::cardStateRecord()
{
    QFETCH(QByteArray, cpin);
    FakeTransport fake;
    // The third argument gives the session the fake's clock, so timing follows the fake rather
    // than wall time.
    CardSession session{fake, {}, [&fake] { return fake.now(); }};
    // A read of the card state first runs the whole start-up sequence, and only then asks
    // AT+CPIN?, whose scripted answer varies per row.
    CardFixture::scriptOn(fake, {"AT", "", "ATE0", "", "AT+CMEE=1", "", "AT+CNMI=2,1,0,0,0", "", "AT+CREG=2", "",
                                 "AT+CGREG=2", "", "AT+CEREG=2", "", "AT+CPIN?", cpin});
    // An unsolicited line queued after the script. The read must catch it and keep 17 as
    // reportedRssi.
    fake.thenSend("\r\n^RSSI:17\r\n");
    DevCardStateRecord state{};
    QCOMPARE(devRead(session, DEV_READ_CARD_STATE, &state, nullptr), DEV_OK);
    QTEST(state.sim, "sim");
    QCOMPARE(state.reportedRssi, 17);
    // No registration line arrived, so none is reported.
    QCOMPARE(state.registrationReported, 0);
}

// The default profile of Profile.ini (its keys in any case) becomes the dial's profile: a fixed APN with its
// own login, or an automatic one whose "apn" is the preferred choice among the database's.
void tst_devrecords::dialUsesTheDefaultProfile_data()
{
    // The "-" value tells the test to skip writing Profile.ini.
    QTest::addColumn<QString>("autoApn"); // "-": no Profile.ini at all
    QTest::addColumn<QString>("apn");
    QTest::addColumn<Bytes>("script"); // after AT+CPIN?
    QTest::addColumn<QStringList>("request");
    // With autoApn "0" the stored apn, user and password pass through unchanged after the
    // character set and context 1 are set on the card.
    QTest::newRow("fixed") << "0"
                           << "cmnet" << Bytes{"AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"cmnet\"", ""}
                           << QStringList{"cmnet", "u", "p"};
    // With autoApn "1" the card's AT+CIMI answer selects a database entry, and that entry's
    // preferred apn and its own login replace the stored ones.
    QTest::newRow("automatic, the preferred one of the database")
        << "1"
        << "internet.t-mobile"
        << Bytes{"AT+CIMI", "262011234567890", "AT+CSCS=\"IRA\"", "", "AT+CGDCONT=1,\"IP\",\"internet.t-mobile\"", ""}
        << QStringList{"internet.t-mobile", "t-mobile", "tm"};
    // The stored u / p belong to a fixed APN: an automatic profile whose operator the database does not list
    // dials the card's own context with no login at all.
    QTest::newRow("automatic, operator not listed: the stored login is left out")
        << "1"
        << "" << Bytes{"AT+CIMI", "699680123456789"} << QStringList{"", "", ""};
    // Without Profile.ini, neither AT+CIMI nor a context definition is sent, and the request is
    // empty.
    QTest::newRow("no profile at all: the card's own context, no look-up") << "-"
                                                                           << "" << Bytes{} << QStringList{"", "", ""};
}

void tst_devrecords::dialUsesTheDefaultProfile()
{
    QFETCH(QString, autoApn);
    QFETCH(QString, apn);
    QFETCH(Bytes, script);
    // All rows share the working directory, so a file left from the previous row must go first.
    QFile::remove("Profile.ini");
    if (autoApn != "-") {
        QSettings profile("Profile.ini", QSettings::IniFormat);
        // Of the two groups, only the second has default "1", so its keys make up the profile.
        profile.setValue("Other/default", "0");
        profile.setValue("Kelmora/default", "1");
        profile.setValue("Kelmora/autoApn", autoApn);
        profile.setValue("Kelmora/apn", apn);
        profile.setValue("Kelmora/user", "u");
        profile.setValue("Kelmora/passWord", "p");
    }
    RecordingDialler dialler;
    // The dialler is installed process-wide. It is cleared right after the dial so that no later
    // call reaches this stack object.
    setDialler(&dialler);
    CardFixture card;
    card.script(Bytes{"AT+CPIN?", "+CPIN: READY"} + script);
    const std::u16string number = u"*99#";
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.number = reinterpret_cast<const DevChar*>(number.c_str());
    QCOMPARE(devWrite(card.session, DEV_WRITE_DIAL, &connect, 0), DEV_OK);
    setDialler(nullptr);
    QVERIFY(card.fake.transcriptDone());
    QCOMPARE(dialler.requests.size(), 1);
    const DialRequest& r = dialler.requests[0];
    // In every row the request reaches the dialler with autoApn false, because the library
    // resolves an automatic APN before handing it over.
    QVERIFY(!r.profile.autoApn);
    // The order is apn, user, password, the same as in the "request" column.
    QTEST((QStringList{r.profile.apn, r.profile.user, r.profile.password}), "request");
    QFile::remove("Profile.ini");
}

QTEST_GUILESS_MAIN(tst_devrecords)
#include "tst_devrecords.moc"
