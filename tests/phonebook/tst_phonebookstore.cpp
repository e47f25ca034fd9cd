#include "PhoneBookStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    void importSkipsEmptyRecordsAndCountsTheRest();
    void untypedDatabaseMadeBySqlite3IsReadAndWritten();
    void shortTablesAndUnopenableFilesAreRefused();

private:
    QString dbPath() const { return m_dir->filePath(QStringLiteral("Derudiz.db3")); }
    // Runs the sqlite3 command line on the test's database; its standard output.
    QString sqlite3(const QString& script);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_phonebookstore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_phonebookstore::sqlite3(const QString& script)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), dbPath()});
    if (!process.waitForStarted(5000))
        return QStringLiteral("sqlite3 did not start (Debian package sqlite3)");
    process.write(script.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

void tst_phonebookstore::hostileTextIsStoredVerbatim_data()
{
    QTest::addColumn<QString>("text");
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

    QVERIFY(store.createGroup(text));
    const auto groupId = store.groupIdByName(text);
    QVERIFY(groupId);
    QVERIFY(store.groupExists(text));
    QCOMPARE(store.groupById(*groupId)->name, text);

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
    QCOMPARE(store.search(text).size(), 1);
    QCOMPARE(store.search(text.left(3)).size(), 1);

    Contact renamed = *read;
    renamed.name = text + text;
    QVERIFY(store.updateContact(renamed));
    QCOMPARE(store.contactById(id)->name, text + text);

    QVERIFY(store.renameGroup(text, text + QLatin1Char('2')));
    QCOMPARE(store.groupById(*groupId)->name, text + QLatin1Char('2'));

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
    QCOMPARE(friends, 1);
    qint64 first = 0;
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, friends, &first));
    QCOMPARE(first, 1);
    QCOMPARE(sqlite3(QStringLiteral("select * from contactsgroup;")), QStringLiteral("1|1|1\n"));

    qint64 second = 0, third = 0;
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, std::nullopt, &second));
    QVERIFY(store.addContact({0, QStringLiteral("C"), QStringLiteral("3"), {}, {}, {}, {}}, std::nullopt, &third));
    QCOMPARE(third, 3);
    // A gap below the highest number is not reused; the highest is.
    QVERIFY(store.deleteContact(second));
    QVERIFY(store.deleteContact(third));
    qint64 next = 0;
    QVERIFY(store.addContact({0, QStringLiteral("D"), QStringLiteral("4"), {}, {}, {}, {}}, std::nullopt, &next));
    QCOMPARE(next, 2);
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
    QVERIFY(store.addContact({0, QStringLiteral("A"), QStringLiteral("1"), {}, {}, {}, {}}, g1, &a));
    QVERIFY(store.addMembership(a, g2));
    QVERIFY(store.addContact({0, QStringLiteral("B"), QStringLiteral("2"), {}, {}, {}, {}}, g2, &b));
    QVERIFY(store.addContact({0, QStringLiteral("L"), QStringLiteral("3"), {}, {}, {}, {}}, std::nullopt, &loner));
    QVERIFY(store.isMember(a, g2));
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{g1, 1}, {g2, 2}}));
    QCOMPARE(store.contactCount(), 3);
    QCOMPARE(store.groupIdsOfContact(loner), QList<qint64>{});

    QVERIFY(store.deleteContact(a));
    QCOMPARE(sqlite3(QStringLiteral("select count(*) from contactsgroup where contacts_id = %1;").arg(a)),
             QStringLiteral("0\n"));
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{g2, 1}}));

    QVERIFY(store.deleteGroup(QStringLiteral("G2")));
    QVERIFY(!store.groupExists(QStringLiteral("G2")));
    QCOMPARE(sqlite3(QStringLiteral("select count(*) from contactsgroup;")), QStringLiteral("0\n"));
    QCOMPARE(store.contactCount(), 2); // the contacts stay
    QVERIFY(!store.deleteGroup(QStringLiteral("G2")));
    QVERIFY(!store.deleteContact(a));

    QVERIFY(store.dropMemberships(b));
    QVERIFY(store.addMembership(b, g1));
    QCOMPARE(store.groupNamesOfContact(b), QStringList{QStringLiteral("G1")});
}

