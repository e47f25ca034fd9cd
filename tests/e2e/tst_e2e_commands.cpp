// Every command of the card library, through its real entry points, against the card simulator over real
// pseudo-terminals: what the program sees of a card is what these tests see.
#include "E2eCard.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {

// A SIM with Chinese and English contacts, three operators (the home one, one more, one forbidden), and a
// message store holding: a UCS2 message in Chinese, a GSM 7-bit one in English, the two parts of a
// concatenated message stored in reverse order, the first part of a message whose other parts have not
// come yet, and a sent message.
const QByteArray kScenario = R"(
[card]
manufacturer = QEL
model = QEL H21 HSPA USB Modem
revision = 11.608.13.02.00
imei = 356938035643809
imsi = 699680123456789
number = +69968123000
smsc = +69968000100
signal = 22
deliver_ms = 20
report_ms = 150

[sim]
pin = 1234
puk = 12345678
pin_enabled = 0

[network]
registration = home
scan_ms = 50
ussd = Your balance is 12.50.

[operator 69968]
long = Kelmora Mobile
short = Kelmora
status = current
act = 2

[operator 69901]
long = Oriel Telecom
short = Oriel
status = available
act = 2

[operator 69902]
long = Northwind
short = NWind
status = forbidden
act = 0

[contact 1]
number = +69968123001
name = 张伟

[contact 2]
number = +69968123002
name = Alice Chen

# UCS2: "您好，欢迎使用数据卡服务。本月流量套餐已生效。"
[message 1]
stat = 1
pdu = 07919669080001F0040B919669183200F10008622110900300232E60A8597DFF0C6B228FCE4F7F75286570636E5361670D52A13002672C67086D4191CF595799105DF2751F65483002

# GSM 7-bit: "Meeting moved to 3pm, room 204. See you there!"
[message 2]
stat = 1
pdu = 07919669080001F0040B919669183200F20000622130415021232ECD72999E769F41EDB7BD4C06D1DFA019BCCD02C9DFEF364806A3B940D37219947FD7417474595E0E01

# Part 2 of 2, reference 0xA7: "and the second part."
[message 3]
stat = 0
pdu = 07919669080001F0440B919669183200F20008622110900300322E050003A702020061006E006400200074006800650020007300650063006F006E006400200070006100720074002E

# Part 1 of 2, reference 0xA7: "长消息的第一部分，"
[message 4]
stat = 0
pdu = 07919669080001F0440B919669183200F200086221109003003218050003A70201957F6D88606F76847B2C4E0090E85206FF0C

# Part 1 of 3, reference 0x99; parts 2 and 3 never came
[message 5]
stat = 0
pdu = 07919669080001F0440B919669183200F20008622110901300321205000399030153EA67097B2C4E0090E85206

# Sent: "好的，谢谢！"
[message 6]
stat = 3
pdu = 0011000B919669183200F10008AA0C597D7684FF0C8C228C22FF01
)";

// The same number as the scenario's own card number, so a message sent to it comes back from the
// simulated network as an incoming one.
const QString kOwnNumber = QStringLiteral("+69968123000");

// Copies the library's result array into a list only when the read answers DEV_OK; otherwise the
// list is empty and neither records nor count is read. The caller must check rc, because an empty
// list alone cannot tell a failure from an empty store.
QList<DevMessageRecord> readMessages(int* rc)
{
    DevMessageRecord* records = nullptr;
    int count = -1;
    *rc = CMDRead(DEV_READ_MESSAGES, &records, &count);
    return *rc == DEV_OK ? QList<DevMessageRecord>(records, records + count) : QList<DevMessageRecord>{};
}

// Linear scan that returns the first record whose decoded text matches exactly, or nullptr. The
// pointer points into the given list, so it is only usable while that list lives.
const DevMessageRecord* findText(const QList<DevMessageRecord>& records, const QString& text)
{
    for (const DevMessageRecord& r : records) {
        if (fromDev(r.text) == text)
            return &r;
    }
    return nullptr;
}

// The DevTexts holder lives until this function returns, so the UTF-16 pointers placed in the
// record stay valid through the CMDWrite call. The last argument tells the library that one record
// is passed.
int send(const QString& number, const QString& text)
{
    DevTexts t;
    DevMessageRecord record{};
    record.number = t(number);
    record.text = t(text);
    record.kind = DEV_SEND_KIND;
    return CMDWrite(DEV_WRITE_SEND_MESSAGES, &record, 1);
}

// Polls until `done` holds, handing the library's unsolicited codes to it meanwhile; false after `ms`.
template <typename Condition> bool waitFor(Condition done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A failed read yields -1 in every field of the aggregate initialiser. A failure therefore never
// satisfies the callers' "> 0" conditions and shows up as -1 in a comparison.
DevNotificationRecord notifications()
{
    DevNotificationRecord record{};
    if (CMDRead(DEV_READ_NOTIFICATIONS, &record, nullptr) != DEV_OK)
        return {-1, -1, -1, -1};
    return record;
}

// A failed call returns 1000 plus its code instead of a state, so a QCOMPARE against a state such
// as 2 prints the error code. For example, rc 7 reads as 1007.
int pinState()
{
    int state = 0;
    const int rc = CMDSystemSetting(DEV_GET_PIN_STATE, &state);
    return rc == DEV_OK ? state : 1000 + rc;
}

// The library answers through a char* output, so the pointer's address is passed. It starts at a
// local "0" so that a call which never sets it still yields readable text. Errors become "error N"
// so comparisons show the code.
QString attempts(int cmd)
{
    // Each call gets its own writable buffer, because the entry point takes a non-const pointer.
    char zero[] = "0";
    char* text = zero;
    const int rc = CMDSystemSetting(cmd, &text);
    return rc == DEV_OK ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(rc);
}

// The text is either a single PIN, or a comma-joined pair as pinLifecycle uses it: old PIN and new
// PIN, or PUK and new PIN.
int setPin(const char* text)
{
    return CMDSystemSetting(DEV_SET_PIN, const_cast<char*>(text));
}

// Besides returning the entries, a phone book read leaves the card in the UCS2 character set.
// Several tests call it only for that side effect, to check that later commands still read
// correctly.
QList<DevPhonebookRecord> readPhonebook(int* rc)
{
    DevPhonebookRecord* records = nullptr;
    int count = -1;
    *rc = CMDRead(DEV_READ_SIM_PHONEBOOK, &records, &count);
    return *rc == DEV_OK ? QList<DevPhonebookRecord>(records, records + count) : QList<DevPhonebookRecord>{};
}

// Formats an entry as "name|number". The result is empty when no entry sits at that position,
// which is how a deleted entry is recognised.
QString phonebookName(const QList<DevPhonebookRecord>& entries, int position)
{
    for (const DevPhonebookRecord& e : entries) {
        if (e.position == position)
            return fromDev(e.name) + QLatin1Char('|') + fromDev(e.number);
    }
    return {};
}

// Returns -1 when the query itself fails, so a failure is never mistaken for the 0 (down) or 1
// (up) the tests expect.
int linkUp()
{
    int up = -1;
    return CMDSystemSetting(DEV_GET_LINK_UP, &up) == DEV_OK ? up : -1;
}

// The zeroed record is returned even when the read fails, so the caller must check rc before
// trusting any field.
DevRegistrationRecord registration(int* rc)
{
    DevRegistrationRecord record{};
    *rc = CMDRead(DEV_READ_REGISTRATION, &record, nullptr);
    return record;
}

} // namespace

