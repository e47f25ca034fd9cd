/*
 * Qt Test cases for the message list model, its filtering proxy and the SQLite message store,
 * which between them load messages from the store, the SIM card and a binary mailbox file, save
 * them back, and track ticks, folders and delivery reports. Most cases build their input without
 * the code under test, either as raw SQL through a second connection or as mailbox bytes assembled
 * field by field, and then compare what the model or store exposes. init() creates a fresh
 * temporary directory before every case, and each file a case touches is placed there through
 * path(). The executable also serves as its own child process: when SMS_SAVE_LOOP is set, main()
 * runs an endless save loop instead of the tests, and one case kills that loop mid-write.
 */
#include "ProxyModel.h"
#include "SmsCodes.h"
#include "SmsStore.h"
#include "StandardTableModel.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A mailbox.dat written field by field, independent of the model's own writer.
QByteArray handBuiltMailbox(qint16 version, const QList<QStringList>& records)
{
    // Layout: the four magic bytes, a big-endian 16-bit version, then the strings of every record
    // in order with no separator between records. Each string is a big-endian 32-bit byte length
    // followed by UTF-16 code units, high byte first.
    QByteArray bytes;
    bytes += QByteArray::fromHex("5A697043");
    // Version 100 gives 0x00 0x64. Version -1 gives 0xFF 0xFF, which as a signed qint16 reads as
    // older than any positive version.
    bytes += static_cast<char>((version >> 8) & 0xff);
    bytes += static_cast<char>(version & 0xff);
    for (const QStringList& record : records) {
        for (const QString& text : record) {
            // A null QString is written as the length 0xFFFFFFFF with no payload, while an empty
            // one gets length zero. The byte-exact round trip depends on the model keeping these
            // two apart.
            if (text.isNull()) {
                bytes += QByteArray::fromHex("FFFFFFFF");
                continue;
            }
            // The length counts bytes, two per UTF-16 unit. The six-character content of the third
            // record gives 12, written as 00 00 00 0C.
            const quint32 size = static_cast<quint32>(text.size() * 2);
            for (int shift : {24, 16, 8, 0})
                bytes += static_cast<char>((size >> shift) & 0xff);
            // Iterating a QString yields 16-bit units, so a character outside the BMP comes out as
            // its two surrogates, each written as two bytes.
            for (const QChar c : text) {
                bytes += static_cast<char>(c.unicode() >> 8);
                bytes += static_cast<char>(c.unicode() & 0xff);
            }
        }
    }
    return bytes;
}

// Three records of six fields, in model column order 0 to 5: first column, number, content, time,
// state code, box code. Between them they hold non-Latin content, a null content beside an empty
// time, commas and a CRLF in a content, an unknown state 9 and an empty box.
const QList<QStringList> kRecords = {
    {QStringLiteral(" "), QStringLiteral("13800138000"), QStringLiteral("你好，世界"),
     QStringLiteral("2026-01-02 03:04:05"), QStringLiteral("2"), QStringLiteral("0")},
    {QStringLiteral("Ann"), QStringLiteral("+4917012345"), QString(), QStringLiteral(""), QStringLiteral("4"),
     QStringLiteral("2")},
    {QStringLiteral(" "), QStringLiteral("10086"), QStringLiteral("a,b\r\nc"), QStringLiteral("t"), QStringLiteral("9"),
     QStringLiteral("")},
};

// Returns true only when the file opened and every byte was written. Truncate ensures that a
// shorter mailbox fully replaces a longer one.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened yields an empty array, so a comparison against expected bytes then
// fails visibly.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects model.text() for one column in row order. A row without that cell adds whatever text()
// gives for it, which the cases expect to be an empty string.
QStringList column(const StandardTableModel& model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.text(row, col));
    return texts;
}

