/*
 * Exercises PhoneBookStore on a SQLite file in a fresh temporary folder, which init replaces
 * before each case. Many cases check the file from outside by running the sqlite3 command-line
 * program on the same path through sqlite3(). oddValues uses that program to build a table of
 * mixed storage classes, then reads it with Qt's QSQLITE driver to get the values the store must
 * reproduce. The cases cover storing arbitrary text verbatim, id numbering, membership rows in
 * contactsgroup, search and its agreement with ContactSearch, bulk import, which indexes are kept,
 * files with untyped columns, and refusal of files that cannot be used.
 */
#include "PhoneBookStore.h"

#include "ContactSearch.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

class tst_phonebookstore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void hostileTextIsStoredVerbatim_data();
    void hostileTextIsStoredVerbatim();
    void numbersStartAtOneAndFollowTheHighest();
    void renameSelectsTheContactById();
    void deletionsTakeTheirMembershipsAlong();
    void search_data();
    void search();
    void storedValuesReadAsQtsDriverReadsThem();
    void searchInsideSqliteFindsWhatTheMatcherFinds_data();
    void searchInsideSqliteFindsWhatTheMatcherFinds();
    void importSkipsEmptyRecordsAndCountsTheRest();
    void onlyTheIndexesInUseAreKept();
    void untypedDatabaseMadeBySqlite3IsReadAndWritten();
    void shortTablesAndUnopenableFilesAreRefused();

private:
    // The file name is fixed, but each case gets a new folder from init, so every case starts
    // without a database.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("Derudiz.db3")); }
    // Runs the sqlite3 command line on the test's database; its standard output.
    QString sqlite3(const QString& script);
    // A file made elsewhere whose contacts hold every storage class SQLite has, and texts that are not
    // plain UTF-8; the contacts as Qt's driver reads them.
    QList<Contact> oddValues();

    // Held by pointer so init can replace it; destroying the old QTemporaryDir removes the
    // previous case's folder and its database.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_phonebookstore::init()
{
    // Assigning a new object destroys the previous one first, so each case starts with an empty
    // folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_phonebookstore::sqlite3(const QString& script)
{
    QProcess process;
    // The arguments are only the batch flag and the database path; the script itself is sent on
    // standard input.
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), dbPath()});
    // If the program does not start within five seconds, a message is returned in place of output.
    // Callers that expect empty or exact output then fail on it.
    if (!process.waitForStarted(5000))
        return QStringLiteral("sqlite3 did not start (Debian package sqlite3)");
    process.write(script.toUtf8());
    // Closing the write channel gives sqlite3 end of input, so it runs the script and exits.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // Standard error is appended to standard output, so a script that should print nothing returns
    // an empty string only when it also raised no error.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

void tst_phonebookstore::hostileTextIsStoredVerbatim_data()
{
    QTest::addColumn<QString>("text");
    // Each row is text that would break a statement built by pasting strings, a LIKE pattern, or
    // an assumption of short or fixed-width text. The same text is used as a group name and in
    // every contact field.
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("SQL that closes the statement") << QStringLiteral("x'); drop table contacts;--");
    QTest::newRow("double quotes and a column name") << QStringLiteral("\"email\" \"x\"");
    QTest::newRow("line breaks") << QStringLiteral("first\nsecond\r\nthird\r");
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('w'));
    QTest::newRow("Chinese") << QStringLiteral("张三丰（武当）");
    QTest::newRow("emoji outside the BMP") << QStringLiteral("😀 👍🏽 family 👨‍👩‍👧");
    QTest::newRow("LIKE wildcards and backslash") << QStringLiteral("50%_off\\path");
    QTest::newRow("leading zeros and plus") << QStringLiteral("+0086 0010-12345678");
}