class tst_e2e_commands : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and data row, so no case inherits a deadline
    // scale set by another.
    void init();
    void nothingAboutDbusIsPrinted();
    void readsMessagesJoinedAndDecoded();
    void messageFromTheNetworkIsAnnounced();
    // Each _data function fills a table. QtTest then runs the test function of the same name once
    // per row, with QFETCH reading that row's columns.
    void longMessageToOwnNumberComesBack_data();
    void longMessageToOwnNumberComesBack();
    void sendRefused_data();
    void sendRefused();
    void deletesEveryPartOfAMessage();
    void storesMessagesOnTheCard_data();
    void storesMessagesOnTheCard();
    void storingIntoAFullStoreLeavesNoPart();
    void statusReports_data();
    void statusReports();
    void simPhonebook();
    void pinLifecycle();
    void networkRegistration_data();
    void networkRegistration();
    void automaticRegistration();
    void operatorScan();
    void frequency_data();
    void frequency();
    void identityAndSignal();
    void serviceCentre();
    void ussd_data();
    void ussd();
    void readyToSend_data();
    void readyToSend();
    void dial_data();
    void dial();
    void dialLooksUpTheAutomaticApn_data();
    void dialLooksUpTheAutomaticApn();
    void callDroppedByTheNetwork();
    void cardPulledOutWhileConnected();
    void realCardQuirks_data();
    void realCardQuirks();
};

void tst_e2e_commands::init()
{
    qunsetenv("CARDSUITE_DEADLINE_SCALE");
}

// With no system bus (CI), asking ModemManager to let go of the card must stay silent: nothing on stderr,
// no Qt warning.
void tst_e2e_commands::nothingAboutDbusIsPrinted()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    const QString capture = card.filePath(QStringLiteral("stderr.txt"));
    // Flushed before redirecting so that output buffered earlier does not land in the capture
    // file.
    std::fflush(stderr);
    // Keeps a duplicate of the real stderr descriptor so it can be put back with dup2 afterwards.
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(std::freopen(qPrintable(capture), "w", stderr));
    // Static because the lambda below must be capture-free to convert to a QtMessageHandler
    // function pointer. It is cleared because a static list survives from any earlier run.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { messages.append(m); });
    // The signal read is the command under test; everything around it only captures what it
    // prints.
    DevSignalRecord signal{};
    const int rc = CMDRead(DEV_READ_SIGNAL, &signal, nullptr);
    // The handler and stderr are restored before any QCOMPARE can return early, so a failing check
    // still prints normally and the next test gets its stderr back.
    qInstallMessageHandler(previous);
    // Flushed again so everything the command wrote through the stream reaches the file before the
    // descriptor is swapped back.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QCOMPARE(rc, int(DEV_OK));
    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString printed = QString::fromLocal8Bit(file.readAll()) + messages.join(QLatin1Char('\n'));
    // The case-insensitive "d-?bus" pattern matches both "dbus" and "D-Bus" in either the captured
    // stderr or the Qt messages. The whole printed text is shown on failure.
    QVERIFY2(!printed.contains(QRegularExpression(QStringLiteral("d-?bus"), QRegularExpression::CaseInsensitiveOption)),
             qPrintable(printed));
}

void tst_e2e_commands::readsMessagesJoinedAndDecoded()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    // -100 is a sentinel, so a read that never set rc fails the comparison visibly.
    int rc = -100;
    const QList<DevMessageRecord> records = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QStringList texts;
    for (const DevMessageRecord& r : records)
        texts << fromDev(r.text);
    // The scenario stores six messages. Messages 3 and 4 join into one record and message 5 is
    // left out, so 1 + 1 + 1 + 1 = 4 records remain.
    QCOMPARE(records.size(), 4); // the incomplete message stays on the card, unshown

    const DevMessageRecord* chinese =
        findText(records, QStringLiteral("您好，欢迎使用数据卡服务。本月流量套餐已生效。"));
    QVERIFY2(chinese, qPrintable(texts.join(QLatin1Char('\n'))));
    // For this single-part message word0 matches its scenario slot, 1, and word1 is 1. word1 is
    // the value summed as a part count elsewhere in these tests.
    QCOMPARE(chinese->word0, 1);
    QCOMPARE(chinese->word1, 1);
    // The library's status numbering differs from the scenario's stat: stat 1 stays 1, stat 0
    // becomes 2 (unread), and stat 3 stays 3.
    QCOMPARE(chinese->status, 1);
    QCOMPARE(fromDev(chinese->number), QStringLiteral("+69968123001"));
    // The timestamp is compared as the library's text form, "yyyy-MM-dd hh:mm:ss".
    QCOMPARE(fromDev(chinese->time), QStringLiteral("2026-12-01 09:30:00"));

    const DevMessageRecord* english =
        findText(records, QStringLiteral("Meeting moved to 3pm, room 204. See you there!"));
    QVERIFY(english);
    QCOMPARE(english->status, 1);
    QCOMPARE(fromDev(english->number), QStringLiteral("+69968123002"));

    const DevMessageRecord* joined = findText(records, QStringLiteral("长消息的第一部分，and the second part."));
    QVERIFY2(joined, qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(joined->word1, 2);
    QCOMPARE(joined->status, 2); // unread
    // The joined message may carry the slot of either of its parts, 3 or 4, since the parts are
    // stored in reverse order.
    QVERIFY(joined->word0 == 3 || joined->word0 == 4);

    const DevMessageRecord* sent = findText(records, QStringLiteral("好的，谢谢！"));
    QVERIFY(sent);
    QCOMPARE(sent->status, 3);
    QCOMPARE(fromDev(sent->number), QStringLiteral("+69968123001"));
}

// A message arriving while the program only polls: announced with +CMTI (no status report setting was
// ever touched), then read as unread.
void tst_e2e_commands::messageFromTheNetworkIsAnnounced()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    // Nothing is pending at start, so the count collected below can only come from the steered
    // message.
    QCOMPARE(notifications().newMessages, 0);
    // UCS2 from +69968123009: "明天见"
    QVERIFY(card.sim().steer(QStringLiteral("sms 07919669080001F0040B919669183209F900086221128000000006660E592989C1")));
    int arrived = 0;
    // Adds up the announcements over several polls until at least one is seen. The next line then
    // requires exactly one.
    QVERIFY(waitFor([&arrived] { return (arrived += notifications().newMessages) > 0; }, 5000));
    QCOMPARE(arrived, 1);
    int rc = -100;
    const QList<DevMessageRecord> records = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    const DevMessageRecord* got = findText(records, QStringLiteral("明天见"));
    QVERIFY(got);
    // The newly arrived message reads as status 2, unread.
    QCOMPARE(got->status, 2);
    QCOMPARE(fromDev(got->number), QStringLiteral("+69968123909"));
    QCOMPARE(fromDev(got->time), QStringLiteral("2026-12-21 08:00:00"));
}