// Runs `statements` on the file through a connection of its own, as another program would.
void sql(const QString& path, const QStringList& statements)
{
    {
        // A separately named connection, as a second program would have, leaves any default
        // connection alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        // A failing QVERIFY here returns from this helper only. The calling case is marked failed
        // but continues.
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    // The inner scope has already destroyed db and query. Removing a connection while QSqlDatabase
    // or QSqlQuery objects still use it makes Qt warn that it is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

} // namespace

// A one-part message at `index` of the SIM with the state code `state` (as the store keeps it, 9 an unknown one).
static CardMessage cardMessage(int index, int state, const QString& number, const QString& text, const QString& time)
{
    // The card index goes in as a one-element index list. The integer state is cast without
    // validation, so codes such as 0 or 9 reach the model exactly as given.
    return {CardStorage::Sim, {index}, static_cast<CardMessageState>(state), number, text, time};
}

// Each private slot is one test function, run by QTest::qExec. A slot ending in _data supplies the
// rows for the slot of the same name.
class tst_smsmodel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void legacyTableIsReadByStateAndUpgraded();
    void otherProgramsTablesLoadByPositionAndName_data();
    void otherProgramsTablesLoadByPositionAndName();
    void cardStatesGiveTheirBoxes_data();
    void cardStatesGiveTheirBoxes();
    void mailboxRoundTripIsByteExact();
    void unreadableMailboxes_data();
    void unreadableMailboxes();
    void damagedMailboxIsKeptAsideBeforeTheNextSave();
    void killDuringSaveLeavesOldOrNew();
    void ticksAreAListOfIndexes();
    void changedTextsAreReportedOnce();
    void deleteCheckedMovesOrRemoves_data();
    void deleteCheckedMovesOrRemoves();
    void manyTickedRowsAreRemovedInOnePass();
    void folderChangesSurviveARestart();
    void storeKeepsHostileTextAndReports();
    void deliveryFollowsTheReports_data();
    void deliveryFollowsTheReports();
    void phoneListRepeatsEveryLoad();
    void storeLoadsInPartsAsOneList_data();
    void storeLoadsInPartsAsOneList();
    void storeReadFailingHalfwayAddsNothing();
    void proxyFilters();
    void stateAndBoxChangeLikeTheOtherColumns();

private:
    // Every file a case uses lives in the per-case temporary directory, so databases and mailboxes
    // from earlier cases are gone.
    QString path(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    // Held by pointer so that init() can swap in a new directory before each case. Destroying the
    // old QTemporaryDir deletes it together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_smsmodel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // If the directory could not be created, every later path would be useless, so the case stops
    // here.
    QVERIFY(m_dir->isValid());
}

void tst_smsmodel::legacyTableIsReadByStateAndUpgraded()
{
    // Five columns with no box or report column. The state codes sit in the second column: the
    // second row stores its code as the text '2', and 7 lies outside the codes 1 to 4.
    const QString db = path("Derudiz.db3");
    sql(db, {QStringLiteral("create table sms(a, b, c, d, e)"),
             QStringLiteral("insert into sms values(1, 1, '100', 'read', 't1')"),
             QStringLiteral("insert into sms values(2, '2', '101', 'unread', 't2')"),
             QStringLiteral("insert into sms values(3, 3, '102', 'sent', 't3')"),
             QStringLiteral("insert into sms values(4, 4, '103', 'failed', 't4')"),
             QStringLiteral("insert into sms values(5, 7, '104', 'odd', 't5')")});
    {
        SmsStore store(db);
        QVERIFY2(store.open(), qPrintable(store.lastError()));
        // open() brings the table to the current layout and reports this through upgraded(). The
        // reopen below must find nothing left to do.
        QVERIFY(store.upgraded());
        StandardTableModel model;
        QAbstractItemModelTester tester(&model);
        QVERIFY(model.loadDB(store));
        QCOMPARE(column(model, 1), QStringList({"100", "101", "102", "103", "104"}));
        // The state column shows each code as text, whether SQLite held an integer or a string.
        QCOMPARE(column(model, 4), QStringList({"1", "2", "3", "4", "7"}));
        // A failed message of the old table is a draft; a state outside 1-4 has no folder at all.
        QCOMPARE(column(model, 5), QStringList({"0", "0", "1", "2", ""}));
        QVERIFY(!model.data(model.index(4, 5)).isValid()); // no box at all
        QCOMPARE(model.text(0, 0), QStringLiteral(" "));
        // Of the five rows, only the one with state 2 counts as unread.
        QCOMPARE(store.unreadCount(), 1);
    }
    // The upgrade is done once; the first five columns stay where they were.
    SmsStore again(db);
    QVERIFY(again.open());
    // The columns added by the first open are now present, so a second open reports no upgrade.
    QVERIFY(!again.upgraded());
    const QList<SmsRecord> records = again.all();
    QCOMPARE(records.size(), 5);
    // Here row 3, with state 4, becomes a draft. A card message with state 4 goes to the send box
    // instead (see cardStatesGiveTheirBoxes).
    QCOMPARE(records.at(3).box, SmsBox::Draft);
    QCOMPARE(records.at(4).box, SmsBox::None);
}

void tst_smsmodel::otherProgramsTablesLoadByPositionAndName_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<QList<bool>>("reported");
    // id is an integer primary key, so it is the rowid and supplies the ids 7 and 9. The box is
    // read by name even when it is null: the second row gets None although its state 1 would
    // otherwise put it in the inbox. The number 10010 is stored as an integer and must still come
    // out as text.
    QTest::newRow("later columns in another order, after one of the other program's own")
        << QStringList{QStringLiteral("create table sms(id integer primary key, st, num, body, at, note, "
                                      "delivered text, reported integer, box integer, delivery, reference)"),
                       QStringLiteral("insert into sms values(7, 3, '10086', 'sent', 't1', 'x', '2026-12-13', "
                                      "1, 1, 1, 42)"),
                       QStringLiteral("insert into sms values(9, '1', 10010, '', 't2', 'y', null, 0, null, -1, -1)")}
        << QList<int>{SmsBox::Send, SmsBox::None} << QList<bool>{true, false};
    // Doubled quotes and spaces inside identifiers must not disturb reading by position. With no
    // box column the boxes are derived from the states 3 and 1, and with no report column nothing
    // counts as reported.
    QTest::newRow("quoted names, a rowid of its own and no later columns")
        << QStringList{QStringLiteral("create table sms(\"k\"\"ey\", \"the state\", \"box\"\"no\", \"te xt\", "
                                      "\"when\")"),
                       QStringLiteral("insert into sms(rowid, \"k\"\"ey\", \"the state\", \"box\"\"no\", "
                                      "\"te xt\", \"when\") values(7, 'a', 3, '10086', 'sent', 't1')"),
                       QStringLiteral("insert into sms(rowid, \"k\"\"ey\", \"the state\", \"box\"\"no\", "
                                      "\"te xt\", \"when\") values(9, 'b', '1', 10010, '', 't2')")}
        << QList<int>{SmsBox::Send, SmsBox::Inbox} << QList<bool>{false, false};
}