// Every field, every statement: add, read by id and by name, search, rename, group names, import.
void tst_phonebookstore::hostileTextIsStoredVerbatim()
{
    QFETCH(QString, text);
    PhoneBookStore store(dbPath());
    QVERIFY2(store.open(), qPrintable(store.lastError()));

    // The text is first used as a group name: created, looked up by name, checked for existence
    // and read back by id.
    QVERIFY(store.createGroup(text));
    const auto groupId = store.groupIdByName(text);
    QVERIFY(groupId);
    QVERIFY(store.groupExists(text));
    QCOMPARE(store.groupById(*groupId)->name, text);

    // Each field gets the text plus a different letter, so a value written to the wrong column
    // shows up as a mismatch. The note is left empty.
    const Contact written{
        0, text, text + QLatin1Char('m'), text + QLatin1Char('o'), text + QLatin1Char('h'), text + QLatin1Char('e'),
        {}};
    qint64 id = 0;
    QVERIFY2(store.addContact(written, groupId, &id), qPrintable(store.lastError()));
    QVERIFY(store.nameExists(text));
    const auto read = store.contactById(id);
    QVERIFY(read);
    QCOMPARE(read->name, text);
    QCOMPARE(read->mobile, text + QLatin1Char('m'));
    QCOMPARE(read->office, text + QLatin1Char('o'));
    QCOMPARE(read->home, text + QLatin1Char('h'));
    QCOMPARE(read->email, text + QLatin1Char('e'));
    QCOMPARE(read->note, QString(QLatin1String("")));
    QCOMPARE(store.contactByName(text)->id, id);
    QCOMPARE(store.groupNamesOfContact(id), QStringList{text});
    QCOMPARE(store.groupContacts(*groupId).size(), 1);
    // The search must find the contact by the whole text and by its first three characters. For
    // the 10,000-character row that prefix is "www", and for the one with SQL it is "x')".
    QCOMPARE(store.search(text).size(), 1);
    QCOMPARE(store.search(text.left(3)).size(), 1);

    Contact renamed = *read;
    renamed.name = text + text;
    // updateContact finds the row by the id it was read with, so doubling the name still updates
    // the same contact.
    QVERIFY(store.updateContact(renamed));
    QCOMPARE(store.contactById(id)->name, text + text);

    QVERIFY(store.renameGroup(text, text + QLatin1Char('2')));
    QCOMPARE(store.groupById(*groupId)->name, text + QLatin1Char('2'));

    // An import record lists its six fields in slot order, here all equal to the text. The
    // imported contact is last in contacts(), so the store now holds two contacts.
    const ImportCounts counts = store.importRecords({{text, text, text, text, text, text}});
    QCOMPARE(counts.succeeded, 1);
    const Contact imported = store.contacts().last();
    QCOMPARE(imported.note, text);
    QCOMPARE(imported.email, text);
    QCOMPARE(store.contactCount(), 2);
}

void tst_phonebookstore::numbersStartAtOneAndFollowTheHighest()
{
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    QVERIFY(store.createGroup(QStringLiteral("Friends")));
    const qint64 friends = *store.groupIdByName(QStringLiteral("Friends"));
    // In an empty file, both the first group and the first contact get number 1. Adding the
    // contact to the group writes one contactsgroup row whose sequence, contact id and group id
    // are all 1.
    QCOMPARE(friends, 1);
    qint64 first = 0;
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, friends, &first));
    QCOMPARE(first, 1);
    QCOMPARE(sqlite3(QStringLiteral("select * from contactsgroup;")), QStringLiteral("1|1|1\n"));

    qint64 second = 0, third = 0;
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, std::nullopt, &second));
    QVERIFY(store.addContact({0, QStringLiteral("C"), QStringLiteral("3"), {}, {}, {}, {}}, std::nullopt, &third));
    // B took 2, so C gets 3.
    QCOMPARE(third, 3);
    // A gap below the highest number is not reused; the highest is.
    QVERIFY(store.deleteContact(second));
    QVERIFY(store.deleteContact(third));
    qint64 next = 0;
    QVERIFY(store.addContact({0, QStringLiteral("D"), QStringLiteral("4"), {}, {}, {}, {}}, std::nullopt, &next));
    // Worked numbers: with ids 1 to 3 and 2 and 3 deleted, the highest left is 1, so D gets 2.
    QCOMPARE(next, 2);
    // Import follows the same rule: E gets 3, the number after D.
    QCOMPARE(store.importRecords({{QStringLiteral("E"), {}, {}, {}, {}, {}}}).succeeded, 1);
    QCOMPARE(store.contacts().last().id, 3);
}

// The panel saves the contact it was opened on, whatever its new name.
void tst_phonebookstore::renameSelectsTheContactById()
{
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    qint64 id = 0;
    QVERIFY(store.addContact({0, QStringLiteral("Old"), QStringLiteral("1"), {}, {}, {}, {}}, std::nullopt, &id));
    // The whole contact with the stored id replaces every field, so afterwards the old name no
    // longer exists.
    QVERIFY(store.updateContact({id,
                                 QStringLiteral("New"),
                                 QStringLiteral("2"),
                                 QStringLiteral("3"),
                                 QStringLiteral("4"),
                                 QStringLiteral("a@b"),
                                 {}}));
    QVERIFY(!store.nameExists(QStringLiteral("Old")));
    const Contact c = *store.contactById(id);
    QCOMPARE(c.name, QStringLiteral("New"));
    QCOMPARE(c.office, QStringLiteral("3"));
    // An id one past the only contact matches no row, so the update must report failure.
    QVERIFY(!store.updateContact({id + 1, QStringLiteral("Nobody"), {}, {}, {}, {}, {}}));
}