void tst_e2e_commands::longMessageToOwnNumberComesBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("parts");
    QString latin;
    // Numbered lines are appended until the text reaches 300 characters, then cut to exactly 300.
    // Each line differs, so the joined text has a single possible order.
    for (int i = 0; latin.size() < 300; ++i)
        latin += QStringLiteral("Part of a long message, line %1. ").arg(i);
    latin.truncate(300);
    // A concatenated GSM 7-bit part holds 153 characters, so 300 needs two parts: 153 + 147.
    QTest::newRow("GSM 7-bit, 300 characters in two parts") << latin << 2;
    QString chinese;
    while (chinese.size() < 150)
        chinese += QStringLiteral("长短信分段测试，");
    chinese.truncate(150);
    // A concatenated UCS2 part holds 67 characters, so 150 needs three parts: 67 + 67 + 16.
    QTest::newRow("UCS2 Chinese, 150 characters in three parts") << chinese << 3;
}

// Every part goes out, the network brings each back, and the card library announces and joins them.
void tst_e2e_commands::longMessageToOwnNumberComesBack()
{
    QFETCH(QString, text);
    QFETCH(int, parts);
    E2eCard card;
    QVERIFY(card.start(kScenario));
    QCOMPARE(notifications().newMessages, 0);
    QCOMPARE(send(kOwnNumber, text), int(DEV_OK));
    int arrived = 0;
    // Waits until at least one announcement per part has come. The next line then requires exactly
    // that many.
    QVERIFY(waitFor([&arrived, parts] { return (arrived += notifications().newMessages) >= parts; }, 5000));
    QCOMPARE(arrived, parts);

    int rc = -100;
    const QList<DevMessageRecord> records = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    int found = 0;
    // Only records whose whole decoded text equals what was sent are counted. Finding exactly one
    // proves the parts were joined into a single record.
    for (const DevMessageRecord& r : records) {
        if (fromDev(r.text) != text)
            continue;
        ++found;
        QCOMPARE(r.word1, parts);
        QCOMPARE(r.status, 2); // the one that came in; a card keeps no copy of what it sent
        // Only the digits are pinned, which leaves open whether the number comes back with its
        // leading plus.
        QVERIFY(fromDev(r.number).endsWith(QStringLiteral("69968123000")));
    }
    QCOMPARE(found, 1);
}

void tst_e2e_commands::sendRefused_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");
    // Six is the number of parts the scenario already stores, so every row expects nothing added
    // by the send.
    QTest::addColumn<int>("stored"); // messages on the card afterwards: a card keeps no copy of what it sends
    QTest::newRow("no network: the card refuses")
        << QByteArray("[network]\nregistration = searching") << 10 << int(DEV_CMS_NO_NETWORK) << 6;
    // storage = 6 makes the scenario's six stored parts fill the store.
    QTest::newRow("a full store does not stop sending") << QByteArray("[card]\nstorage = 6") << 10 << int(DEV_OK) << 6;
    // 153 × 255 + 1 = 39016 GSM characters is one more than 255 parts of 153 can carry, so the
    // library refuses before anything is sent.
    QTest::newRow("more than 255 parts: nothing goes out")
        << QByteArray() << 153 * 255 + 1 << int(DEV_ERR_TEXT_TOO_LONG) << 6;
    QTest::newRow("with a validity period") << QByteArray() << 10 << int(DEV_OK) << 6;
}

void tst_e2e_commands::sendRefused()
{
    QFETCH(QByteArray, extra);
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(int, stored);
    E2eCard card;
    // The row's extra section is appended after the base scenario, and the rows rely on it to
    // change the base scenario's keys.
    QVERIFY(card.start(kScenario + '\n' + extra + '\n'));
    // 167 as a relative validity period is 12 hours plus (167 − 143) × 30 minutes, which is 24
    // hours.
    int validity = 167; // a day
    QCOMPARE(CMDSystemSetting(DEV_SET_VALIDITY, &validity), int(DEV_OK));
    QCOMPARE(send(QStringLiteral("+69968123001"), QString(length, QLatin1Char('x'))), result);
    // Every message on the card, the incomplete one too, counted by the storage indexes of their parts.
    DevMessageRecord* records = nullptr;
    int count = 0;
    QCOMPARE(CMDRead(DEV_READ_MESSAGES, &records, &count), int(DEV_OK));
    // Summing word1 over the listed records gives 1 + 1 + 2 + 1 = 5. Adding the hidden incomplete
    // part makes 6.
    int parts = 1; // the incomplete message, which is not shown
    for (int i = 0; i < count; ++i)
        parts += records[i].word1;
    QCOMPARE(parts, stored);
}

void tst_e2e_commands::deletesEveryPartOfAMessage()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    int rc = -100;
    // A copied list kept for counting. The delete below needs a record from the library's own last
    // result array, which is read again next.
    QList<DevMessageRecord> before = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    DevMessageRecord* records = nullptr;
    int count = 0;
    // This second read makes the array that the delete is checked against. joined must point into
    // it, not into the copy in before.
    QCOMPARE(CMDRead(DEV_READ_MESSAGES, &records, &count), int(DEV_OK));
    const DevMessageRecord* joined = nullptr;
    for (int i = 0; i < count; ++i) {
        // Only the joined message has two parts in this scenario, so the record found is that one.
        if (records[i].word1 == 2)
            joined = &records[i];
    }
    QVERIFY(joined);
    // Deleting the joined record removes both of its stored parts, so the long message's text no
    // longer appears.
    QCOMPARE(CMDWrite(DEV_WRITE_DELETE_MESSAGE, const_cast<DevMessageRecord*>(joined), 0), int(DEV_OK));
    const QList<DevMessageRecord> after = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(after.size(), before.size() - 1);
    QVERIFY(!findText(after, QStringLiteral("长消息的第一部分，and the second part.")));
    // A record that is not of the last read array is refused, not guessed at.
    DevMessageRecord stranger{};
    // A zeroed record from outside the last read array is refused with the library's bad-argument
    // code.
    QCOMPARE(CMDWrite(DEV_WRITE_DELETE_MESSAGE, &stranger, 0), int(DEV_ERR_BAD_ARGUMENT));
}