// The list reads the columns it shows: the first five by position, box and report mark by name, wherever the
// table has them; the ids, texts (a number stored as an integer as well), states and boxes match what the
// whole records of the store say.
void tst_smsmodel::otherProgramsTablesLoadByPositionAndName()
{
    QFETCH(QStringList, statements);
    const QString db = path("Derudiz.db3");
    sql(db, statements);
    SmsStore store(db);
    QVERIFY2(store.open(), qPrintable(store.lastError()));
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    // The tester wrapping the model checks that the load's insert signals agree with the rows it
    // ends up with.
    QVERIFY(model.loadDB(store));
    QCOMPARE(column(model, 1), QStringList({"10086", "10010"}));
    QCOMPARE(column(model, 2), QStringList({"sent", ""}));
    QCOMPARE(column(model, 3), QStringList({"t1", "t2"}));
    QCOMPARE(column(model, 4), QStringList({"3", "1"}));
    const QList<SmsRecord> records = store.all();
    QCOMPARE(records.size(), 2);
    // The per-row view from record() must agree with the whole records from store.all(), row for
    // row.
    for (int row = 0; row < 2; ++row) {
        const SmsRecord listed = model.record(row);
        QCOMPARE(listed.id, records.at(row).id);
        QCOMPARE(listed.box, records.at(row).box);
        QCOMPARE(listed.reported, records.at(row).reported);
    }
    QCOMPARE(QList<qint64>({records.at(0).id, records.at(1).id}), QList<qint64>({7, 9}));
    // QTEST compares against the "boxes" column of the current data row.
    QTEST(QList<int>({model.record(0).box, model.record(1).box}), "boxes");
    QTEST(QList<bool>({model.record(0).reported, model.record(1).reported}), "reported");
}

void tst_smsmodel::cardStatesGiveTheirBoxes_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("box");
    // States 1 and 2 go to box 0, and 3 and 4 to box 1. An unknown state creates no box cell at
    // all, and text() then gives an empty string.
    QTest::newRow("read: inbox") << 1 << "0";
    QTest::newRow("unread: inbox") << 2 << "0";
    QTest::newRow("sent: send box") << 3 << "1";
    QTest::newRow("unsent on the card: send box, not drafts") << 4 << "1";
    QTest::newRow("unknown: no folder") << 0 << "";
}

void tst_smsmodel::cardStatesGiveTheirBoxes()
{
    QFETCH(int, state);
    QFETCH(QString, box);
    StandardTableModel model;
    model.appendCardMessages(
        {cardMessage(7, state, QStringLiteral("10086"), QStringLiteral("x"), QStringLiteral("t"))});
    QCOMPARE(model.text(0, 5), box);
    // The state column shows the raw code, even one with no named state.
    QCOMPARE(model.text(0, 4), QString::number(state));
    // The card index is kept on the first column's item under CardIndexRole, separate from the
    // displayed texts.
    QCOMPARE(model.item(0, 0)->data(StandardTableModel::CardIndexRole).toInt(), 7);
}

void tst_smsmodel::mailboxRoundTripIsByteExact()
{
    const QByteArray bytes = handBuiltMailbox(100, kRecords);
    QVERIFY(writeFile(path("mailbox.dat"), bytes));
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    // Loading from a file replaces the model's rows with the file's records.
    QCOMPARE(model.loadFile(path("mailbox.dat")), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(column(model, 2), QStringList({"你好，世界", "", "a,b\r\nc"}));
    // phoneList receives the number column in file order.
    QCOMPARE(model.phoneList, QStringList({"13800138000", "+4917012345", "10086"}));
    // The first record's content cell carries no decoration.
    QVERIFY(!model.data(model.index(0, 2), Qt::DecorationRole).isValid());
    QVERIFY(model.saveFile(path("copy.dat")));
    // Comparing hex strings makes a failure print readable dumps. Equality also shows that the
    // second record's null content is written back as 0xFFFFFFFF and not as an empty string.
    QCOMPARE(readFile(path("copy.dat")).toHex(), bytes.toHex());

    // An older version is read the same way; a cell missing in the model is written as an empty string.
    StandardTableModel fresh;
    // State 9 leaves this card row without a box cell.
    fresh.appendCardMessages({cardMessage(1, 9, QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("t"))});
    QVERIFY(fresh.saveFile(path("nobox.dat")));
    // The box is the last string of the last record, so the missing cell shows up as a zero length
    // in the final four bytes.
    QVERIFY(readFile(path("nobox.dat")).endsWith(QByteArray::fromHex("00000000")));
    StandardTableModel back;
    QCOMPARE(back.loadFile(path("nobox.dat")), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(back.text(0, 5), QString());
    // Unlike the card row it came from, the reloaded row has a box cell, holding an empty text.
    QVERIFY(back.data(back.index(0, 5)).isValid()); // a box, empty

    // A digit of another script in the state or box column is a text of its own, not the code it stands for.
    const QByteArray foreign =
        handBuiltMailbox(100, {{QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("t"),
                                QStringLiteral("\u0D6A"), QStringLiteral("\u0663")}});
    StandardTableModel digits;
    // loadBytes parses an in-memory mailbox the same way loadFile parses one from disk.
    QCOMPARE(digits.loadBytes(foreign), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(digits.text(0, 4), QStringLiteral("\u0D6A"));
    QCOMPARE(digits.text(0, 5), QStringLiteral("\u0663"));
    // These texts are not valid codes, yet they are written back exactly as read.
    QCOMPARE(digits.serialize().toHex(), foreign.toHex());

    // Read over rows that are there already (more or fewer than the file's): the rows are the file's, with
    // no id, card index or report mark left over from the messages before, and the same bytes go out.
    for (const int before : {1, 5}) {
        StandardTableModel over;
        QAbstractItemModelTester overTester(&over);
        for (int i = 0; i < before; ++i)
            over.appendRecord({100 + i,
                               3,
                               QStringLiteral("555"),
                               QStringLiteral("old"),
                               QStringLiteral("t"),
                               -1,
                               true,
                               7,
                               SmsDelivery::NotAsked,
                               {}});
        // The card row adds a CardIndexRole value, which also has to disappear.
        over.appendCardMessages({cardMessage(4, 1, QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("t"))});
        QCOMPARE(over.loadFile(path("mailbox.dat")), StandardTableModel::LoadResult::Loaded);
        QCOMPARE(over.rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            // Rows from a file have no store id, and rowId() gives 0 for them.
            QCOMPARE(over.rowId(row), 0);
            QVERIFY(!over.record(row).reported);
            QVERIFY(!over.item(row, 0)->data(StandardTableModel::CardIndexRole).isValid());
        }
        // The state texts come from the file, not from the replaced rows' state 3 or the card
        // row's 1.
        QCOMPARE(column(over, 4), QStringList({"2", "4", "9"}));
        QCOMPARE(over.serialize().toHex(), bytes.toHex());
    }
}

void tst_smsmodel::unreadableMailboxes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("numbers"); // after the load; "kept" means the model was untouched
    const QByteArray whole = handBuiltMailbox(100, kRecords);
    // Version 101 is newer than the 100 this model writes. The load refuses it and keeps the
    // existing row.
    QTest::newRow("version 101 is refused untouched")
        << handBuiltMailbox(101, kRecords) << int(StandardTableModel::LoadResult::NewerVersion) << QStringList{"kept"};
    // The signed version -1 counts as older, so its single record loads and replaces the existing
    // row.
    QTest::newRow("negative version is older: read")
        << handBuiltMailbox(-1, kRecords.mid(0, 1)) << int(StandardTableModel::LoadResult::Loaded)
        << QStringList{"13800138000"};
    // Six bytes, the length of a header, but with different magic bytes.
    QTest::newRow("wrong magic") << QByteArray("ZipD\x00\x64", 6) << int(StandardTableModel::LoadResult::NotMailbox)
                                 << QStringList{"kept"};
    // Two bytes cannot even hold the magic. The result is the same as for a wrong magic, not
    // Damaged.
    QTest::newRow("shorter than the magic")
        << QByteArray("Zi") << int(StandardTableModel::LoadResult::NotMailbox) << QStringList{"kept"};
    // Six bytes are exactly the magic plus the version: a valid mailbox with no records, which
    // still clears the existing row.
    QTest::newRow("header only: no messages")
        << whole.left(6) << int(StandardTableModel::LoadResult::Loaded) << QStringList{};
    // Cut inside the second record's number: the first record whole, the second as far as it goes.
    QTest::newRow("cut in a string") << whole.left(whole.indexOf(QByteArray("\x00+", 2)) + 6)
                                     << int(StandardTableModel::LoadResult::Damaged) << QStringList{"13800138000", ""};
    // One whole record is followed by the length 3, an odd byte count that no UTF-16 text can
    // have, and a single byte. The partial second record still becomes a row, with an empty
    // number.
    QTest::newRow("odd byte count") << handBuiltMailbox(100, kRecords.mid(0, 1)) + QByteArray::fromHex("0000000300")
                                    << int(StandardTableModel::LoadResult::Damaged) << QStringList{"13800138000", ""};
}

void tst_smsmodel::unreadableMailboxes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QStringList, numbers);
    QVERIFY(writeFile(path("mailbox.dat"), bytes));
    StandardTableModel model;
    // One card row whose number reads "kept" records the state before the load, so the expected
    // list shows whether the load replaced the rows.
    model.appendCardMessages({cardMessage(1, 2, QStringLiteral("kept"), QStringLiteral("x"), QStringLiteral("t"))});
    QCOMPARE(int(model.loadFile(path("mailbox.dat"))), result);
    QCOMPARE(column(model, 1), numbers);
    // In every one of these rows, loading leaves the file's bytes as they were, damaged or not.
    QCOMPARE(readFile(path("mailbox.dat")), bytes);
}

