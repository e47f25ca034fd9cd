/*
 * Checks the phone book's CSV export, the mapping from import column headings to field codes, and
 * the import of a folder of vCards into a store file. The CSV cases either compare contactsCsv
 * output byte for byte or read it back with a small local RFC 4180 parser. One case installs
 * settings through setAppSettings to change the header language, then resets the pointer to null.
 * The save cases call saveContactsCsv in a temporary folder and, when one can be mounted, on a
 * FullDisk that is filled between two saves. The import cases run importFromAddressBook over
 * DATA_DIR and reopen the resulting database with PhoneBookStore to inspect it.
 */
#include "AppSettings.h"
#include "ContactCsv.h"
#include "ContactImport.h"
#include "FullDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The CSV export, the import's field map, and the import from a folder of vCards into the phone book.
class tst_phonebookcore : public QObject
{
    Q_OBJECT
private slots:
    void csvHeaderInTheUsersLanguage_data();
    void csvHeaderInTheUsersLanguage();
    void csvOfAPlainContactIsExact();
    void csvQuotesOnlyWhatWouldShiftTheColumns();
    void csvWriteFailureKeepsTheOldFile();
    void csvCellsASpreadsheetWouldRun_data();
    void csvCellsASpreadsheetWouldRun();
    void importStoppedByItsFlagInsertsNothing();
    void fieldCodes_data();
    void fieldCodes();
    void importFromAFolderOfVCards();
};

namespace {

// An RFC 4180 reader: the way a spreadsheet opens the file.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    // Works as a character-by-character state machine. While quoted is set, commas and newlines
    // are kept as text, and a doubled quote mark stands for one quote.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a pair of quote marks adds one quote and skips the second. A lone
            // quote ends the quoted part, and any later characters of the same field are appended
            // unquoted.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            // A quote opens quoting anywhere in a field, not only at its start, and the quote
            // itself is not kept.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // Only a line feed ends a row, so a carriage return outside quotes stays in the field.
            // A last line with no trailing newline is dropped: for example "a,b\nc" gives the
            // single row {a, b}.
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

void tst_phonebookcore::csvOfAPlainContactIsExact()
{
    // Fields are given in order: id, name, mobile, office, home, email, note. The id 7 never
    // appears in the CSV, whose first column is the name.
    const Contact c{7,
                    QStringLiteral("张三"),
                    QStringLiteral("13800138000"),
                    QStringLiteral("010-1"),
                    QStringLiteral(""),
                    QStringLiteral("z@example.com"),
                    QStringLiteral("note 1")};
    // Expects the header line and one data row, each ended by a single line feed. The empty home
    // field becomes an empty cell between two commas, and nothing is quoted because no field holds
    // a comma, quote or line break.
    QCOMPARE(contactsCsv({c}), QByteArray("\xe5\xa7\x93\xe5\x90\x8d,\xe7\xa7\xbb\xe5\x8a\xa8\xe7\x94\xb5\xe8\xaf\x9d,"
                                          "\xe5\x8a\x9e\xe5\x85\xac\xe7\x94\xb5\xe8\xaf\x9d,\xe5\xae\xb6\xe5\xba\xad"
                                          "\xe7\x94\xb5\xe8\xaf\x9d,\xe7\x94\xb5\xe5\xad\x90\xe9\x82\xae\xe4\xbb\xb6,"
                                          "\xe5\xa4\x87\xe6\xb3\xa8\n"
                                          "\xe5\xbc\xa0\xe4\xb8\x89,13800138000,010-1,,z@example.com,note 1\n"));
    // An empty list still yields the header line. No settings are installed at this point, because
    // the language case runs earlier and resets the pointer to null.
    QCOMPARE(contactsCsv({}), QStringLiteral("姓名,移动电话,办公电话,家庭电话,电子邮件,备注\n").toUtf8());
}

// The header is written for the person who opens the file: in the interface language.
void tst_phonebookcore::csvHeaderInTheUsersLanguage_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("header");
    // Each row pairs a language id with the full header expected for it, without the trailing
    // newline that the test appends.
    QTest::newRow("English") << LangEnglish << "Name,Mobile phone,Office phone,Home phone,Email,Note";
    QTest::newRow("Traditional") << LangTraditional << "姓名,移動電話,辦公電話,家庭電話,電子郵件,備註";
    QTest::newRow("Simplified") << LangSimplified << "姓名,移动电话,办公电话,家庭电话,电子邮件,备注";
}