void tst_e2e_commands::storesMessagesOnTheCard_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    // 40 + 14 + 30 = 84 UCS2 characters is more than a single message's 70, so the text is stored
    // as two parts.
    QTest::newRow("received, unread, in two parts")
        << 2 << "+69968123005"
        << QString(40, QChar(0x4e2d)) + QStringLiteral("，第二部分在这里继续写下去。") + QString(30, QChar(0x6587));
    // An alphanumeric sender instead of a phone number.
    QTest::newRow("received, read, from a name") << 1 << "MyBank"
                                                 << "Your code is 4711";
    QTest::newRow("sent") << 3 << "+69968123001"
                          << "On my way";
    QTest::newRow("unsent draft") << 4 << "10086"
                                  << "CXLL";
}

// Moving a message from the computer to the SIM: it reads back from the card as it was written.
void tst_e2e_commands::storesMessagesOnTheCard()
{
    QFETCH(int, status);
    QFETCH(QString, number);
    QFETCH(QString, text);
    E2eCard card;
    QVERIFY(card.start(kScenario));
    int rc = -100;
    const qsizetype before = readMessages(&rc).size();
    DevTexts t;
    DevMessageRecord record{};
    record.number = t(number);
    record.text = t(text);
    record.time = t(QStringLiteral("2026-11-30 18:05:09"));
    record.status = status;
    QCOMPARE(CMDWrite(DEV_WRITE_STORE_MESSAGE, &record, 0), int(DEV_OK));
    const QList<DevMessageRecord> after = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(after.size(), before + 1);
    const DevMessageRecord* stored = findText(after, text);
    QVERIFY(stored);
    QCOMPARE(stored->status, status);
    QCOMPARE(fromDev(stored->number), number);
    // Only received messages, statuses 1 and 2, are checked for the time written. Sent messages
    // and drafts are compared without it.
    if (status <= 2)
        QCOMPARE(fromDev(stored->time), QStringLiteral("2026-11-30 18:05:09"));
    // Status 0 is outside the 1 to 4 used above, so the same record is now refused.
    record.status = 0;
    QCOMPARE(CMDWrite(DEV_WRITE_STORE_MESSAGE, &record, 0), int(DEV_ERR_BAD_ARGUMENT));
}

void tst_e2e_commands::storingIntoAFullStoreLeavesNoPart()
{
    // Seven places, six taken by the scenario's messages (one of them an incomplete part that is not listed):
    // the first part of a long message fits, the second does not.
    QByteArray scenario = kScenario;
    // The key is inserted by replacing the deliver_ms line, so it lands inside the [card] section
    // rather than at the end of the scenario.
    scenario.replace("deliver_ms = 20", "storage = 7\ndeliver_ms = 20");
    E2eCard card;
    QVERIFY(card.start(scenario));
    int rc = -100;
    const QList<DevMessageRecord> before = readMessages(&rc);
    QCOMPARE(rc, int(DEV_OK));
    int used = 0;
    for (const DevMessageRecord& r : before)
        used += r.word1;
    // Five parts are listed and one more is hidden, so 6 of the 7 places are taken.
    QCOMPARE(used, 5);
    DevTexts t;
    DevMessageRecord record{};
    record.number = t(QStringLiteral("+69968123005"));
    // 200 GSM characters is more than 160, so this message needs two parts, 153 + 47, and only one
    // place is free.
    record.text = t(QString(200, 'x'));
    record.time = t(QStringLiteral("2026-11-30 18:05:09"));
    record.status = 1;
    // The card's CMS error 322, which 3GPP 27.005 lists as memory full, is passed through as
    // DEV_CMS_ERROR_BASE + 322.
    QCOMPARE(CMDWrite(DEV_WRITE_STORE_MESSAGE, &record, 0), int(DEV_CMS_ERROR_BASE + 322));
    const QList<DevMessageRecord> after = readMessages(&rc);
    // The record count is unchanged and the first part's 153 characters are not listed, so the
    // part that did fit was not left behind.
    QCOMPARE(after.size(), before.size());
    QVERIFY(!findText(after, QString(153, 'x')));
    // One part still fits.
    record.text = t(QStringLiteral("short"));
    // A single-part message then takes the one free place, which shows the first part of the
    // refused message did not keep it.
    QCOMPARE(CMDWrite(DEV_WRITE_STORE_MESSAGE, &record, 0), int(DEV_OK));
}

void tst_e2e_commands::statusReports_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("reports on: the report arrives") << true;
    QTest::newRow("reports off: none is asked for") << false;
}

void tst_e2e_commands::statusReports()
{
    QFETCH(bool, on);
    E2eCard card;
    QVERIFY(card.start(kScenario));
    // Reports are switched explicitly in both rows, so each row starts from a known setting.
    QCOMPARE(CMDSystemSetting(on ? DEV_SET_REPORTS_ON : DEV_SET_REPORTS_OFF, nullptr), int(DEV_OK));
    QCOMPARE(send(QStringLiteral("+69968123001"), QStringLiteral("Are you there?")), int(DEV_OK));
    if (on) {
        DevNotificationRecord got{};
        // The last polled record is kept in got, so its fields can be checked once a report has
        // come.
        QVERIFY(waitFor([&got] { return (got = notifications()).statusReports > 0; }, 5000));
        // Exactly one report comes for a single-part message.
        QCOMPARE(got.statusReports, 1);
        QVERIFY(got.lastReportReference >= 0);
        QVERIFY(got.lastReportStatus >= 0 && got.lastReportStatus < 32); // delivered
    } else {
        // The simulator reports after 150 ms; three times that without one means none was asked for.
        QTest::qWait(450);
        QCOMPARE(notifications().statusReports, 0);
    }
}

void tst_e2e_commands::simPhonebook()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    int rc = -100;
    QList<DevPhonebookRecord> entries = readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(phonebookName(entries, 1), QStringLiteral("张伟|+69968123001"));
    QCOMPARE(phonebookName(entries, 2), QStringLiteral("Alice Chen|+69968123002"));

    DevTexts t;
    // Position 0 asks for the first free place. With positions 1 and 2 taken, the entry lands at
    // 3, as checked below.
    const DevPhonebookRecord firstFree{0, t(QStringLiteral("+69968123005")), t(QStringLiteral("王小明"))};
    QCOMPARE(CMDWrite(DEV_WRITE_SIM_ENTRY, const_cast<DevPhonebookRecord*>(&firstFree), 0), int(DEV_OK));
    const DevPhonebookRecord placed{40, t(QStringLiteral("10086")), t(QStringLiteral("客服热线"))};
    QCOMPARE(CMDWrite(DEV_WRITE_SIM_ENTRY, const_cast<DevPhonebookRecord*>(&placed), 0), int(DEV_OK));
    // The card itself refuses a name longer than it can store, answering with a CME code.
    const DevPhonebookRecord tooLong{5, t(QStringLiteral("123")), t(QStringLiteral("这个名字太长了放不进SIM卡里面"))};
    QCOMPARE(CMDWrite(DEV_WRITE_SIM_ENTRY, const_cast<DevPhonebookRecord*>(&tooLong), 0), int(DEV_CME_TEXT_TOO_LONG));
    // A double quote in the number is refused with the library's bad-argument code, not with a
    // card error.
    const DevPhonebookRecord badNumber{6, t(QStringLiteral("12\"3")), t(QStringLiteral("x"))};
    QCOMPARE(CMDWrite(DEV_WRITE_SIM_ENTRY, const_cast<DevPhonebookRecord*>(&badNumber), 0), int(DEV_ERR_BAD_ARGUMENT));

    entries = readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    // 2 + 2 successful writes make 4. The two refused writes added nothing.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(phonebookName(entries, 3), QStringLiteral("王小明|+69968123005"));
    QCOMPARE(phonebookName(entries, 40), QStringLiteral("客服热线|10086"));

    // Deletes the entry at position 1 and leaves position 2 in place.
    DevSimEntryRecord gone{DEV_SIM_ENTRY_KIND, 1};
    QCOMPARE(CMDWrite(DEV_WRITE_DELETE_SIM_ENTRY, &gone, 0), int(DEV_OK));
    entries = readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(entries.size(), 3);
    QVERIFY(phonebookName(entries, 1).isEmpty());
    QCOMPARE(phonebookName(entries, 2), QStringLiteral("Alice Chen|+69968123002"));
}