void tst_smsmodel::damagedMailboxIsKeptAsideBeforeTheNextSave()
{
    // Dropping three bytes cuts into the four-byte length of the last string, the third record's
    // empty box. The load is Damaged yet still yields three rows.
    const QByteArray cut = handBuiltMailbox(100, kRecords).chopped(3);
    QVERIFY(writeFile(path("mailbox.dat"), cut));
    StandardTableModel model;
    QCOMPARE(model.loadFile(path("mailbox.dat")), StandardTableModel::LoadResult::Damaged);
    // saveFile() with no argument writes to the path of the last load. Before overwriting, it has
    // put the damaged bytes aside under the same name plus .damaged.
    QVERIFY(model.saveFile());
    QCOMPARE(readFile(path("mailbox.dat.damaged")), cut);
    StandardTableModel back;
    // The saved file is whole again and holds the three rows the damaged load recovered.
    QCOMPARE(back.loadFile(path("mailbox.dat")), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(back.rowCount(), 3);
}

// A child process saves a large mailbox in a loop, alternating two sizes, and is killed at random moments:
// the file is always one whole mailbox.
void tst_smsmodel::killDuringSaveLeavesOldOrNew()
{
    const QString file = path("mailbox.dat");
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child is this same executable. The variable makes main() run saveLoop on this path
        // instead of the tests.
        env.insert(QStringLiteral("SMS_SAVE_LOOP"), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // The child prints one line after its first save, so from this point the file exists and
        // holds a whole mailbox.
        QVERIFY(child.waitForReadyRead(10000)); // the first save is done
        // Across the five rounds the kill comes after 20, 57, 94, 131 and 168 ms, landing at
        // different points of the alternating saves.
        QTest::qWait(20 + 37 * round);
        child.kill();
        child.waitForFinished(5000);
        StandardTableModel model;
        // Loaded rather than Damaged shows that no partial write survived the kill. A count of
        // 2000 or 3000 means one of the two mailboxes and nothing in between.
        QCOMPARE(model.loadFile(file), StandardTableModel::LoadResult::Loaded);
        QVERIFY2(model.rowCount() == 2000 || model.rowCount() == 3000, qPrintable(QString::number(model.rowCount())));
    }
}

void tst_smsmodel::ticksAreAListOfIndexes()
{
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    model.appendCardMessages({cardMessage(1, 2, QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("t")),
                              cardMessage(2, 2, QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("t"))});
    // The spy counts dataChanged from here on, across the three tick calls and the ignored calls
    // below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex first = model.index(0, 0);
    QVERIFY(model.setData(first, Qt::Checked, Qt::CheckStateRole));
    // Ticking the same row twice records it twice: checkedList keeps every tick, not a set of
    // rows.
    QVERIFY(model.setData(first, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.checkedList.size(), 2);
    // Unchecking is accepted and signals like a tick, but the row still reads as checked, as the
    // next line shows.
    QVERIFY(model.setData(first, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(model.data(first, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Three accepted check-state calls gave three dataChanged signals.
    QCOMPARE(changed.size(), 3);
    // Other roles and columns are ignored, yet answered with true; nothing else is exposed.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("x"), Qt::EditRole));
    QVERIFY(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.setData(first, Qt::PartiallyChecked, Qt::CheckStateRole));
    // None of the three ignored calls above emitted a signal.
    QCOMPARE(changed.size(), 3);
    // The EditRole call on the number column left its text unchanged.
    QCOMPARE(model.text(1, 1), QStringLiteral("2"));
    QVERIFY(!model.data(model.index(1, 1), Qt::CheckStateRole).isValid());
    QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!model.data(first, Qt::EditRole).isValid());
    // Column 0 is user-checkable and column 2 is not, and neither is editable.
    QCOMPARE(model.flags(first), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(model.index(0, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// The text cells keep their text apart from the item's other roles: a change is seen and reported once, the
// same text again is no change, and the state icon beside the content survives a new content.
void tst_smsmodel::changedTextsAreReportedOnce()
{
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    model.appendCardMessages({cardMessage(1, 2, QStringLiteral("10086"), QStringLiteral("a"), QStringLiteral("t"))});
    // A trip through serialize() and loadBytes() turns the card row into a file row. Its content
    // cell then carries a state icon.
    QVERIFY(model.loadBytes(model.serialize()) == StandardTableModel::LoadResult::Loaded);
    QVERIFY(!model.item(0, 2)->icon().isNull());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setText(0, 2, QStringLiteral("b"));
    model.setText(0, 2, QStringLiteral("b"));
    model.item(0, 1)->setData(QStringLiteral("10010"), Qt::EditRole);
    // Two signals in total: one for the first setText, none for repeating the same text, and one
    // for setting the number's EditRole directly on the item.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 2));
    QCOMPARE(changed[1][0].toModelIndex(), model.index(0, 1));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("b"));
    QCOMPARE(model.item(0, 1)->data(Qt::DisplayRole).toString(), QStringLiteral("10010"));
    // record() reflects the edit made directly on the item, not only edits made through setText.
    QCOMPARE(model.record(0).number, QStringLiteral("10010"));
    QVERIFY(!model.item(0, 2)->icon().isNull());
    // A clone (the model's prototype mechanism) keeps the text.
    const std::unique_ptr<QStandardItem> copy(model.item(0, 2)->clone());
    QCOMPARE(copy->text(), QStringLiteral("b"));
}

void tst_smsmodel::deleteCheckedMovesOrRemoves_data()
{
    QTest::addColumn<bool>("permanently");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("boxes");
    // Moving: row 0 is already in box 4 and stays there, row 2 moves from box 0 to 4, and row 1 in
    // box 1 was not ticked.
    QTest::newRow("to the dustbin, already there stays")
        << false << QStringList{"a", "b", "c"} << QStringList{"4", "1", "4"};
    // Removing: only the unticked row 1 is left.
    QTest::newRow("for good") << true << QStringList{"b"} << QStringList{"1"};
}

void tst_smsmodel::deleteCheckedMovesOrRemoves()
{
    QFETCH(bool, permanently);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, boxes);
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    // The sixth field is the box, here 4, 1 and 0. The id 0 is filled in by add().
    QList<SmsRecord> records{
        {0, 2, QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("t"), 4, false, -1, SmsDelivery::NotAsked, {}},
        {0, 3, QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("t"), 1, false, -1, SmsDelivery::NotAsked, {}},
        {0, 1, QStringLiteral("c"), QStringLiteral("z"), QStringLiteral("t"), 0, false, -1, SmsDelivery::NotAsked, {}}};
    QVERIFY(store.add(records));
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    QVERIFY(model.loadDB(store));
    // Row 0 ticked twice and row 2 once: removal follows the persistent indexes.
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    // Given a store, the move or removal is written there as well, as the reload below checks.
    QVERIFY(model.deleteChecked(permanently, &store));
    // A successful delete empties the tick list.
    QVERIFY(model.checkedList.isEmpty());
    QCOMPARE(column(model, 1), numbers);
    QCOMPARE(column(model, 5), boxes);
    // The store holds what the model shows, after a restart too.
    SmsStore again(path("Derudiz.db3"));
    QVERIFY(again.open());
    StandardTableModel reloaded;
    QVERIFY(reloaded.loadDB(again));
    QCOMPARE(column(reloaded, 1), numbers);
    QCOMPARE(column(reloaded, 5), boxes);
}

void tst_smsmodel::manyTickedRowsAreRemovedInOnePass()
{
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    ProxyModel proxy;
    // Both testers check that the removals reach the model's users and the proxy's users as
    // consistent signals.
    QAbstractItemModelTester proxyTester(&proxy);
    proxy.setSourceModel(&model);
    // The box 0 filter shows rows whose box cell reads 0. Rows without a box cell stay hidden.
    proxy.setBox(QStringLiteral("0"));
    QList<CardMessage> messages;
    // Every seventh number (0, 7, 14, ...) gets state 9 and so no box cell. The others get state 1
    // and box 0.
    for (int i = 0; i < 300; ++i)
        messages.append(
            cardMessage(i, i % 7 == 0 ? 9 : 1, QString::number(i), QStringLiteral("x"), QStringLiteral("t")));
    model.appendCardMessages(messages);
    // All 150 even rows are ticked, and row 0 a second time below.
    for (int i = 0; i < 300; i += 2)
        model.setData(model.index(i, 0), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    // No store is given, so only the model's rows change.
    QVERIFY(model.deleteChecked(true));
    QCOMPARE(model.rowCount(), 150);
    QStringList odd;
    for (int i = 1; i < 300; i += 2)
        odd.append(QString::number(i));
    QCOMPARE(column(model, 1), odd);
    // Rows without a box cell keep lacking it, the others keep theirs.
    QCOMPARE(model.text(0, 5), QStringLiteral("0"));
    // The remaining numbers run 1, 3, 5, 7, so row 3 holds number 7, a state-9 row.
    QVERIFY(!model.data(model.index(3, 5)).isValid()); // number 7
    // Of the 150 odd numbers left, the multiples of 7 are 7, 21, 35, ... 287, which is 21 rows
    // without a box. The box 0 filter therefore shows 129.
    QCOMPARE(proxy.rowCount(), 150 - 21);
    QVERIFY(model.checkedList.isEmpty());
}

void tst_smsmodel::folderChangesSurviveARestart()
{
    qint64 id = 0;
    {
        SmsStore store(path("Derudiz.db3"));
        QVERIFY(store.open());
        SmsRecord r{0,
                    2,
                    QStringLiteral("10086"),
                    QStringLiteral("hi"),
                    QStringLiteral("t"),
                    0,
                    false,
                    -1,
                    SmsDelivery::NotAsked,
                    {}};
        // add() writes the new id back into r, and the later calls address the record by that id.
        QVERIFY(store.add(r));
        id = r.id;
        // setBox takes a list of ids, so one call can move several records.
        QVERIFY(store.setBox({id}, SmsBox::Collect));
        QVERIFY(store.setState(id, SmsState::Read));
    }
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    // byId gives an empty result for an unknown id, so the next check guards the dereferences.
    const auto r = store.byId(id);
    QVERIFY(r);
    QCOMPARE(r->box, SmsBox::Collect);
    QCOMPARE(r->state, SmsState::Read);
    QVERIFY(store.remove({id}));
    QVERIFY(store.all().isEmpty());
}

void tst_smsmodel::storeKeepsHostileTextAndReports()
{
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    // Quotes, a semicolon and a comment marker. All of it must be stored and read back as plain
    // text in three fields.
    const QString hostile = QStringLiteral("'); drop table sms; --\"");
    QList<SmsRecord> records{
        {0, 3, hostile, hostile, hostile, 1, false, 17, SmsDelivery::NotAsked, {}},
        {0, 3, QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("t"), 1, false, 17, SmsDelivery::NotAsked, {}},
        {0, 4, QStringLiteral("3"), QStringLiteral("c"), QStringLiteral("t"), 1, false, 18, SmsDelivery::NotAsked, {}}};
    QVERIFY(store.add(records));
    // The newest sent one with that reference is marked, once; a failed one never.
    QCOMPARE(store.markReported(17), std::optional<qint64>(records.at(1).id));
    QCOMPARE(store.markReported(17), std::optional<qint64>(records.at(0).id));
    QCOMPARE(store.markReported(17), std::nullopt);
    // Reference 18 belongs to a record with state 4, which is not marked.
    QCOMPARE(store.markReported(18), std::nullopt);
    const QList<SmsRecord> back = store.all();
    // The hostile text comes back unchanged in number and content, and the record keeps its report
    // mark.
    QCOMPARE(back.at(0).number, hostile);
    QCOMPARE(back.at(0).content, hostile);
    QVERIFY(back.at(0).reported);
}

void tst_smsmodel::deliveryFollowsTheReports_data()
{
    QTest::addColumn<QList<int>>("statuses"); // TP-ST of the reports, in the order they come
    QTest::addColumn<int>("delivery");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("deliveredAt");
    // Status 0 closes the message as delivered, at the report's time.
    QTest::newRow("delivered, with the report's time")
        << QList<int>{0} << SmsDelivery::Delivered << true << QStringLiteral("2026-12-13 10:00:00");
    // Status 2 counts as delivered as well.
    QTest::newRow("replaced by the recipient's phone is delivered too")
        << QList<int>{2} << SmsDelivery::Delivered << true << QStringLiteral("2026-12-13 10:00:00");
    // 33 is a still-trying status: the message stays unreported with no delivery time, ready for
    // the next report.
    QTest::newRow("the centre still trying: the message stays open")
        << QList<int>{33} << SmsDelivery::Trying << false << QString();
    // 33 then 0: the second report closes it, so the time is the second one's.
    QTest::newRow("trying, then delivered")
        << QList<int>{33, 0} << SmsDelivery::Delivered << true << QStringLiteral("2026-12-13 10:00:01");
    // 48 keeps the message open and 65 then closes it as failed.
    QTest::newRow("trying, then given up")
        << QList<int>{48, 65} << SmsDelivery::Failed << true << QStringLiteral("2026-12-13 10:00:01");
    // 70 closes it as failed with the first report.
    QTest::newRow("given up at once") << QList<int>{70} << SmsDelivery::Failed << true
                                      << QStringLiteral("2026-12-13 10:00:00");
}

// A sent message that asked for a report stands pending until one comes; a final report closes it with its
// time, one that says the centre is still trying leaves it open for the next.
void tst_smsmodel::deliveryFollowsTheReports()
{
    QFETCH(QList<int>, statuses);
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    // State 3 (sent), reference 42 and delivery Pending: a sent message waiting for its report.
    QList<SmsRecord> records{{0,
                              3,
                              QStringLiteral("10086"),
                              QStringLiteral("hi"),
                              QStringLiteral("t"),
                              1,
                              false,
                              42,
                              SmsDelivery::Pending,
                              {}}};
    QVERIFY(store.add(records));
    QCOMPARE(store.byId(records.at(0).id)->delivery, SmsDelivery::Pending);
    for (int i = 0; i < statuses.size(); ++i) {
        // The i-th report's time ends in the digit i, so the expected time tells which report
        // closed the message.
        const QString time = QStringLiteral("2026-12-13 10:00:0%1").arg(i);
        // Every report, final or not, is matched to this record and returns its id.
        QCOMPARE(store.markReported(42, statuses.at(i), time), std::optional<qint64>(records.at(0).id));
    }
    const auto back = store.byId(records.at(0).id);
    QTEST(back->delivery, "delivery");
    QTEST(back->reported, "reported");
    QTEST(back->deliveredAt, "deliveredAt");
    // A closed message takes no further report.
    if (back->reported)
        QCOMPARE(store.markReported(42, 0, QStringLiteral("later")), std::nullopt);
}

void tst_smsmodel::phoneListRepeatsEveryLoad()
{
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    SmsRecord r{
        0, 1, QStringLiteral("10086"), QStringLiteral("hi"), QStringLiteral("t"), 0, false, -1, SmsDelivery::NotAsked,
        {}};
    QVERIFY(store.add(r));
    StandardTableModel model;
    QVERIFY(model.loadDB(store));
    // loadDB appends rather than replaces: two loads list the single stored message twice, and
    // phoneList gains its number twice.
    QVERIFY(model.loadDB(store));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.phoneList, QStringList({"10086", "10086"}));
}

void tst_smsmodel::storeLoadsInPartsAsOneList_data()
{
    QTest::addColumn<int>("messages");
    // Counts on either side of 64 and 2048, together with zero and 5000, change how the rows
    // divide into parts.
    for (int messages : {0, 1, 64, 65, 2048, 2049, 5000})
        QTest::newRow(qPrintable(QString::number(messages))) << messages;
}

// The store is read on a thread of its own and handed over in parts: whatever their number, the rows are
// the store's messages in its order, after the rows already there, with their ids and report marks.
void tst_smsmodel::storeLoadsInPartsAsOneList()
{
    QFETCH(int, messages);
    SmsStore store(path("Derudiz.db3"));
    QVERIFY(store.open());
    QList<SmsRecord> records;
    for (int i = 0; i < messages; ++i) {
        // States cycle through 1 to 5. When the state is 5 (i % 5 == 4) the box is None, otherwise
        // i % 6, and every seventh message is reported. For i = 9: state 5, box None. For i = 10:
        // state 1, box 4, not reported.
        records.append({0,
                        1 + i % 5,
                        QStringLiteral("1380000%1").arg(i % 97),
                        QStringLiteral("短信 %1").arg(i),
                        QStringLiteral("2026-12-13 08:%1").arg(i % 60),
                        i % 5 == 4 ? SmsBox::None : i % 6,
                        i % 7 == 0,
                        -1,
                        SmsDelivery::NotAsked,
                        {}});
    }
    QVERIFY(store.add(records));
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    // The card row comes first, and every loaded row must follow it.
    model.appendCardMessages(
        {cardMessage(3, 2, QStringLiteral("10086"), QStringLiteral("before"), QStringLiteral("t"))});
    QVERIFY(model.loadDB(store));
    QCOMPARE(model.rowCount(), messages + 1);
    QCOMPARE(model.text(0, 2), QStringLiteral("before"));
    QCOMPARE(model.phoneList.size(), messages + 1);
    for (int i = 0; i < messages; ++i) {
        // Offset by one for the card row in front.
        const SmsRecord r = model.record(i + 1);
        const SmsRecord& stored = records.at(i);
        QCOMPARE(r.id, stored.id);
        QCOMPARE(r.number, stored.number);
        QCOMPARE(r.content, stored.content);
        QCOMPARE(r.time, stored.time);
        QCOMPARE(r.state, stored.state);
        QCOMPARE(r.box, stored.box);
        QCOMPARE(r.reported, stored.reported);
        QCOMPARE(model.phoneList.at(i + 1), stored.number);
    }
}

// A store that turns out damaged part-way through leaves the list as it was: no half of a mailbox.
void tst_smsmodel::storeReadFailingHalfwayAddsNothing()
{
    const QString file = path("Derudiz.db3");
    {
        SmsStore store(file);
        QVERIFY(store.open());
        QList<SmsRecord> records;
        // Twenty thousand rows so that the table spans most of the file.
        for (int i = 0; i < 20000; ++i)
            records.append({0,
                            1,
                            QStringLiteral("10086"),
                            QStringLiteral("message %1").arg(i),
                            QStringLiteral("t"),
                            0,
                            false,
                            -1,
                            SmsDelivery::NotAsked,
                            {}});
        QVERIFY(store.add(records));
    }
    // The sms table fills most of the file: a page well inside it is made garbage.
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    // Three quarters of the file size, rounded down to a multiple of 4096. For a 2,000,000-byte
    // file: 1,500,000 / 4096 = 366, so the block starts at 1,499,136.
    const qint64 at = (damaged.size() * 3 / 4) / page * page;
    QVERIFY(damaged.seek(at));
    // The whole 4096-byte block is overwritten with one filler byte.
    QVERIFY(damaged.write(QByteArray(int(page), '\xA5')) == page);
    damaged.close();

    SmsStore store(file);
    // The damage lies well past the start of the file, so open() still succeeds and the failure
    // shows up while the rows are read.
    QVERIFY(store.open());
    StandardTableModel model;
    model.appendCardMessages(
        {cardMessage(3, 2, QStringLiteral("10086"), QStringLiteral("before"), QStringLiteral("t"))});
    QVERIFY(!model.loadDB(store));
    QVERIFY(!store.lastError().isEmpty());
    // The card row is still the only row, and phoneList still holds its single number.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.phoneList, QStringList({QStringLiteral("10086")}));
}

void tst_smsmodel::proxyFilters()
{
    StandardTableModel model;
    model.appendCardMessages({cardMessage(1, 2, QStringLiteral("10086"), QStringLiteral("a"), QStringLiteral("t")),
                              cardMessage(2, 2, QStringLiteral("100861"), QStringLiteral("b"), QStringLiteral("t")),
                              cardMessage(3, 3, QStringLiteral("10086"), QStringLiteral("c"), QStringLiteral("t"))});
    // Rows 0 and 2 share a number and are put in box 4 through their text. Row 1's number merely
    // begins with the same digits.
    model.setText(0, 5, QStringLiteral("4"));
    model.setText(2, 5, QStringLiteral("4"));
    ProxyModel proxy;
    QAbstractItemModelTester tester(&proxy);
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 3);
    proxy.setBox(QStringLiteral("4"));
    proxy.setPhone(QStringLiteral("10086"));
    // Box 4 together with the exact number leaves rows 0 and 2.
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setPhone(QStringLiteral("1008"));
    // A prefix of the number matches nothing: the phone filter does not match by prefix.
    QCOMPARE(proxy.rowCount(), 0);
    proxy.clearFilters();
    proxy.setBox(QStringLiteral("0"));
    // After clearing, box 0 on its own leaves row 1.
    QCOMPARE(proxy.rowCount(), 1);
    // A text change alone does not refilter; the same value again does not either; clearing does.
    model.setText(2, 5, QStringLiteral("0"));
    proxy.setBox(QStringLiteral("0"));
    // Row 2's new box is not counted yet, because setting the same box did not refilter.
    QCOMPARE(proxy.rowCount(), 1);
    proxy.clearFilters();
    proxy.setBox(QStringLiteral("0"));
    QCOMPARE(proxy.rowCount(), 2);
}

// The state and box codes are kept with the row rather than in cells of their own; to the views, the
// proxy and the file they are columns as the others are: a change is announced for its own index, a box
// given to a row without one appears, any text (not only a one-digit code) is kept as it is written.
void tst_smsmodel::stateAndBoxChangeLikeTheOtherColumns()
{
    StandardTableModel model;
    QAbstractItemModelTester tester(&model);
    model.appendCardMessages({cardMessage(1, 1, QStringLiteral("10086"), QStringLiteral("a"), QStringLiteral("t")),
                              cardMessage(2, 9, QStringLiteral("10010"), QStringLiteral("b"), QStringLiteral("t"))});
    // The state-9 row has no box cell, so the dustbin is empty.
    QVERIFY(!model.data(model.index(1, 5)).isValid());
    QCOMPARE(model.count(SmsBox::Dustbin), 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Giving row 1 box 4 creates its cell and adds it to the dustbin count.
    model.setText(1, 5, QStringLiteral("4"));
    model.setText(0, 4, QStringLiteral("\u0662")); // ARABIC-INDIC DIGIT TWO: a text, not the code 2
    model.setText(0, 4, QStringLiteral("\u0662")); // the same again: nothing changes
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 5));
    // Exactly two changes, each reported for the index of the edited cell, in call order.
    QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(0, 4));
    QCOMPARE(model.data(model.index(1, 5)).toString(), QStringLiteral("4"));
    QCOMPARE(model.count(SmsBox::Dustbin), 1);
    QCOMPARE(model.count(SmsBox::Inbox, SmsState::Unread), 0);
    // The non-ASCII digit is not read as a state code, so record() gives 0.
    QCOMPARE(model.record(0).state, 0);
    QCOMPARE(model.text(0, 4), QStringLiteral("\u0662"));

    StandardTableModel back;
    // Round trip through bytes: the reloaded model serializes identically, and every cell's
    // display data matches.
    QCOMPARE(back.loadBytes(model.serialize()), StandardTableModel::LoadResult::Loaded);
    QCOMPARE(back.serialize(), model.serialize());
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column)
            QCOMPARE(back.data(back.index(row, column)), model.data(model.index(row, column)));
    }
    // Read over rows that came from the card, the rows keep nothing of it: no storage index.
    QCOMPARE(model.loadBytes(back.serialize()), StandardTableModel::LoadResult::Loaded);
    QVERIFY(!model.item(0, 0)->data(StandardTableModel::CardIndexRole).isValid());
    // The box text set earlier survives the reload.
    QCOMPARE(model.text(1, 5), QStringLiteral("4"));
}

// The child of killDuringSaveLeavesOldOrNew: saves forever, saying once that the first save is done.
static int saveLoop(const QString& file)
{
    // small holds the first 2000 messages and large all 3000, each with a 200-character text, so
    // the two files differ clearly in size and row count.
    StandardTableModel small;
    StandardTableModel large;
    for (int i = 0; i < 3000; ++i) {
        const CardMessage m = cardMessage(i, 1, QString::number(i), QString(200, QChar(0x4e2d)), QStringLiteral("t"));
        (i < 2000 ? small : large).appendCardMessages({m});
        if (i < 2000)
            large.appendCardMessages({m});
    }
    // If even the first save fails, the child exits without printing, and the parent's
    // waitForReadyRead times out.
    if (!small.saveFile(file))
        return 1;
    QFile out;
    // QFile on the stdout handle. flush() sends the line at once so that the parent's wait ends.
    out.open(stdout, QIODevice::WriteOnly);
    out.write("saved\n");
    out.flush();
    // Endless alternation starting with large: the file switches between 3000 and 2000 rows on
    // each pass until the parent kills the process.
    for (int i = 0;; ++i)
        (i % 2 ? small : large).saveFile(file);
}

int main(int argc, char** argv)
{
    // QCoreApplication is created first, as QProcess, the event loop and applicationFilePath()
    // need it in both modes.
    QCoreApplication app(argc, argv);
    const QString loop = qEnvironmentVariable("SMS_SAVE_LOOP");
    // A non-empty SMS_SAVE_LOOP turns this run into the save-loop child, which never reaches the
    // tests.
    if (!loop.isEmpty())
        return saveLoop(loop);
    tst_smsmodel test;
    // Otherwise the command-line arguments go to QTest, which runs the slots of tst_smsmodel.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smsmodel.moc"