void tst_phonebookstore::deletionsTakeTheirMembershipsAlong()
{
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    QVERIFY(store.createGroup(QStringLiteral("G1")));
    QVERIFY(store.createGroup(QStringLiteral("G2")));
    const qint64 g1 = *store.groupIdByName(QStringLiteral("G1"));
    const qint64 g2 = *store.groupIdByName(QStringLiteral("G2"));
    qint64 a = 0, b = 0, loner = 0;
    // A belongs to G1 and G2, B to G2, and L to none, which gives member counts of 1 for G1 and 2
    // for G2.
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, g1, &a));
    QVERIFY(store.addMembership(a, g2));
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, g2, &b));
    QVERIFY(store.addContact({0, QStringLiteral("L"), QStringLiteral("3"), {}, {}, {}, {}}, std::nullopt, &loner));
    QVERIFY(store.isMember(a, g2));
    // memberCounts maps each group id to its number of members.
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{g1, 1}, {g2, 2}}));
    QCOMPARE(store.contactCount(), 3);
    // A contact without groups yields an empty list.
    QCOMPARE(store.groupIdsOfContact(loner), QList<qint64>{});

    // Deleting A must also delete its contactsgroup rows, checked through sqlite3 outside the
    // store. G1 is left with no members and drops out of memberCounts entirely, not shown as zero.
    QVERIFY(store.deleteContact(a));
    QCOMPARE(sqlite3(QStringLiteral("select count(*) from contactsgroup where contacts_id = %1;").arg(a)),
             QStringLiteral("0\n"));
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{g2, 1}}));

    // Deleting G2 removes its remaining membership row, which leaves the link table empty, while
    // contacts B and L remain.
    QVERIFY(store.deleteGroup(QStringLiteral("G2")));
    QVERIFY(!store.groupExists(QStringLiteral("G2")));
    QCOMPARE(sqlite3(QStringLiteral("select count(*) from contactsgroup;")), QStringLiteral("0\n"));
    QCOMPARE(store.contactCount(), 2); // the contacts stay
    // Deleting the same group or contact a second time returns false because no row matches.
    QVERIFY(!store.deleteGroup(QStringLiteral("G2")));
    QVERIFY(!store.deleteContact(a));

    // dropMemberships clears all of B's groups, so after joining G1 that is its only group name.
    QVERIFY(store.dropMemberships(b));
    QVERIFY(store.addMembership(b, g1));
    QCOMPARE(store.groupNamesOfContact(b), QStringList{QStringLiteral("G1")});
}

void tst_phonebookstore::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // Results keep insertion order, so every expected list follows the order Alice, alfred, Bob,
    // 50%, 张三.
    QTest::newRow("empty text lists everyone") << QString() << QStringList{"Alice", "alfred", "Bob", "50%", "张三"};
    // "AL" finds both Alice and alfred, so ASCII letter case is ignored in names.
    QTest::newRow("name prefix ignores ASCII case") << QStringLiteral("AL") << QStringList{"Alice", "alfred"};
    QTest::newRow("number prefix") << QStringLiteral("139") << QStringList{"Bob"};
    QTest::newRow("inside the name") << QStringLiteral("lice") << QStringList{"Alice"};
    QTest::newRow("inside the name, any case") << QStringLiteral("LFR") << QStringList{"alfred"};
    QTest::newRow("inside the number") << QStringLiteral("2345") << QStringList{"Bob"};
    // The rows with spaces and a leading +86 both expect Bob's stored number 13912345678 to match.
    QTest::newRow("number typed with spaces") << QStringLiteral("139 1234") << QStringList{"Bob"};
    QTest::newRow("number with the country code") << QStringLiteral("+86 139 1234") << QStringList{"Bob"};
    QTest::newRow("Chinese inside the name") << QStringLiteral("三") << QStringList{"张三"};
    // Percent and underscore match only themselves. "5%" finds nothing because no name or number
    // contains it, "50%" finds only that name, and "A_" finds nothing although Alice starts with
    // A.
    QTest::newRow("percent is a plain character") << QStringLiteral("5%") << QStringList{};
    QTest::newRow("percent matches itself") << QStringLiteral("50%") << QStringList{"50%"};
    QTest::newRow("underscore is a plain character") << QStringLiteral("A_") << QStringList{};
    QTest::newRow("Chinese prefix") << QStringLiteral("张") << QStringList{"张三"};
}

