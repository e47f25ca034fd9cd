/*
 * Reads vCard fixtures from DATA_DIR, or bytes given inline, with parseVCards and checks what
 * comes out: how many cards each file holds, the text vcardField gives for a field code in one
 * card, how damaged input is read, and that the reader stops when its callback says so. Each field
 * is compared as its variantText turned into a QString, so both a value and its absence can be
 * checked. The field codes are the ones the Outlook tests map to property names, such as 5 for the
 * full name and 4086 for the note. cardsOf parses its file again for every row.
 */
#include "VCardContact.h"

#include <QFile>
#include <QTest>

// vCard exports in the styles of several address-book programs, each field read as the import reads it.
class tst_vcard : public QObject
{
    Q_OBJECT
private slots:
    void cardsPerFile_data();
    void cardsPerFile();
    void fields_data();
    void fields();
    void damagedInput_data();
    void damagedInput();
    void stopsWhenCancelled();
};

namespace {

QList<VCard> cardsOf(const QString& file)
{
    // DATA_DIR is a string-literal macro joined to the slash at compile time. A fixture that
    // cannot be opened stops the run through qFatal, so it cannot pass as a file with zero cards.
    QFile f(QStringLiteral(DATA_DIR "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", qPrintable(file));
    return parseVCards(f.readAll());
}

} // namespace

void tst_vcard::cardsPerFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cards");
    QTest::newRow("2.1 GB2312 with a base64 photo") << "outlook-2.1-gb2312.vcf" << 1;
    QTest::newRow("2.1 UTF-8 QP, two cards") << "phone-2.1-utf8-qp.vcf" << 2;
    QTest::newRow("2.1 Big5") << "addressbook-2.1-big5.vcf" << 1;
    QTest::newRow("3.0 folded with a photo") << "desktop-3.0-folded.vcf" << 1;
    QTest::newRow("3.0 LF line ends") << "webmail-3.0-lf.vcf" << 1;
    QTest::newRow("4.0") << "server-4.0.vcf" << 1;
    // The card nested inside the AGENT property must not count as a card of its own.
    QTest::newRow("UTF-16 with a nested AGENT card counts once") << "windows-utf16.vcf" << 1;
}

void tst_vcard::cardsPerFile()
{
    QFETCH(QString, file);
    QFETCH(int, cards);
    QCOMPARE(cardsOf(file).size(), cards);
}

