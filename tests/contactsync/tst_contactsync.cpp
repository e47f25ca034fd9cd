/*
 * Tests the contact reader of contactsync. syncRead walks an application object to its namespace,
 * its default folder and that folder's items. It fills each contact's SyncRecord slots through a
 * six-entry field map and returns an array plus a count, which the caller gives back to
 * syncRelease. variantText renders a property's variant as text. The exported entry points set a
 * vCard file or folder as the source, replace the map, read and report the last error; their
 * output is freed with SyncRelease. Most tests drive the in-memory FakeAddressBook, which logs the
 * calls it receives and can fail at a chosen item or property.
 */
#include "FakeAddressBook.h"
#include "contactsync.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(SyncVariant)

class tst_contactsync : public QObject
{
    Q_OBJECT
private slots:
    void variantTexts_data();
    void variantTexts();
    void slotsFollowTheMapUntilTheFirstCodeThatIsNotPositive_data();
    void slotsFollowTheMapUntilTheFirstCodeThatIsNotPositive();
    void emptyFolderGivesNullAndZero();
    void itemsThatAreNotContactsAreLeftOut();
    void failureAfterTheFolderKeepsTheRecordsReadBefore_data();
    void failureAfterTheFolderKeepsTheRecordsReadBefore();
    void everyVariantTypeLandsInItsSlot();
    void exportsReadAFolderOfVCards();
    void exportsReportWhyNothingWasRead();
    void aFolderIsReadFileByFile_data();
    void aFolderIsReadFileByFile();
};

namespace {

SyncVariant ofType(SyncVariant::Type type, qint64 integer = 0, double real = 0)
{
    SyncVariant v;
    v.type = type;
    v.integer = integer;
    v.real = real;
    return v;
}

// The slot text is a null-terminated UTF-16 string. A null pointer becomes a null QString, so rows
// can write {} for a slot that was left empty.
QString slotText(const SyncRecord& record, int slot)
{
    const SyncChar* text = record.slot[slot].text;
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QString();
}

// These are the six codes, one per slot, that the program uses. The first slot-test row repeats
// them.
const SyncFieldMap kProgramMap{5, 104, 116, 102, 1000, 4086};

} // namespace

void tst_contactsync::variantTexts_data()
{
    using T = SyncVariant::Type;
    QTest::addColumn<SyncVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << ofType(T::Empty) << "EMPTY";
    QTest::newRow("null") << ofType(T::Null) << "NULL";
    QTest::newRow("2-byte integer") << ofType(T::Int16, -7) << "-7";
    // 0x100000005 keeps only its low 32 bits, which leaves 5.
    QTest::newRow("8-byte integer keeps its low 32 bits") << ofType(T::Int64, 0x100000005LL) << "5";
    // 4294967295 printed as a signed 32-bit value gives -1.
    QTest::newRow("unsigned 32-bit above 2^31 prints as %d") << ofType(T::UInt32, 4294967295LL) << "-1";
    // Four-byte reals print with four decimals and eight-byte reals with eight, as in 1.5000 and
    // 0.66666667.
    QTest::newRow("4-byte real") << ofType(T::Real4, 0, 1.5) << "1.5000";
    QTest::newRow("8-byte real") << ofType(T::Real8, 0, 2.0 / 3) << "0.66666667";
    SyncVariant decimal = ofType(T::Decimal);
    decimal.decimalLow = 123456;
    decimal.decimalScale = 2;
    decimal.decimalNegative = true;
    // 123456 at scale 2 is 1234.56; with the sign and four decimals that gives -1234.5600.
    QTest::newRow("decimal with scale and sign") << decimal << "-1234.5600";
    QTest::newRow("date") << syncDate(QDateTime(QDate(2012, 8, 31), QTime(9, 5, 7))) << "2012-08-31 09:05:07";
    QTest::newRow("date that cannot be converted") << syncDate(QDateTime()) << "Invalid DateTime";
    QTest::newRow("string") << syncString(QStringLiteral("张三")) << "张三";
    // A lambda is needed because the boolean flag can only be set after ofType has built the
    // value.
    QTest::newRow("true") << [] {
        SyncVariant v = ofType(T::Bool);
        v.boolean = true;
        return v;
    }() << "TRUE";
    QTest::newRow("false") << ofType(T::Bool) << "FALSE";
    QTest::newRow("any other type") << ofType(T::Other) << "UN_KNOW";
}

void tst_contactsync::variantTexts()
{
    QFETCH(SyncVariant, value);
    QFETCH(QString, text);
    QCOMPARE(fromSyncText(variantText(value)), text);
}