void tst_phonebookstore::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty text lists everyone") << QString() << QStringList{"Alice", "alfred", "Bob", "50%", "张三"};
    QTest::newRow("name prefix ignores ASCII case") << QStringLiteral("AL") << QStringList{"Alice", "alfred"};
    QTest::newRow("number prefix") << QStringLiteral("139") << QStringList{"Bob"};
    QTest::newRow("inside the name") << QStringLiteral("lice") << QStringList{"Alice"};
    QTest::newRow("inside the name, any case") << QStringLiteral("LFR") << QStringList{"alfred"};
    QTest::newRow("inside the number") << QStringLiteral("2345") << QStringList{"Bob"};
    QTest::newRow("number typed with spaces") << QStringLiteral("139 1234") << QStringList{"Bob"};
    QTest::newRow("number with the country code") << QStringLiteral("+86 139 1234") << QStringList{"Bob"};
    QTest::newRow("Chinese inside the name") << QStringLiteral("三") << QStringList{"张三"};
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
    for (int i = 0; i < all.size(); ++i)
        QVERIFY(store.addContact({0, all[i], numbers[i], {}, {}, {}, {}}, std::nullopt));
    QStringList found;
    for (const Contact& c : store.search(text))
        found.append(c.name);
    QCOMPARE(found, names);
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
void tst_phonebookstore::untypedDatabaseMadeBySqlite3IsReadAndWritten()
{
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
    QCOMPARE(store.groups().size(), 2);
    QCOMPARE(store.groupIdByName(QStringLiteral("Work")), 2);
    QCOMPARE(store.memberCounts(), (QHash<qint64, int>{{1, 1}, {2, 1}}));
    QCOMPARE(store.groupContacts(2).value(0).name, QStringLiteral("Boss"));
    QCOMPARE(store.contactById(1)->note, QStringLiteral("birthday 1 May"));
    QCOMPARE(store.groupNamesOfContact(9), QStringList{QStringLiteral("Work")});

    // Text '10' is the highest number, though it sorts below '9' as text.
    qint64 id = 0;
    QVERIFY2(store.addContact({0, QStringLiteral("New"), QStringLiteral("1"), {}, {}, {}, {}}, 1, &id),
             qPrintable(store.lastError()));
    QCOMPARE(id, 11);
    QVERIFY(store.createGroup(QStringLiteral("Club")));
    QCOMPARE(store.groupIdByName(QStringLiteral("Club")), 3);
    QVERIFY(store.updateContact({9, QStringLiteral("Chief"), QStringLiteral("139"), {}, {}, {}, {}}));
    QVERIFY(store.deleteContact(1));
    QCOMPARE(store.importRecords({{QStringLiteral("Imported"), {}, {}, {}, {}, QStringLiteral("n")}}).succeeded, 1);

    QCOMPARE(
        sqlite3(QStringLiteral("select seq, contacts_id, groups_id from contactsgroup order by cast(seq as integer);")),
        QStringLiteral("2|9|2\n3|11|1\n"));
    QCOMPARE(sqlite3(QStringLiteral("select id, name, remark from contacts order by cast(id as integer);")),
             QStringLiteral("9|Chief|\n10|Nobody|\n11|New|\n12|Imported|n\n"));
    QCOMPARE(sqlite3(QStringLiteral("select id, groupword from groups order by cast(id as integer);")),
             QStringLiteral("1|Family\n2|Work\n3|Club\n"));
    QCOMPARE(store.groupContacts(1).value(0).name, QStringLiteral("New"));
}

void tst_phonebookstore::shortTablesAndUnopenableFilesAreRefused()
{
    QVERIFY(sqlite3(QStringLiteral("create table contacts(id, name, mobile);")).isEmpty());
    PhoneBookStore shortTables(dbPath());
    QVERIFY(!shortTables.open());
    QVERIFY(shortTables.lastError().contains(QStringLiteral("fewer columns")));

    PhoneBookStore nowhere(m_dir->filePath(QStringLiteral("no/such/folder/Derudiz.db3")));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_phonebookstore)
#include "tst_phonebookstore.moc"