void tst_vcard::fields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // a null QString: the slot stays empty

    const QString outlook = QStringLiteral("outlook-2.1-gb2312.vcf");
    QTest::newRow("2.1 GB2312 full name") << outlook << 0 << 5 << "张三丰";
    QTest::newRow("2.1 GB2312 family name") << outlook << 0 << 1 << "张";
    QTest::newRow("2.1 mobile among typed numbers") << outlook << 0 << 104 << "13800138000";
    // Both numbers carry the work type; the phone slot must skip the one that is also typed as a
    // fax.
    QTest::newRow("2.1 work phone, not the work fax") << outlook << 0 << 116 << "010-88886666";
    QTest::newRow("2.1 work fax") << outlook << 0 << 101 << "010-88886667";
    QTest::newRow("2.1 home phone") << outlook << 0 << 102 << "010-66668888";
    QTest::newRow("2.1 QP note with a soft break and CRLF") << outlook << 0 << 4086 << "第一行\r\n第二行：太极";
    QTest::newRow("2.1 QP GB2312 address") << outlook << 0 << 2008 << "武当山\n十堰\n湖北\n442000\n中国";
    QTest::newRow("2.1 organisation") << outlook << 0 << 2002 << "武当派";
    QTest::newRow("2.1 department") << outlook << 0 << 2005 << "掌门办公室";
    QTest::newRow("2.1 e-mail") << outlook << 0 << 1000 << "zhang@wudang.example";
    QTest::newRow("no second e-mail") << outlook << 0 << 1001 << QString();
    QTest::newRow("no pager") << outlook << 0 << 106 << QString();

    const QString phone = QStringLiteral("phone-2.1-utf8-qp.vcf");
    QTest::newRow("2.1 UTF-8 QP name") << phone << 0 << 5 << "李四";
    // When there are two mobiles, the first one listed fills the slot.
    QTest::newRow("first of two mobiles") << phone << 0 << 104 << "+8613912345678";
    QTest::newRow("second e-mail") << phone << 0 << 1001 << "li4@work.example";
    QTest::newRow("2.1 escaped ; and ,") << phone << 0 << 4086 << "semi;colon and comma, done";
    // The second card has no FN, so the full name is built from N as the given name, then the
    // family name.
    QTest::newRow("no FN: name made from N") << phone << 1 << 5 << "Anne Smith";
    QTest::newRow("home number is no mobile") << phone << 1 << 104 << QString();

    const QString big5 = QStringLiteral("addressbook-2.1-big5.vcf");
    QTest::newRow("2.1 Big5 name") << big5 << 0 << 5 << "陳大文";
    QTest::newRow("2.1 Big5 home address") << big5 << 0 << 2010 << "中正路1號\n台北\n100\n台灣";

    const QString desktop = QStringLiteral("desktop-3.0-folded.vcf");
    QTest::newRow("3.0 escaped comma in FN") << desktop << 0 << 5 << "Dr. John Q. Appleseed, Jr.";
    QTest::newRow("3.0 grouped preferred e-mail") << desktop << 0 << 1000 << "john@example.com";
    QTest::newRow("3.0 second e-mail") << desktop << 0 << 1001 << "jqa@corp.example";
    QTest::newRow("3.0 repeated TYPE parameters") << desktop << 0 << 104 << "+1 (555) 010-0001";
    QTest::newRow("3.0 home fax is no home phone") << desktop << 0 << 102 << QString();
    QTest::newRow("3.0 home fax") << desktop << 0 << 103 << "+1 555 010 0003";
    QTest::newRow("3.0 folded note with escapes")
        << desktop << 0 << 4086
        << "First line\nsecond line with a comma, a semicolon; and a backslash \\ — that was folded";
    QTest::newRow("3.0 birthday as a date") << desktop << 0 << 2013 << "1975-04-30 00:00:00";
    QTest::newRow("3.0 middle name") << desktop << 0 << 3 << "Q.";

    const QString webmail = QStringLiteral("webmail-3.0-lf.vcf");
    QTest::newRow("3.0 LF Chinese name") << webmail << 0 << 5 << "王小明";
    QTest::newRow("3.0 TYPE list e-mail 3") << webmail << 0 << 1002 << "third@example.net";
    QTest::newRow("3.0 work phone") << webmail << 0 << 116 << "021-5555 6666";
    // Unfolding drops the line break and the one tab after it, which is why "folded" and "with"
    // meet with no space.
    QTest::newRow("3.0 tab-folded note") << webmail << 0 << 4086 << "long note that the exporter foldedwith a tab";
    QTest::newRow("3.0 basic date") << webmail << 0 << 2013 << "1990-01-01 00:00:00";
    QTest::newRow("3.0 nickname") << webmail << 0 << 2016 << "小明";
    QTest::newRow("3.0 web page") << webmail << 0 << 2012 << "https://example.org/~xm";
    QTest::newRow("no anniversary") << webmail << 0 << 2014 << QString();

    const QString server = QStringLiteral("server-4.0.vcf");
    QTest::newRow("4.0 name with emoji") << server << 0 << 5 << "Émile Zola-Müller 😀";
    QTest::newRow("4.0 tel: URI, PREF=1 first") << server << 0 << 104 << "+33-6-00-00-00-01";
    QTest::newRow("4.0 quoted TYPE list") << server << 0 << 102 << "+33-1-23-45-67-89";
    QTest::newRow("4.0 work tel with extension") << server << 0 << 116 << "+33-1-00-00-00-00;ext=12";
    QTest::newRow("4.0 PREF orders e-mails") << server << 0 << 1000 << "first@example.fr";
    // A birthday with no year is read with the year 1900.
    QTest::newRow("4.0 birthday without a year") << server << 0 << 2013 << "1900-04-12 00:00:00";
    QTest::newRow("4.0 anniversary with a time") << server << 0 << 2014 << "2009-08-08 00:00:00";
    QTest::newRow("4.0 note escapes") << server << 0 << 4086 << "Line one\nLine two, still two";
    // Code 4001 is accepted, but no vCard property feeds it, so the slot stays null.
    QTest::newRow("accepted code without a vCard property") << server << 0 << 4001 << QString();

    const QString utf16 = QStringLiteral("windows-utf16.vcf");
    QTest::newRow("UTF-16 file, name from N") << utf16 << 0 << 5 << "Jane Doe";
    QTest::newRow("untyped TEL serves as mobile") << utf16 << 0 << 104 << "555-0100";
    // Properties inside the nested AGENT card must not fill the outer card's slots.
    QTest::newRow("the AGENT's properties stay out") << utf16 << 0 << 1000 << "jane@example.com";
}