void tst_contactsync::slotsFollowTheMapUntilTheFirstCodeThatIsNotPositive_data()
{
    QTest::addColumn<QList<int>>("map");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("the program's map: fields the contact lacks stay empty")
        << QList<int>{5, 104, 116, 102, 1000, 4086} << QStringList{"Ann", "138", {}, {}, "a@b", {}};
    // A code of 0 ends the walk, so the three 104 codes after it are never read, although the
    // contact has field 104.
    QTest::newRow("third code 0 stops the walk")
        << QList<int>{5, 1000, 0, 104, 104, 104} << QStringList{"Ann", "a@b", {}, {}, {}, {}};
    QTest::newRow("first code negative reads nothing")
        << QList<int>{-1, 5, 5, 5, 5, 5} << QStringList{{}, {}, {}, {}, {}, {}};
    // Reading the same field twice fills two slots. Code 1 at slot four leaves the last three
    // empty.
    QTest::newRow("two slots may read the same field")
        << QList<int>{5, 1000, 1000, 1, 1, 1} << QStringList{"Ann", "a@b", "a@b", {}, {}, {}};
    // Code 7 exists in the contact but is not accepted, so slot one stays empty. Unlike 0, it does
    // not stop the later slots.
    QTest::newRow("a code outside the accepted set stays empty")
        << QList<int>{7, 5, 104, 116, 102, 1000} << QStringList{{}, "Ann", "138", {}, {}, "a@b"};
}

void tst_contactsync::slotsFollowTheMapUntilTheFirstCodeThatIsNotPositive()
{
    QFETCH(QList<int>, map);
    QFETCH(QStringList, texts);
    FakeAddressBook book;
    book.add({{5, syncString(QStringLiteral("Ann"))},
              {104, syncString(QStringLiteral("138"))},
              {1000, syncString(QStringLiteral("a@b"))},
              {7, syncString(QStringLiteral("never read"))}});
    SyncFieldMap fieldMap{};
    for (int i = 0; i < SYNC_SLOTS; ++i)
        fieldMap[static_cast<std::size_t>(i)] = map[i];
    SyncRecord* records = nullptr;
    // Starting from -1 makes a call that never writes the count fail the comparison.
    int32_t count = -1;
    syncRead(&book, fieldMap, &records, &count);
    QCOMPARE(count, 1);
    for (int i = 0; i < SYNC_SLOTS; ++i) {
        QCOMPARE(slotText(records[0], i), texts[i]);
        // A filled slot carries the code it was read by, and an empty slot carries 0.
        QCOMPARE(records[0].slot[i].code, texts[i].isNull() ? 0 : map[i]);
    }
    // The reader asks for the MAPI namespace first and then for folder kind 10.
    QCOMPARE(book.calls, (QStringList{"namespace MAPI", "folder 10"}));
    syncRelease(records, count);
}

void tst_contactsync::emptyFolderGivesNullAndZero()
{
    FakeAddressBook book;
    // The pointer is preset to a non-null value and the count to 7, so the checks show the reader
    // overwriting both.
    SyncRecord* records = reinterpret_cast<SyncRecord*>(&book);
    int32_t count = 7;
    syncRead(&book, kProgramMap, &records, &count);
    QCOMPARE(records, nullptr);
    QCOMPARE(count, 0);
    syncRead(nullptr, kProgramMap, &records, &count); // no address book at all
    QCOMPARE(records, nullptr);
    QCOMPARE(count, 0);
}

void tst_contactsync::itemsThatAreNotContactsAreLeftOut()
{
    FakeAddressBook book;
    book.addDistributionList();
    book.add({{5, syncString(QStringLiteral("First"))}});
    book.addDistributionList();
    book.add({{5, syncString(QStringLiteral("Second"))}, {4086, syncString(QString())}});
    SyncRecord* records = nullptr;
    int32_t count = 0;
    syncRead(&book, kProgramMap, &records, &count);
    QCOMPARE(count, 2);
    QCOMPARE(slotText(records[0], 0), QStringLiteral("First"));
    QCOMPARE(slotText(records[1], 0), QStringLiteral("Second"));
    // Field 4086 exists but holds a null string, which leaves the slot just as empty as a missing
    // field.
    QCOMPARE(records[1].slot[5].text, nullptr); // a null string leaves the slot empty
    syncRelease(records, count);
}