// The SIM's whole life: PIN asked for, a wrong PIN, the right one, request off and on, change, three
// wrong codes to the PUK, a wrong PUK, the unblock; the counters and the state after each step.
void tst_e2e_commands::pinLifecycle()
{
    E2eCard card;
    // The appended [sim] section switches the PIN request on for this test.
    QVERIFY(card.start(kScenario + "\n[sim]\npin_enabled = 1\n"));
    // In these checks state 2 means the PIN request is on, 1 means it is off, and 3 means the SIM
    // is blocked and waits for its PUK.
    QCOMPARE(pinState(), 2);
    QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("3"));
    QCOMPARE(setPin("0000"), int(DEV_CME_INCORRECT_PASSWORD));
    // A wrong PIN takes one attempt off, 3 to 2, and the right one puts the counter back to 3.
    QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("2"));
    QCOMPARE(setPin("1234"), int(DEV_OK));
    QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("3"));
    QCOMPARE(pinState(), 2);
    QCOMPARE(setPin("1234"), int(DEV_OK)); // verified on an unlocked SIM

    QCOMPARE(CMDSystemSetting(DEV_SET_PIN_REQUEST_OFF, const_cast<char*>("1234")), int(DEV_OK));
    QCOMPARE(pinState(), 1);
    QCOMPARE(CMDSystemSetting(DEV_SET_PIN_REQUEST_ON, const_cast<char*>("0000")), int(DEV_CME_INCORRECT_PASSWORD));
    QCOMPARE(pinState(), 1);
    QCOMPARE(CMDSystemSetting(DEV_SET_PIN_REQUEST_ON, const_cast<char*>("1234")), int(DEV_OK));
    QCOMPARE(pinState(), 2);

    // The "old,new" pair changes the PIN from 1234 to 4321.
    QCOMPARE(setPin("1234,4321"), int(DEV_OK));
    QCOMPARE(setPin("4321"), int(DEV_OK));
    QCOMPARE(setPin("1234"), int(DEV_CME_INCORRECT_PASSWORD));
    QCOMPARE(setPin("1234"), int(DEV_CME_INCORRECT_PASSWORD));
    // After the change 1234 is wrong. The third wrong try in a row uses the last attempt and
    // blocks the SIM.
    QCOMPARE(setPin("1234"), int(DEV_CME_SIM_PUK_REQUIRED));
    QCOMPARE(pinState(), 3);
    QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("0"));
    QCOMPARE(attempts(DEV_GET_PUK_ATTEMPTS), QStringLiteral("10"));
    QCOMPARE(setPin("4321"), int(DEV_CME_SIM_PUK_REQUIRED)); // a PIN alone does not open a blocked SIM

    // "PUK,new PIN" with a wrong PUK takes one PUK attempt off, 10 to 9.
    QCOMPARE(setPin("87654321,5678"), int(DEV_CME_INCORRECT_PASSWORD));
    QCOMPARE(attempts(DEV_GET_PUK_ATTEMPTS), QStringLiteral("9"));
    // The right PUK unblocks the SIM and sets the new PIN 5678. Both counters go back to full, 3
    // and 10.
    QCOMPARE(setPin("12345678,5678"), int(DEV_OK));
    QCOMPARE(pinState(), 2);
    QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("3"));
    QCOMPARE(attempts(DEV_GET_PUK_ATTEMPTS), QStringLiteral("10"));
    QCOMPARE(setPin("5678"), int(DEV_OK));
    // A PIN with letters is refused with the library's bad-argument code.
    QCOMPARE(setPin("12ab"), int(DEV_ERR_BAD_ARGUMENT));
}

void tst_e2e_commands::networkRegistration_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    // State 5 means registered and roaming on the other network; state 1 means registered at home.
    QTest::newRow("another network accepts: roaming on it")
        << 69901 << int(DEV_OK) << 5 << QStringLiteral("Oriel Telecom");
    QTest::newRow("the home network") << 69968 << int(DEV_OK) << 1 << QStringLiteral("Kelmora Mobile");
    // A refused selection leaves the card registered at home, with automatic selection mode 0.
    QTest::newRow("a forbidden network refuses")
        << 69902 << int(DEV_CME_EMERGENCY_ONLY) << 1 << QStringLiteral("Kelmora Mobile");
    QTest::newRow("an unknown network refuses")
        << 11111 << int(DEV_CME_EMERGENCY_ONLY) << 1 << QStringLiteral("Kelmora Mobile");
    // 12 has too few digits for a network code, so the library refuses it and the registration
    // stays as it was.
    QTest::newRow("not an operator ID") << 12 << int(DEV_ERR_BAD_ARGUMENT) << 1 << QStringLiteral("Kelmora Mobile");
}

void tst_e2e_commands::networkRegistration()
{
    QFETCH(int, id);
    QFETCH(int, result);
    QFETCH(int, state);
    QFETCH(QString, name);
    E2eCard card;
    QVERIFY(card.start(kScenario));
    QCOMPARE(CMDSystemSetting(DEV_SET_NETWORK_ID, &id), result);
    int rc = -100;
    const DevRegistrationRecord r = registration(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(r.circuitState, state);
    QCOMPARE(fromDev(r.operatorName), name);
    // Selection mode is 1, manual, only after an accepted selection. The refused rows stay on 0.
    QCOMPARE(r.selectionMode, result == DEV_OK ? 1 : 0);
    // accessTechnology matches the home operator's act = 2 in the scenario.
    QCOMPARE(r.accessTechnology, 2);
}

void tst_e2e_commands::automaticRegistration()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    int rc = -100;
    readPhonebook(&rc); // the card in UCS2: the operator ID must still reach it as digits
    QCOMPARE(rc, int(DEV_OK));
    int id = 69901;
    // A manual selection first, so the switch back to automatic below changes a real state.
    QCOMPARE(CMDSystemSetting(DEV_SET_NETWORK_ID, &id), int(DEV_OK));
    QCOMPARE(CMDSystemSetting(DEV_SET_NETWORK_AUTO, nullptr), int(DEV_OK));
    // The phone book is read again so that the registration read below runs with the card in UCS2.
    readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    const DevRegistrationRecord r = registration(&rc);
    QCOMPARE(rc, int(DEV_OK));
    // After automatic selection the card is back home (state 1), in mode 0, on the home operator.
    QCOMPARE(r.circuitState, 1);
    QCOMPARE(r.selectionMode, 0);
    QCOMPARE(fromDev(r.operatorName), QStringLiteral("Kelmora Mobile"));
}