void tst_vcard::fields()
{
    QFETCH(QString, file);
    QFETCH(int, card);
    QFETCH(int, code);
    QFETCH(QString, text);
    const QList<VCard> cards = cardsOf(file);
    // A row that names a card the file lacks fails here instead of indexing past the end of the
    // list.
    QVERIFY(card < cards.size());
    const QString read = fromSyncText(variantText(vcardField(cards[card], code)));
    QCOMPARE(read, text);
    // QString compares a null string and an empty one as equal, so this second check is what tells
    // an empty slot from an empty value.
    QCOMPARE(read.isNull(), text.isNull());
}

void tst_vcard::damagedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QByteArray() << 0 << QString();
    QTest::newRow("not a vCard") << QByteArray("name,number\nA,1\n") << 0 << QString();
    // A card still open at the end of the input is kept, with what was read of it.
    QTest::newRow("card left open at the end") << QByteArray("BEGIN:VCARD\nFN:Open\n") << 1 << "Open";
    QTest::newRow("END without BEGIN is ignored")
        << QByteArray("END:VCARD\nBEGIN:VCARD\nFN:B\nEND:VCARD\n") << 1 << "B";
    // A soft line break with nothing after it is dropped, which leaves "A".
    QTest::newRow("QP soft break at the very end") << QByteArray("BEGIN:VCARD\nFN;QUOTED-PRINTABLE:A=") << 1 << "A";
    // An escape whose two characters are not hex digits, and one cut short at the end, both stay
    // as written.
    QTest::newRow("broken QP escape kept")
        << QByteArray("BEGIN:VCARD\nFN;QUOTED-PRINTABLE:A=ZZ=4\nEND:VCARD") << 1 << "A=ZZ=4";
    QTest::newRow("unknown charset read as UTF-8")
        << QByteArray("BEGIN:VCARD\nFN;CHARSET=X-NONE:Zoë\nEND:VCARD") << 1 << "Zoë";
    // With no CHARSET given, bytes that the row names as GBK must decode to the expected name.
    QTest::newRow("undeclared GBK bytes") << QByteArray("BEGIN:VCARD\nFN:\xd5\xc5\xc8\xfd\nEND:VCARD") << 1 << "张三";
    // The card still counts, but FN yields no name.
    QTest::newRow("unterminated quoted parameter")
        << QByteArray("BEGIN:VCARD\nFN;TYPE=\"x:Name\nEND:VCARD") << 1 << QString();
    // Lines are unfolded before the name, the parameters and the ':' are split apart, so "F" and
    // "N" on separate physical lines still make FN.
    QTest::newRow("folded name whose ':' comes after the folds")
        << QByteArray("BEGIN:VCARD\nF\n N\n ;CHARSET=UTF-8\n :Fol\n ded\nEND:VCARD") << 1 << "Folded";
    // After unfolding, the QP soft break "=" at the end of a line joins "A" to the "B" on the next
    // line.
    QTest::newRow("folded QP name whose ':' comes after the folds")
        << QByteArray("BEGIN:VCARD\nFN;QUOTED-PRI\n NTABLE\n :A=\nB\nEND:VCARD") << 1 << "AB";
    // A property line that never gets a ':' is dropped, and the card's other properties survive.
    QTest::newRow("a folded line that never gets its ':' is skipped")
        << QByteArray("BEGIN:VCARD\nFN:Kept\nNOTE\n x\n y\nEND:VCARD") << 1 << "Kept";
    // In a 3.0 card, a backslash with nothing after it is kept as a literal backslash.
    QTest::newRow("trailing backslash") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:A\\\nEND:VCARD") << 1 << "A\\";
}

void tst_vcard::damagedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, cards);
    QFETCH(QString, name);
    const QList<VCard> read = parseVCards(bytes);
    QCOMPARE(read.size(), cards);
    if (cards > 0)
        QCOMPARE(fromSyncText(variantText(vcardField(read.first(), 5))), name);
}

// The reader asks whether to go on while it reads, and stops when told: a long file is not read to its end.
void tst_vcard::stopsWhenCancelled()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "BEGIN:VCARD\nFN:Card " + QByteArray::number(i) + "\nEND:VCARD\n";
    int asked = 0;
    // The callback returns true to stop. Here the first answer is false and the second is true, so
    // reading ends after exactly two asks and before the last of the 20000 cards.
    QCOMPARE(parseVCards(bytes, [&asked] { return ++asked > 1; }).size() < 20000, true);
    QCOMPARE(asked, 2);
    asked = 0;
    // A callback that always answers false lets all 20000 cards through, and the reader must still
    // have asked it.
    QCOMPARE(parseVCards(bytes, [&asked] { return ++asked < 0; }).size(), 20000);
    QVERIFY(asked > 0);
}

QTEST_GUILESS_MAIN(tst_vcard)
#include "tst_vcard.moc"