void tst_contactsync::failureAfterTheFolderKeepsTheRecordsReadBefore_data()
{
    QTest::addColumn<int>("failAtItem");
    QTest::addColumn<int>("failingCode"); // of the third item, a contact
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no failure") << -1 << 0 << QStringList{"First", "Third", "Fourth"};
    // The items are First, a distribution list, Third and Fourth. Failing when moving to index 3
    // keeps the records of items 0 and 2.
    QTest::newRow("moving to the fourth item fails") << 3 << 0 << QStringList{"First", "Third"};
    QTest::newRow("moving to the first item fails") << 0 << 0 << QStringList{};
    // Once property 1000 of Third fails, Third's record is dropped and Fourth is never reached.
    QTest::newRow("a property of the third item fails: its partial record is dropped")
        << -1 << 1000 << QStringList{"First"};
}

void tst_contactsync::failureAfterTheFolderKeepsTheRecordsReadBefore()
{
    QFETCH(int, failAtItem);
    QFETCH(int, failingCode);
    QFETCH(QStringList, names);
    FakeAddressBook book;
    book.add({{5, syncString(QStringLiteral("First"))}});
    book.addDistributionList();
    book.add({{5, syncString(QStringLiteral("Third"))}, {1000, syncString(QStringLiteral("t@x"))}}, failingCode);
    book.add({{5, syncString(QStringLiteral("Fourth"))}});
    book.failAtItem = failAtItem;
    SyncRecord* records = nullptr;
    int32_t count = -1;
    syncRead(&book, kProgramMap, &records, &count);
    QCOMPARE(count, names.size());
    // The array pointer is null exactly when no record was read.
    QCOMPARE(records == nullptr, names.isEmpty());
    for (int k = 0; k < count; ++k)
        QCOMPARE(slotText(records[k], 0), names[k]);
    syncRelease(records, count);
}

// A contact whose mapped properties come back with other types than text: each slot holds the variant's text.
void tst_contactsync::everyVariantTypeLandsInItsSlot()
{
    using T = SyncVariant::Type;
    SyncVariant yes = ofType(T::Bool);
    yes.boolean = true;
    FakeAddressBook book;
    book.add({{5, syncString(QStringLiteral("Ann"))},
              {2013, SyncVariant::dateTime(SyncDateTime{1980, 2, 29, 0, 0, 0})},
              {2014, SyncVariant::dateTime(std::nullopt)},
              {101, ofType(T::Empty)},
              {102, yes},
              {103, ofType(T::Real8, 0, 0.125)}});
    SyncRecord* records = nullptr;
    int32_t count = 0;
    syncRead(&book, {5, 2013, 2014, 101, 102, 103}, &records, &count);
    QCOMPARE(count, 1);
    // Each mapped code is accepted, so all six slots hold text: a valid leap day, the missing
    // date's text, the empty variant, the flag and 0.125 with eight decimals.
    const QStringList expected{"Ann", "1980-02-29 00:00:00", "Invalid DateTime", "EMPTY", "TRUE", "0.12500000"};
    for (int i = 0; i < SYNC_SLOTS; ++i)
        QCOMPARE(slotText(records[0], i), expected[i]);
    syncRelease(records, count);
}

// Through the library's entry points, on the fixtures folder: every card of every file, the map replaced
// by the second SyncResMap.
void tst_contactsync::exportsReadAFolderOfVCards()
{
    const QString folder = QStringLiteral(DATA_DIR);
    SyncSetSource(reinterpret_cast<const SyncChar*>(folder.utf16()));
    const int32_t first[6][2] = {{0, 1000}, {0, 1000}, {0, 1000}, {0, 1000}, {0, 1000}, {0, 1000}};
    // The second number of each pair is the field code for that slot.
    const int32_t map[6][2] = {{9, 5}, {9, 104}, {9, 116}, {9, 102}, {9, 1000}, {9, 4086}};
    QCOMPARE(SyncResMap(first), 0);
    // The second map replaces the first: the code 5 read back in slot 0 shows that the 1000 of the
    // first map is gone.
    QCOMPARE(SyncResMap(map), 0);
    SyncRecord* records = nullptr;
    int32_t count = 0;
    QCOMPARE(SyncFromOutlook(&records, &count), 0);
    QCOMPARE(SyncLastError(), int(SYNC_OK));
    // The fixtures folder holds 8 cards across its files.
    QCOMPARE(count, 8);
    // Files in name order: addressbook-2.1-big5.vcf comes first.
    QCOMPARE(slotText(records[0], 0), QStringLiteral("陳大文"));
    QCOMPARE(records[0].slot[0].code, 5);
    QCOMPARE(slotText(records[0], 1), QStringLiteral("0912345678"));
    QCOMPARE(records[0].slot[2].text, nullptr);
    SyncRelease(records, count);
    // Writing back is not supported, and the call reports that even with null arguments.
    QCOMPARE(SyncTOOutlook(nullptr, nullptr), int(SYNC_ERR_NOT_SUPPORTED));
}