void tst_phonebookcore::csvHeaderInTheUsersLanguage()
{
    QFETCH(int, langId);
    QFETCH(QString, header);
    // setAppSettings keeps a pointer to this stack object, so it is set back to null at the end so
    // that later cases do not read the language chosen here.
    AppSettings settings;
    settings.LangID = langId;
    setAppSettings(&settings);
    QCOMPARE(contactsCsv({}), (header + u'\n').toUtf8());
    setAppSettings(nullptr);
}

void tst_phonebookcore::csvQuotesOnlyWhatWouldShiftTheColumns()
{
    // Each field carries one character that matters to CSV: a comma, quote marks, a line feed and
    // a carriage return. The note's single quotes are not one of these.
    const Contact tricky{1,
                         QStringLiteral("Smith, John"),
                         QStringLiteral("1"),
                         QStringLiteral("say \"hi\""),
                         QStringLiteral("line\nbreak"),
                         QStringLiteral("cr\rhere"),
                         QStringLiteral("plain 'quote'")};
    const QByteArray csv = contactsCsv({tricky});
    // Single quotes do not cause quoting, so the last cell appears bare before the row's line
    // feed.
    QVERIFY(csv.endsWith(",plain 'quote'\n"));
    // The fields with a comma, quote marks or a line feed are wrapped in quotes, with inner quotes
    // doubled and the line feed kept inside them. The mobile "1" stays bare.
    QVERIFY(csv.contains("\"Smith, John\",1,\"say \"\"hi\"\"\",\"line\nbreak\""));
    // Reading back must give exactly two rows, header and contact, so the embedded line feed did
    // not start a third row. Every field, including the one with a carriage return, must come back
    // unchanged.
    const QList<QStringList> rows = readCsv(csv);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1], (QStringList{tricky.name, tricky.mobile, tricky.office, tricky.home, tricky.email, tricky.note}));
}

void tst_phonebookcore::csvWriteFailureKeepsTheOldFile()
{
    // The first save writes the empty-list CSV to out.csv. The second save targets a folder that
    // does not exist, so it must fail and fill in error. out.csv is then read back to confirm it
    // still holds exactly the empty-list CSV.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY(saveContactsCsv(path, {}, &error));
    QVERIFY(!saveContactsCsv(dir.filePath(QStringLiteral("missing/out.csv")), {}, &error));
    QVERIFY(!error.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contactsCsv({}));
    file.close();

    // On a full disk the earlier export stays whole (a buffered save took a failed final flush for success).
    FullDisk disk(128 * 1024);
    // When FullDisk reports it is not mounted, the rest of the case is skipped with the reason it
    // gives instead of failing.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString onDisk = disk.path(QStringLiteral("contacts.csv"));
    Contact someone;
    someone.name = QStringLiteral("Mary Lee");
    someone.mobile = QStringLiteral("13800000000");
    // A one-contact file is saved before the disk is filled, so that content is what must still be
    // there after the failed save.
    QVERIFY(saveContactsCsv(onDisk, {someone}, &error));
    QVERIFY(disk.fill());
    // Once fill() has succeeded, the two-contact save must report failure, and the file read back
    // must still be the one-contact CSV, byte for byte.
    QVERIFY(!saveContactsCsv(onDisk, {someone, someone}, &error));
    QFile kept(onDisk);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), contactsCsv({someone}));
}

void tst_phonebookcore::csvCellsASpreadsheetWouldRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell");
    // Each row pairs field text with the cell expected in the CSV. Text starting with =, +, -, @
    // or a tab gets an apostrophe in front. The result is still quoted when it holds quote marks,
    // as in the first row, where the inner quotes are doubled.
    QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\")")
                             << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("international number") << QStringLiteral("+447700900123") << QByteArray("'+447700900123");
    QTest::newRow("minus") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("tab before a formula") << QStringLiteral("\t=1") << QByteArray("'\t=1");
    QTest::newRow("an = later in the text stays") << QStringLiteral("a=b") << QByteArray("a=b");
    QTest::newRow("a plain number stays") << QStringLiteral("07700900123") << QByteArray("07700900123");
}

void tst_phonebookcore::csvCellsASpreadsheetWouldRun()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    // The text goes into both name and mobile, so the row must be that cell twice followed by four
    // empty cells for office, home, email and note.
    const Contact c{1, text, text, {}, {}, {}, {}};
    // The second line after splitting is the first data row. value(1) gives an empty array if that
    // line is missing, so the compare fails instead of indexing out of range.
    QCOMPARE(contactsCsv({c}).split('\n').value(1), cell + ',' + cell + ",,,,");
}