void tst_e2e_commands::operatorScan()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    // The phone book leaves the card in UCS2: the names come as UCS2 hex and must read the same.
    int rc = -100;
    readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    DevOperatorRecord* records = nullptr;
    int count = -1;
    QCOMPARE(CMDRead(DEV_READ_NETWORK_SCAN, &records, &count), int(DEV_OK));
    // All three operators of the scenario are reported, in the scenario's order.
    QCOMPARE(count, 3);
    QStringList seen;
    for (int i = 0; i < count; ++i)
        seen << QStringLiteral("%1 %2/%3 %4 %5")
                    .arg(records[i].state)
                    .arg(fromDev(records[i].longName), fromDev(records[i].shortName), fromDev(records[i].numeric))
                    .arg(records[i].accessTechnology);
    // The state numbers follow the scenario's status: current 2, available 1, forbidden 3. The
    // forbidden operator keeps its act = 0.
    QCOMPARE(seen, QStringList({QStringLiteral("2 Kelmora Mobile/Kelmora 69968 2"),
                                QStringLiteral("1 Oriel Telecom/Oriel 69901 2"),
                                QStringLiteral("3 Northwind/NWind 69902 0")}));
}

void tst_e2e_commands::frequency_data()
{
    QTest::addColumn<QByteArray>("maker");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("a QEL card locks") << QByteArray("QEL") << 3 << int(DEV_OK);
    QTest::newRow("a negative value is refused") << QByteArray("QEL") << -1 << int(DEV_ERR_BAD_ARGUMENT);
    QTest::newRow("an unknown maker has no lock") << QByteArray("Acme Wireless") << 3 << int(DEV_ERR_NOT_SUPPORTED);
}

void tst_e2e_commands::frequency()
{
    QFETCH(QByteArray, maker);
    QFETCH(int, value);
    QFETCH(int, result);
    E2eCard card;
    // The appended [card] section replaces the maker, which decides whether the library has a
    // frequency lock for the card.
    QVERIFY(card.start(kScenario + "\n[card]\nmanufacturer = " + maker + "\n"));
    QCOMPARE(CMDSystemSetting(DEV_SET_FREQUENCY, &value), result);
}

void tst_e2e_commands::identityAndSignal()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    DevIdentityRecord id{};
    QCOMPARE(CMDRead(DEV_READ_IDENTITY, &id, nullptr), int(DEV_OK));
    QCOMPARE(fromDev(id.manufacturer), QStringLiteral("QEL"));
    QCOMPARE(fromDev(id.model), QStringLiteral("QEL H21 HSPA USB Modem"));
    QCOMPARE(fromDev(id.revision), QStringLiteral("11.608.13.02.00"));
    QCOMPARE(fromDev(id.imei), QStringLiteral("356938035643809"));
    QCOMPARE(fromDev(id.imsi), QStringLiteral("699680123456789"));
    DevSignalRecord signal{};
    QCOMPARE(CMDRead(DEV_READ_SIGNAL, &signal, nullptr), int(DEV_OK));
    QCOMPARE(signal.rssi, 22);
    // A bit error rate of 99 is the value the card reports when the rate is unknown.
    QCOMPARE(signal.ber, 99);
    // The library converts rssi to dBm as −113 + 2 × rssi. For the scenario's signal of 22 that is
    // −113 + 44 = −69.
    QCOMPARE(signal.dbm, -113 + 2 * 22);
    int rc = -100;
    const DevRegistrationRecord r = registration(&rc);
    QCOMPARE(rc, int(DEV_OK));
    // Circuit and packet state are both 1, registered at home, as the scenario's registration =
    // home gives.
    QCOMPARE(r.circuitState, 1);
    QCOMPARE(r.packetState, 1);
}

void tst_e2e_commands::serviceCentre()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    const DevChar* number = nullptr;
    // The library hands back a pointer to its own UTF-16 text; the test only reads it.
    QCOMPARE(CMDRead(DEV_READ_SERVICE_CENTRE, &number, nullptr), int(DEV_OK));
    QCOMPARE(fromDev(number), QStringLiteral("+69968000100"));
    DevTexts t;
    QCOMPARE(CMDWrite(DEV_WRITE_SERVICE_CENTRE, const_cast<DevChar*>(t(QStringLiteral("+69968000999"))), 0),
             int(DEV_OK));
    // A number containing a quote and a comma is refused before it reaches the card.
    QCOMPARE(CMDWrite(DEV_WRITE_SERVICE_CENTRE, const_cast<DevChar*>(t(QStringLiteral("+69\",1"))), 0),
             int(DEV_ERR_BAD_ARGUMENT));
    // The refused write left the stored centre number as the earlier valid write set it.
    QCOMPARE(CMDRead(DEV_READ_SERVICE_CENTRE, &number, nullptr), int(DEV_OK));
    QCOMPARE(fromDev(number), QStringLiteral("+69968000999"));
    // The phone book's UCS2 character set does not garble the centre's number afterwards.
    int rc = -100;
    readPhonebook(&rc);
    QCOMPARE(rc, int(DEV_OK));
    QCOMPARE(CMDRead(DEV_READ_SERVICE_CENTRE, &number, nullptr), int(DEV_OK));
    QCOMPARE(fromDev(number), QStringLiteral("+69968000999"));
}

void tst_e2e_commands::ussd_data()
{
    QTest::addColumn<QByteArray>("network");
    QTest::addColumn<QString>("reply");
    QTest::newRow("GSM 7-bit answer") << QByteArray("ussd = Your balance is 12.50.")
                                      << QStringLiteral("Your balance is 12.50.");
    QTest::newRow("UCS2 answer in Chinese")
        << QByteArray("ussd = 您的余额为12.50元。\nussd_ucs2 = 1") << QStringLiteral("您的余额为12.50元。");
}