void tst_contactsync::exportsReportWhyNothingWasRead()
{
    QTemporaryDir dir;
    SyncRecord* records = nullptr;
    int32_t count = -1;
    SyncSetSource(nullptr);
    SyncFromOutlook(&records, &count);
    QCOMPARE(SyncLastError(), int(SYNC_ERR_NO_SOURCE));
    QCOMPARE(count, 0);
    QCOMPARE(records, nullptr);

    // The file is never created inside the temporary folder, so the source does not exist.
    const QString missing = dir.filePath(QStringLiteral("nothing.vcf"));
    SyncSetSource(reinterpret_cast<const SyncChar*>(missing.utf16()));
    SyncFromOutlook(&records, &count);
    QCOMPARE(SyncLastError(), int(SYNC_ERR_SOURCE_MISSING));

    // An empty but existing folder gives the not-a-vCard error, not the missing-source one.
    SyncSetSource(reinterpret_cast<const SyncChar*>(dir.path().utf16())); // a folder without cards
    SyncFromOutlook(&records, &count);
    QCOMPARE(SyncLastError(), int(SYNC_ERR_NOT_VCARD));
    QCOMPARE(count, 0);
}

// The files of a folder are read one after the other as the walk reaches them: a file that cannot be read
// after others were ends the import with nothing handed out and the reason, a file without cards between
// others is passed over, and cards come out in file order.
void tst_contactsync::aFolderIsReadFileByFile_data()
{
    QTest::addColumn<QStringList>("files"); // in name order; "big" is a file over the size the reader accepts
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("names");
    const QString ann = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n");
    // These lines end in LF only, and the last card has no END line. The expected rows still show
    // Di as read.
    const QString two = QStringLiteral(
        "BEGIN:VCARD\nFN:Bo\nEND:VCARD\nBEGIN:VCARD\nFN:Cy\nEND:VCARD\nBEGIN:VCARD\nFN:Di\n"); // last left open
    QTest::newRow("cards of every file, in order")
        << QStringList{ann, two} << int(SYNC_OK) << QStringList{QStringLiteral("Ann"), QStringLiteral("Bo"),
                                                                QStringLiteral("Cy"), QStringLiteral("Di")};
    // The note file is passed over, and the same card read twice gives two records.
    QTest::newRow("a file without cards in between") << QStringList{ann, QStringLiteral("just a note\n"), ann}
                                                     << int(SYNC_OK)
                                                     << QStringList{QStringLiteral("Ann"), QStringLiteral("Ann")};
    // The large file comes after Ann, yet the import hands out nothing, not even Ann.
    QTest::newRow("too large after a good one")
        << QStringList{ann, QStringLiteral("big")} << int(SYNC_ERR_TOO_LARGE) << QStringList{};
    // A null QString is written as an empty file, so neither file has a card.
    QTest::newRow("no file has a card") << QStringList{QStringLiteral("a\n"), QString()} << int(SYNC_ERR_NOT_VCARD)
                                        << QStringList{};
}

void tst_contactsync::aFolderIsReadFileByFile()
{
    QFETCH(QStringList, files);
    QFETCH(int, error);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The files are named 0.vcf, 1.vcf and so on, so their name order follows the list for
        // fewer than ten files.
        QFile file(dir.filePath(QStringLiteral("%1.vcf").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (files[i] == QLatin1String("big"))
            QVERIFY(file.resize(257LL * 1024 * 1024)); // sparse: nothing is written
        else
            file.write(files[i].toUtf8());
    }
    SyncSetSource(reinterpret_cast<const SyncChar*>(dir.path().utf16()));
    // Only slot 0 is mapped, to code 5. The 0 in slot 1 ends the walk.
    const int32_t map[6][2] = {{0, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    QCOMPARE(SyncResMap(map), 0);
    SyncRecord* records = nullptr;
    int32_t count = -1;
    SyncFromOutlook(&records, &count);
    QCOMPARE(SyncLastError(), error);
    QStringList read;
    for (int32_t k = 0; k < count; ++k)
        read.append(slotText(records[k], 0));
    QCOMPARE(read, names);
    // Records are handed out exactly when at least one name is expected.
    QCOMPARE(records == nullptr, names.isEmpty());
    SyncRelease(records, count);
}

QTEST_GUILESS_MAIN(tst_contactsync)
#include "tst_contactsync.moc"