void tst_phonebookcore::importStoppedByItsFlagInsertsNothing()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Derudiz.db3"));
    // The cancel flag is passed by pointer and is already 1 before the call. The import must
    // report cancelled with a total of zero.
    int32_t cancel = 1;
    const ImportOutcome outcome =
        importFromAddressBook(db, QStringLiteral(DATA_DIR), {5, 104, 116, 102, 1000, 4086}, {}, &cancel);
    QVERIFY(outcome.cancelled);
    QCOMPARE(outcome.counts.total, 0);
    // Opening the same path afterwards must succeed and show zero contacts, so no record was
    // inserted before the stop.
    PhoneBookStore store(db);
    QVERIFY(store.open());
    QCOMPARE(store.contactCount(), 0);
}

void tst_phonebookcore::fieldCodes_data()
{
    QTest::addColumn<QStringList>("mapped");
    QTest::addColumn<QList<int>>("codes");
    // The six default headings in slot order map to the same code list that the import cases pass
    // to importFromAddressBook.
    const QStringList defaults{"姓名", "移动电话", "办公电话", "家庭电话", "电子邮件", "备注"};
    QTest::newRow("defaults") << defaults << QList<int>{5, 104, 116, 102, 1000, 4086};
    QStringList emailIntoNote = defaults;
    // Putting the e-mail heading in the last slot gives that slot the e-mail code, so the same
    // code appears twice in the result.
    emailIntoNote[5] = QStringLiteral("电子邮件");
    QTest::newRow("e-mail mapped into the note") << emailIntoNote << QList<int>{5, 104, 116, 102, 1000, 1000};
    QStringList removed = defaults;
    // An emptied heading keeps the code that the slot has by default, here the second one.
    removed[1].clear();
    QTest::newRow("<< leaves the slot's own field") << removed << QList<int>{5, 104, 116, 102, 1000, 4086};
    QStringList other = defaults;
    // Text that matches no heading is treated like an empty one: the slot keeps its default code.
    other[0] = QStringLiteral("nonsense");
    QTest::newRow("an unknown text leaves the slot's own field") << other << QList<int>{5, 104, 116, 102, 1000, 4086};
}

void tst_phonebookcore::fieldCodes()
{
    QFETCH(QStringList, mapped);
    QFETCH(QList<int>, codes);
    // The result is copied into a QList through its begin and end so that it compares with the
    // expected codes.
    const auto result = importFieldCodes(mapped);
    QCOMPARE(QList<int>(result.begin(), result.end()), codes);
}

void tst_phonebookcore::importFromAFolderOfVCards()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Derudiz.db3"));
    // Collects the done count of each progress callback; the callback ignores its second argument.
    QList<int> progress;
    const ImportOutcome outcome = importFromAddressBook(db, QStringLiteral(DATA_DIR), {5, 104, 116, 102, 1000, 4086},
                                                        [&](int done, int) { progress.append(done); });
    // A sourceError of 0 with eight records counted, all inserted, and a last progress report of 8
    // shows that progress reaches the total.
    QCOMPARE(outcome.sourceError, 0);
    QCOMPARE(outcome.counts.total, 8);
    QCOMPARE(outcome.counts.succeeded, 8);
    QCOMPARE(outcome.counts.failed, 0);
    QCOMPARE(progress.last(), 8);
    PhoneBookStore store(db);
    QVERIFY(store.open());
    const auto zhang = store.contactByName(QStringLiteral("张三丰"));
    QVERIFY(zhang);
    QCOMPARE(zhang->mobile, QStringLiteral("13800138000"));
    QCOMPARE(zhang->office, QStringLiteral("010-88886666"));
    // The note keeps the CR LF between its two lines, so line breaks from the vCard reach the
    // store unchanged.
    QCOMPARE(zhang->note, QStringLiteral("第一行\r\n第二行：太极"));

    // Importing from a file that does not exist returns a sourceError of 2 and counts no records.
    // It reuses the database filled above.
    const ImportOutcome missing =
        importFromAddressBook(db, dir.filePath(QStringLiteral("none.vcf")), {5, 104, 116, 102, 1000, 4086});
    QCOMPARE(missing.sourceError, 2);
    QCOMPARE(missing.counts.total, 0);
}

QTEST_GUILESS_MAIN(tst_phonebookcore)
#include "tst_phonebookcore.moc"