void tst_e2e_commands::ussd()
{
    QFETCH(QByteArray, network);
    QFETCH(QString, reply);
    E2eCard card;
    QVERIFY(card.start(kScenario + "\n[network]\n" + network + "\n"));
    DevTexts t;
    // The fields are the request, a null reply that the library fills in, and a status of −1 so
    // that an unset status fails the check below.
    DevUssdRecord record{t(QStringLiteral("*100#")), nullptr, -1};
    QCOMPARE(CMDWrite(DEV_WRITE_USSD, &record, 0), int(DEV_OK));
    QCOMPARE(fromDev(record.reply), reply);
    QCOMPARE(record.status, 0);
    // A request carrying a quote and a further command is refused with the library's bad-argument
    // code.
    DevUssdRecord bad{t(QStringLiteral("*100#\";AT+CFUN=0")), nullptr, -1};
    QCOMPARE(CMDWrite(DEV_WRITE_USSD, &bad, 0), int(DEV_ERR_BAD_ARGUMENT));
}

void tst_e2e_commands::readyToSend_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("ready");
    QTest::newRow("registered at home") << QByteArray() << 1;
    QTest::newRow("roaming") << QByteArray("[network]\nregistration = roaming") << 1;
    QTest::newRow("still searching") << QByteArray("[network]\nregistration = searching") << 0;
    QTest::newRow("registration denied") << QByteArray("[network]\nregistration = denied") << 0;
    // A SIM waiting for its PIN reads as not ready, just as a search or a denied registration
    // does.
    QTest::newRow("SIM waits for its PIN") << QByteArray("[sim]\npin_enabled = 1") << 0;
}

void tst_e2e_commands::readyToSend()
{
    QFETCH(QByteArray, extra);
    QFETCH(int, ready);
    E2eCard card;
    QVERIFY(card.start(kScenario + '\n' + extra + '\n'));
    int got = -1;
    QCOMPARE(CMDSystemSetting(DEV_GET_READY_TO_SEND, &got), int(DEV_OK));
    QCOMPARE(got, ready);
}

void tst_e2e_commands::dial_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("apn");
    QTest::addColumn<int>("result");
    QTest::newRow("the network connects") << QByteArray() << QByteArray() << int(DEV_OK);
    QTest::newRow("with the profile's APN, after the phone book left UCS2 on")
        << QByteArray() << QByteArray("internet.kelmora") << int(DEV_OK);
    QTest::newRow("no carrier") << QByteArray("[card]\ndial = NO CARRIER") << QByteArray() << int(DEV_ERR_NO_CARRIER);
    QTest::newRow("SIM waits for its PIN: no dial")
        << QByteArray("[sim]\npin_enabled = 1") << QByteArray() << int(DEV_CME_SIM_PIN_REQUIRED);
}

// Command 23 through pppd's stand-in, which runs the real chat script on the simulator's modem port.
void tst_e2e_commands::dial()
{
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, apn);
    QFETCH(int, result);
    E2eCard card;
    QVERIFY(card.start(kScenario + '\n' + extra + '\n'));
    // Profile.ini is written into the temporary directory that E2eCard made current, where the
    // library looks for its profile files.
    if (!apn.isEmpty()) {
        QFile profile(QStringLiteral("Profile.ini"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("[Kelmora]\ndefault=1\nautoApn=0\napn=" + apn + "\n");
        profile.close();
        int rc = -100;
        // Reading the phone book leaves the card in UCS2, which is the condition this row's name
        // describes.
        readPhonebook(&rc);
        QCOMPARE(rc, int(DEV_OK));
    }
    qputenv("CARDSUITE_PPPD", SIM_PPPD_PATH);
    DevTexts t;
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.entry = t(QStringLiteral("MyKelmora"));
    connect.number = t(QStringLiteral("*99#"));
    const int rc = CMDWrite(DEV_WRITE_DIAL, &connect, 0);
    const int up = linkUp();
    DevDialRecord hangUp{};
    hangUp.operation = DEV_DIAL_HANGUP;
    const int down = CMDWrite(DEV_WRITE_DIAL, &hangUp, 0);
    qunsetenv("CARDSUITE_PPPD");
    QCOMPARE(rc, result);
    // The link must read as up only when the connect answered DEV_OK.
    QCOMPARE(up, rc == DEV_OK ? 1 : 0);
    QCOMPARE(down, int(DEV_OK));
    // After the hang-up the link reads as down, whatever the connect returned.
    QCOMPARE(linkUp(), 0);
}

void tst_e2e_commands::dialLooksUpTheAutomaticApn_data()
{
    QTest::addColumn<QByteArray>("imsi");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QString>("logged");
    QTest::newRow("the APN the user chose among several")
        << QByteArray("262011234567890") << QByteArray("internet.telekom")
        << "dial: APN internet.telekom of T-Mobile(Telekom) for the network 26201";
    QTest::newRow("a choice no longer listed: the first")
        << QByteArray("262011234567890") << QByteArray("gone.example")
        << "dial: APN internet.t-d1.de of T-Mobile(Telekom) for the network 26201";
    // An empty IMSI in the scenario makes the card give none, so the library falls back to the
    // network it is registered on.
    QTest::newRow("no IMSI from the card: the registered network is looked up")
        << QByteArray() << QByteArray()
        << "dial: no APN known for the SIM's network 69968; the card's own context is used";
    QTest::newRow("an operator the database does not know: the card's own context")
        << QByteArray("699680123456789") << QByteArray()
        << "dial: no APN known for the SIM's network 69968; the card's own context is used";
}

// A default profile with the automatic APN: the dial reads the SIM's IMSI and takes the APN from Debian's
// provider database.
void tst_e2e_commands::dialLooksUpTheAutomaticApn()
{
    QFETCH(QByteArray, imsi);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, logged);
    E2eCard card;
    // The appended imsi line replaces the card's IMSI. For the empty row it is left blank.
    QVERIFY(card.start(kScenario + "\n[card]\nimsi = " + imsi + '\n'));
    QFile profile(QStringLiteral("Profile.ini"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    // autoApn = 1 makes the library look the APN up. The apn key holds the user's earlier choice,
    // which is used only while it is still listed.
    profile.write("[Kelmora]\ndefault=1\nautoApn=1\napn=" + chosen + "\n");
    profile.close();
    qputenv("CARDSUITE_PPPD", SIM_PPPD_PATH);
    DevTexts t;
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.number = t(QStringLiteral("*99#"));
    const int rc = CMDWrite(DEV_WRITE_DIAL, &connect, 0);
    DevDialRecord hangUp{};
    hangUp.operation = DEV_DIAL_HANGUP;
    // The hang-up's result is not checked here; this test only judges what the dial wrote to the
    // log.
    CMDWrite(DEV_WRITE_DIAL, &hangUp, 0);
    qunsetenv("CARDSUITE_PPPD");
    QCOMPARE(rc, int(DEV_OK));
    // logs.txt is in the current temporary directory, which holds this case's log alone.
    QFile log(QStringLiteral("logs.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(logged), qPrintable(text));
}

// The network ends the call (NO CARRIER on the modem port): pppd ends, the link reads as down without a
// hang-up, and the next dial connects again.
void tst_e2e_commands::callDroppedByTheNetwork()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    qputenv("CARDSUITE_PPPD", SIM_PPPD_PATH);
    DevTexts t;
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.number = t(QStringLiteral("*99#"));
    DevDialRecord hangUp{};
    hangUp.operation = DEV_DIAL_HANGUP;
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &connect, 0), int(DEV_OK));
    QCOMPARE(linkUp(), 1);
    // The steered drop makes the network end the call without any hang-up from the library.
    QVERIFY(card.sim().steer(QStringLiteral("drop")));
    // Waits up to 3 seconds for the link to read as down on its own.
    QVERIFY(waitFor([] { return linkUp() == 0; }, 3000));
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &hangUp, 0), int(DEV_OK)); // nothing left to end: done
    // A second connect must succeed once the dropped call is gone.
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &connect, 0), int(DEV_OK));
    QCOMPARE(linkUp(), 1);
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &hangUp, 0), int(DEV_OK));
    qunsetenv("CARDSUITE_PPPD");
}