void tst_phonebookstore::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    const QStringList all{"Alice", "alfred", "Bob", "50%", "张三"};
    const QStringList numbers{"13800000001", "13800000002", "13912345678", "100", "200"};
    // Names and numbers are paired by index, so 50% has number 100 and 张三 has 200.
    for (int i = 0; i < all.size(); ++i)
        QVERIFY(store.addContact({0, all[i], numbers[i], {}, {}, {}, {}}, std::nullopt));
    QStringList found;
    for (const Contact& c : store.search(text))
        found.append(c.name);
    QCOMPARE(found, names);
}

QList<Contact> tst_phonebookstore::oddValues()
{
    // The rows are written by sqlite3, bypassing the store. They hold integers, reals, blobs,
    // nulls, ids written as text or padded with spaces, and text cast from raw bytes.
    const QString made = sqlite3(QStringLiteral(
        "create table groups(id, groupword);"
        "create table contacts(id, name, mobile, office, home, email, note);"
        "create table contactsgroup(seq, contacts_id, groups_id);"
        "insert into contacts values(1, 'Ann', 13912345678, '', '', '', '');"
        "insert into contacts values('2', '张三', '+86 139 1234 5678', null, null, null, null);"
        "insert into contacts values(3.0, 'Bo', 1.5e10, 2.5, x'', x'41', 'n');"
        "insert into contacts values(4, x'436166C3A9', '0044 7700 900123', '', '', '', '');"
        "insert into contacts values(5, char(65279) || 'Bom', '07700 900123', '', '', '', '');"
        "insert into contacts values(6, cast(x'41ff42' as text), cast(x'3132c0af33' as text), '', '', '', '');"
        "insert into contacts values(7, cast(x'efbfbe41' as text), cast(x'efbbbf3132' as text), '', '', '', '');"
        "insert into contacts values(' 8 ', 'CAFÉ ÉTÉ', '', '', '', '', '');"
        "insert into contacts values(9, '😀 Ω', '-1', '', '', '', '');"));
    // Output from sqlite3 is only logged here; callers catch a failed script through their check
    // for nine rows.
    if (!made.isEmpty())
        qWarning("%s", qPrintable(made));
    QList<Contact> read;
    {
        // A named connection keeps this read apart from any default connection. The inner block
        // destroys the database and query objects before removeDatabase, which Qt expects to run
        // after all handles to the connection are gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
        db.setDatabaseName(dbPath());
        // If the file cannot be opened, an empty list is returned and the caller's check for nine
        // rows fails.
        if (!db.open())
            return read;
        QSqlQuery query(QStringLiteral("select * from contacts"), db);
        // Each value goes through QVariant's toLongLong or toString exactly as the driver delivers
        // it, and these results define what the store must return.
        while (query.next()) {
            read.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                         query.value(6).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reference"));
    return read;
}

// The lists are read straight through SQLite, not through Qt's driver: every value reads as the driver and
// QVariant would give it, whatever its storage class and whether or not its text is plain UTF-8.
void tst_phonebookstore::storedValuesReadAsQtsDriverReadsThem()
{
    const QList<Contact> expected = oddValues();
    QCOMPARE(expected.size(), 9);
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    // contacts() returns every field, while contactList() is a shorter form. Its id, name and
    // mobile must match the reference, and its office and note must be empty.
    const QList<Contact> all = store.contacts();
    const QList<Contact> listed = store.contactList();
    QCOMPARE(all.size(), expected.size());
    QCOMPARE(listed.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Contact& e = expected[i];
        const QString row = QString::number(i);
        // The row index is the failure message, since a plain compare of ids would not say which
        // row or which list differed.
        QVERIFY2(all[i].id == e.id && listed[i].id == e.id, qPrintable(row));
        QCOMPARE(all[i].name, e.name);
        QCOMPARE(all[i].mobile, e.mobile);
        QCOMPARE(all[i].office, e.office);
        QCOMPARE(all[i].home, e.home);
        QCOMPARE(all[i].email, e.email);
        QCOMPARE(all[i].note, e.note);
        QCOMPARE(listed[i].name, e.name);
        QCOMPARE(listed[i].mobile, e.mobile);
        QVERIFY2(listed[i].office.isEmpty() && listed[i].note.isEmpty(), qPrintable(row));
    }
}

void tst_phonebookstore::searchInsideSqliteFindsWhatTheMatcherFinds_data()
{
    QTest::addColumn<QString>("text");
    // Each text probes one kind of stored value: digits typed with spaces or a country code, a
    // real stored as 1.5e10, zeros, Chinese, accented and mixed-case letters, emoji, a minus sign
    // and punctuation.
    for (const char* text :
         {"139", "+86 139 1234", "07700", "+44 7700", "1.5", "15000000000", "0", "00", "张", "café", "É", "bom",
          "a",   "ff",           "12",    "😀",        "ω",   "-1",          "3", "8",  "(",  "+"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

// The search runs its matcher as an SQL function over the values SQLite holds: it finds the contacts that
// the matcher finds among the contacts as Qt's driver reads them, in table order.
void tst_phonebookstore::searchInsideSqliteFindsWhatTheMatcherFinds()
{
    QFETCH(QString, text);
    const QList<Contact> all = oddValues();
    QCOMPARE(all.size(), 9);
    // The expected ids come from ContactSearch::matches applied to the name and mobile of each
    // driver-read contact, in table order. The store's search must return the same ids in the same
    // order.
    const ContactSearch search(text);
    QList<qint64> expected;
    for (const Contact& c : all) {
        if (search.matches(c.name, c.mobile))
            expected.append(c.id);
    }
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    QList<qint64> found;
    for (const Contact& c : store.search(text))
        found.append(c.id);
    QCOMPARE(found, expected);
}

void tst_phonebookstore::importSkipsEmptyRecordsAndCountsTheRest()
{
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    QVERIFY(store.addContact({0, QStringLiteral("Same"), QStringLiteral("1"), {}, {}, {}, {}}, std::nullopt));
    QList<ImportRecord> records;
    records.append(ImportRecord{QStringLiteral("Same"), QStringLiteral("2")}); // names are not checked
    records.append(ImportRecord{});                                            // skipped, not counted
    records.append(ImportRecord{QString(), QString(), QString(), QString(), QString(), QStringLiteral("only a note")});
    for (int i = 0; i < 997; ++i)
        records.append(ImportRecord{QStringLiteral("N%1").arg(i)});
    QList<int> progress;
    const ImportCounts counts = store.importRecords(records, [&](int done) { progress.append(done); });
    QCOMPARE(counts.total, 999);
    QCOMPARE(counts.succeeded, 999);
    QCOMPARE(counts.failed, 0);
    QCOMPARE(store.contactCount(), 1000);
    QCOMPARE(progress.last(), 1000);
    QVERIFY(progress.size() >= 4);
    QCOMPARE(store.contacts().last().id, 1000);
    QVERIFY(store.groupIdsOfContact(1000).isEmpty());
}

// A file another program made: columns without declared types, ids written as quoted text, other names
// for the two columns no statement names.
// The case-blind indexes of the former prefix search slowed every insert of an import: a file that has them
// from an earlier version loses them when opened, and keeps the indexes of the joins and lookups.
void tst_phonebookstore::onlyTheIndexesInUseAreKept()
{
    {
        // This first open creates the tables. The block closes the store before sqlite3 adds two
        // case-blind indexes to the contacts table.
        PhoneBookStore store(dbPath());
        QVERIFY(store.open());
    }
    // No output from sqlite3 means both indexes were created.
    QVERIFY(sqlite3(QStringLiteral("create index contacts_by_name_nocase on contacts(name collate nocase);"
                                   "create index contacts_by_mobile_nocase on contacts(mobile collate nocase);"))
                .isEmpty());
    PhoneBookStore store(dbPath());
    QVERIFY(store.open());
    // After reopening, the index list sorted by name must be exactly these five, so both indexes
    // added above are gone.
    QCOMPARE(sqlite3(QStringLiteral("select name from sqlite_master where type = 'index' order by name;")),
             QStringLiteral("contacts_by_id\ncontacts_by_name\ncontactsgroup_by_contact\ncontactsgroup_by_group\n"
                            "groups_by_name\n"));
    // Search still finds Ann by "an" without the case-blind indexes.
    QVERIFY(store.addContact({0, QStringLiteral("Ann"), QStringLiteral("1"), {}, {}, {}, {}}, std::nullopt));
    QCOMPARE(store.search(QStringLiteral("an")).size(), 1);
}

void tst_phonebookstore::untypedDatabaseMadeBySqlite3IsReadAndWritten()
{
    // Group 1 holds Mum and group 2 holds Boss; Nobody has id 10 and belongs to no group.
    const QString made =
        sqlite3(QStringLiteral("create table groups(id, groupword);"
                               "create table contacts(id, name, mobile, office, home, email, remark);"
                               "create table contactsgroup(seq, contacts_id, groups_id);"
                               "insert into groups values('1','Family');"
                               "insert into groups values('2','Work');"
                               "insert into contacts values('1','Mum','13800000001','','','','birthday 1 May');"
                               "insert into contacts values('9','Boss','13800000009','010-1','','boss@example.com','');"
                               "insert into contacts values('10','Nobody','13800000010','','','','');"
                               "insert into contactsgroup values('1','1','1');"
                               "insert into contactsgroup values('2','9','2');"));
    QVERIFY2(made.isEmpty(), qPrintable(made));

    PhoneBookStore store(dbPath());
    QVERIFY2(store.open(), qPrintable(store.lastError()));
    // Lookups by group, member counts and reads of the note column all work against this file's
    // text ids and its own column name.
    QCOMPARE(store.groups().size(), 2);
    QCOMPARE(store.groupIdByName(QStringLiteral("Work")), 2);
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{1, 1}, {2, 1}}));
    QCOMPARE(store.groupContacts(2).value(0).name, QStringLiteral("Boss"));
    QCOMPARE(store.contactById(1)->note, QStringLiteral("birthday 1 May"));
    QCOMPARE(store.groupNamesOfContact(9), QStringList{QStringLiteral("Work")});

    // Text '10' is the highest number, though it sorts below '9' as text.
    qint64 id = 0;
    // Worked numbers: the ids are 1, 9 and 10, so New gets 11 and joins group 1, and the next
    // group, Club, gets 3.
    QVERIFY2(store.addContact({0, QStringLiteral("New"), QStringLiteral("1"), {}, {}, {}, {}}, 1, &id),
             qPrintable(store.lastError()));
    QCOMPARE(id, 11);
    QVERIFY(store.createGroup(QStringLiteral("Club")));
    QCOMPARE(store.groupIdByName(QStringLiteral("Club")), 3);
    // Updating 9 and deleting 1 must each find their row, although the stored ids are text.
    // Deleting Mum also removes her membership row.
    QVERIFY(store.updateContact({9, QStringLiteral("Chief"), QStringLiteral("139"), {}, {}, {}, {}}));
    QVERIFY(store.deleteContact(1));
    // Imported gets id 12, and its note lands in the file's remark column.
    QCOMPARE(store.importRecords({{QStringLiteral("Imported"), {}, {}, {}, {}, QStringLiteral("n")}}).succeeded, 1);

    // Read back in numeric order: membership 1 is gone and New's membership got sequence 3. The
    // contacts and groups tables hold the ids and names expected after these changes.
    QCOMPARE(
        sqlite3(QStringLiteral("select seq, contacts_id, groups_id from contactsgroup order by cast(seq as integer);")),
        QStringLiteral("2|9|2\n3|11|1\n"));
    QCOMPARE(sqlite3(QStringLiteral("select id, name, remark from contacts order by cast(id as integer);")),
             QStringLiteral("9|Chief|\n10|Nobody|\n11|New|\n12|Imported|n\n"));
    QCOMPARE(sqlite3(QStringLiteral("select id, groupword from groups order by cast(id as integer);")),
             QStringLiteral("1|Family\n2|Work\n3|Club\n"));
    // Group 1 now lists only New, since Mum was deleted.
    QCOMPARE(store.groupContacts(1).value(0).name, QStringLiteral("New"));
}

void tst_phonebookstore::shortTablesAndUnopenableFilesAreRefused()
{
    // A contacts table with only three columns must make open fail with an error that mentions
    // fewer columns.
    QVERIFY(sqlite3(QStringLiteral("create table contacts(id, name, mobile);")).isEmpty());
    PhoneBookStore shortTables(dbPath());
    QVERIFY(!shortTables.open());
    QVERIFY(shortTables.lastError().contains(QStringLiteral("fewer columns")));

    // A path inside folders that do not exist cannot be opened, and open must leave a non-empty
    // error.
    PhoneBookStore nowhere(m_dir->filePath(QStringLiteral("no/such/folder/Derudiz.db3")));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_phonebookstore)
#include "tst_phonebookstore.moc"