// The card is pulled out while the link stands: pppd's stand-in ends as pppd does ("Modem hangup") instead
// of spinning on the dead terminal, and the link reads as down.
void tst_e2e_commands::cardPulledOutWhileConnected()
{
    E2eCard card;
    QVERIFY(card.start(kScenario));
    qputenv("CARDSUITE_PPPD", SIM_PPPD_PATH);
    DevTexts t;
    DevDialRecord connect{};
    connect.operation = DEV_DIAL_CONNECT;
    connect.number = t(QStringLiteral("*99#"));
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &connect, 0), int(DEV_OK));
    QCOMPARE(linkUp(), 1);
    // The steered vanish makes the simulated card disappear while the link is still up.
    QVERIFY(card.sim().steer(QStringLiteral("vanish")));
    QVERIFY(waitFor([] { return linkUp() == 0; }, 3000));
    QFile log(QStringLiteral("logs.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("pppd: Modem hangup"));
    DevDialRecord hangUp{};
    hangUp.operation = DEV_DIAL_HANGUP;
    QCOMPARE(CMDWrite(DEV_WRITE_DIAL, &hangUp, 0), int(DEV_OK));
    qunsetenv("CARDSUITE_PPPD");
    // The card is released here, before E2eCard's destructor releases it again.
    DevReleaseCard();
}

void tst_e2e_commands::realCardQuirks_data()
{
    QTest::addColumn<QString>("quirk");
    QTest::addColumn<QByteArray>("extra");
    QTest::newRow("empty store answered with 321") << "empty321" << QByteArray("[messages]");
    QTest::newRow("report mode 1 at power-on") << "creg_mode1" << QByteArray();
    QTest::newRow("no operator name until a format is set") << "cops_noname" << QByteArray();
    QTest::newRow("bare AT refused") << "at_error" << QByteArray();
    QTest::newRow("+CPINR without PUK") << "cpinr_nopuk" << QByteArray("[card]\nmanufacturer = Acme");
    QTest::newRow("USSD status 4") << "ussd4" << QByteArray();
}

// Each quirk of a real card against the library through the simulator, with what the library makes of it.
void tst_e2e_commands::realCardQuirks()
{
    QFETCH(QString, quirk);
    QFETCH(QByteArray, extra);
    E2eCard card;
    // "[messages]": the card without its stored messages.
    const QByteArray scenario =
        extra == "[messages]" ? kScenario.left(kScenario.indexOf("\n# UCS2:")) : kScenario + '\n' + extra;
    // The quirk's name is passed as the simulator's only switch.
    QVERIFY(card.start(scenario + '\n', {quirk}));
    DevCardStateRecord state{};
    QCOMPARE(CMDRead(DEV_READ_CARD_STATE, &state, nullptr), int(DEV_OK));
    // Whatever the quirk, the card must still come up with a ready SIM.
    QCOMPARE(state.sim, int(DEV_SIM_READY));
    int rc = -100;
    if (quirk == QLatin1String("empty321")) {
        DevMessageRecord* records = nullptr;
        int count = -1;
        QCOMPARE(CMDRead(DEV_READ_MESSAGES, &records, &count), int(DEV_OK));
        // The empty store, answered with error 321, reads as DEV_OK with no records.
        QCOMPARE(count, 0);
        // A message comes and goes: the store is empty again right after its deletion.
        QCOMPARE(send(kOwnNumber, QStringLiteral("back to me")), int(DEV_OK));
        QVERIFY(waitFor([] { return notifications().newMessages > 0; }, 5000));
        QCOMPARE(CMDRead(DEV_READ_MESSAGES, &records, &count), int(DEV_OK));
        QCOMPARE(count, 1);
        // The record comes from the array just read, as the delete requires.
        QCOMPARE(CMDWrite(DEV_WRITE_DELETE_MESSAGE, &records[0], 0), int(DEV_OK));
        QCOMPARE(CMDRead(DEV_READ_MESSAGES, &records, &count), int(DEV_OK));
        QCOMPARE(count, 0);
    } else if (quirk == QLatin1String("creg_mode1") || quirk == QLatin1String("cops_noname")) {
        const DevRegistrationRecord r = registration(&rc);
        QCOMPARE(rc, int(DEV_OK));
        QCOMPARE(r.circuitState, 1);
        QCOMPARE(r.packetState, 1);
        QCOMPARE(fromDev(r.operatorName), QStringLiteral("Kelmora Mobile"));
        QCOMPARE(r.accessTechnology, 2);
        int ready = -1;
        QCOMPARE(CMDSystemSetting(DEV_GET_READY_TO_SEND, &ready), int(DEV_OK));
        QCOMPARE(ready, 1);
    } else if (quirk == QLatin1String("at_error")) {
        // The card refuses a bare AT, yet the registration read must still work.
        registration(&rc);
        QCOMPARE(rc, int(DEV_OK)); // a card all the same
    } else if (quirk == QLatin1String("cpinr_nopuk")) {
        QCOMPARE(attempts(DEV_GET_PIN_ATTEMPTS), QStringLiteral("3"));
        // Under this quirk the PIN counter is still reported, but the PUK counter answers with the
        // not-supported code.
        QCOMPARE(attempts(DEV_GET_PUK_ATTEMPTS), QStringLiteral("error %1").arg(DEV_ERR_NOT_SUPPORTED));
    } else if (quirk == QLatin1String("ussd4")) {
        DevTexts t;
        DevUssdRecord record{t(QStringLiteral("*100#")), nullptr, -1};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(CMDWrite(DEV_WRITE_USSD, &record, 0), int(DEV_ERR_USSD_NOT_SUPPORTED));
        // Status 4 must end the USSD request at once rather than waiting out a timeout, so it has
        // to finish in under 2 seconds.
        QVERIFY2(timer.elapsed() < 2000, "status 4 ends the request at once");
    }
}

// Runs the test class with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_e2e_commands)
#include "tst_e2e_commands.moc"
