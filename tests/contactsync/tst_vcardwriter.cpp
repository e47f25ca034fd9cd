/*
 * Drives the vCard 3.0 writer through foldVCardLine, escapeVCardText and vcardCard, and reads
 * whole cards back with parseVCards. physicalLines splits folded output into its physical lines,
 * and each line's octet count is compared with the row. Each line must also decode as UTF-8 on its
 * own, which fails if a fold split a character, and unfolding must give back the input. The
 * round-trip rows also hold every physical line to at most 75 octets.
 */
#include "VCardReader.h"
#include "VCardWriter.h"

#include <QStringDecoder>
#include <QTest>

// The vCard 3.0 writer: folding at 75 octets without splitting a character, the escapes of text values, and
// what it writes read back by the import's own reader.
class tst_vcardwriter : public QObject
{
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void escapes_data();
    void escapes();
    void readBackByTheReader_data();
    void readBackByTheReader();
    void cardFrame();
};

namespace {

// Expects CRLF after every physical line: splitting on LF leaves an empty last piece and a CR at
// the end of every other piece, and both are removed here.
QList<QByteArray> physicalLines(const QByteArray& folded)
{
    QList<QByteArray> lines = folded.split('\n');
    lines.removeLast(); // after the final line break
    for (QByteArray& line : lines)
        line.chop(1); // its CR
    return lines;
}

bool validUtf8(const QByteArray& bytes)
{
    // Each piece is decoded alone, so a multi-octet character cut by a fold shows up as a decoding
    // error; the decoded text itself is not needed.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

} // namespace

void tst_vcardwriter::folding_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<int>>("lengths"); // octets of each physical line, its leading space included

    const QByteArray han = QStringLiteral("中").toUtf8();           // 3 octets
    const QByteArray emoji = QStringLiteral("\U0001F600").toUtf8(); // 4 octets
    QTest::newRow("a short line stays whole") << QByteArray("FN:Mary") << QList<int>{7};
    QTest::newRow("75 octets: no fold") << QByteArray(75, 'x') << QList<int>{75};
    // Of 76 octets, 75 stay on the first line; the last one moves to a new line of a space and one
    // x.
    QTest::newRow("76 octets: the 76th goes on after a space") << QByteArray(76, 'x') << QList<int>{75, 2};
    // 224 octets: 75 on the first line, then 74 plus the space twice, then the last octet with its
    // space.
    QTest::newRow("continuation lines hold 74 octets after their space")
        << QByteArray(75 + 74 + 74 + 1, 'x') << QList<int>{75, 75, 75, 2};
    // 74 octets plus the 3-octet character would make 77, so the character starts the next line:
    // the space, 3 octets and y make 5.
    QTest::newRow("a Chinese character across the 75th octet moves whole")
        << QByteArray(74, 'x') + han + "y" << QList<int>{74, 5};
    QTest::newRow("a Chinese character ending on the 75th octet stays")
        << QByteArray(72, 'x') + han + "y" << QList<int>{75, 2};
    QTest::newRow("a four-octet character across the fold moves whole")
        << QByteArray(73, 'x') + emoji << QList<int>{73, 5};
    // 180 octets: 25 characters fill the first 75; a continuation line's 74 octets take only 24
    // characters, or 72 octets plus the space; the last 11 characters take 33 octets plus the
    // space.
    QTest::newRow("a line of Chinese only") << han.repeated(60) << QList<int>{75, 73, 34};
    QTest::newRow("an empty value") << QByteArray("NOTE:") << QList<int>{5};
}

void tst_vcardwriter::folding()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<int>, lengths);
    const QByteArray folded = foldVCardLine(line);
    QVERIFY(folded.endsWith("\r\n"));
    const QList<QByteArray> lines = physicalLines(folded);
    QList<int> octets;
    for (const QByteArray& physical : lines) {
        octets.append(int(physical.size()));
        QVERIFY2(validUtf8(physical), physical.constData());
        QVERIFY(!physical.contains('\r') && !physical.contains('\n'));
    }
    QCOMPARE(octets, lengths);
    // Every line after the first begins with the folding space.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY(lines[i].startsWith(' '));
    // Unfolding (RFC 6350 3.2: a line break and the one space after it are removed) gives the line back.
    QByteArray unfolded = folded;
    // Removing each CRLF with the one space after it, and then the final CRLF, must leave the
    // original bytes.
    unfolded.replace("\r\n ", "");
    unfolded.chop(2);
    QCOMPARE(unfolded, line);
}

void tst_vcardwriter::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Mary Lee"
                           << "Mary Lee";
    QTest::newRow("comma") << "Lee, Mary"
                           << "Lee\\, Mary";
    QTest::newRow("semicolon") << "a;b"
                               << "a\\;b";
    // The backslash is escaped before ; and , so the backslashes added for those are not doubled.
    QTest::newRow("backslash before the others") << "C:\\x;y,z"
                                                 << "C:\\\\x\\;y\\,z";
    QTest::newRow("LF") << "two\nlines"
                        << "two\\nlines";
    // CRLF, a lone CR and LF each become the single escape \n.
    QTest::newRow("CRLF is one break") << "two\r\nlines"
                                       << "two\\nlines";
    QTest::newRow("a lone CR") << "two\rlines"
                               << "two\\nlines";
    QTest::newRow("a colon needs nothing") << "tel:123"
                                           << "tel:123";
    QTest::newRow("Chinese with a full-width comma stays") << "张三，李四"
                                                           << "张三，李四";
}

void tst_vcardwriter::escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escapeVCardText(text), escaped);
}

// Values written, then read by parseVCards: each component comes back as it went in.
void tst_vcardwriter::readBackByTheReader_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("components");

    QTest::newRow("Chinese name") << QByteArray("FN") << QStringList{"欧阳娜娜"};
    QTest::newRow("N with a comma and a semicolon in its parts")
        << QByteArray("N") << QStringList{"Lee; Jr", "Mary, Ann", "", "Dr.", ""};
    QTest::newRow("a note over several lines, with a backslash")
        << QByteArray("NOTE") << QStringList{"first line\nsecond; with \\ and , too\nthird"};
    QTest::newRow("a long Chinese note, folded many times")
        << QByteArray("NOTE") << QStringList{QStringLiteral("长城宽带，北京；上海。").repeated(40)};
    QTest::newRow("a long line of mixed scripts and emoji")
        << QByteArray("NOTE") << QStringList{QStringLiteral("a张\U0001F600,;").repeated(50)};
}

void tst_vcardwriter::readBackByTheReader()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, components);
    QList<QStringList> value;
    // Each component is wrapped as a list of one value; the reader must return the same components
    // in order, empty ones included.
    for (const QString& component : components)
        value.append(QStringList{component});
    const QByteArray card = vcardCard({{name, {}, value}});
    // Every physical line, including the folded note lines, stays within 75 octets.
    for (const QByteArray& line : physicalLines(card))
        QVERIFY2(line.size() <= 75, line.constData());
    const QList<VCard> cards = parseVCards(card);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards[0].version, QByteArray("3.0"));
    const VCardProperty* read = cards[0].first(name.constData());
    QVERIFY(read);
    QCOMPARE(read->components, components);
}

// BEGIN, VERSION and END frame the card; types go in one TYPE parameter; a list value is separated by commas.
void tst_vcardwriter::cardFrame()
{
    // The exact bytes are checked: both types join in one TYPE parameter, and the two list items
    // are joined by a comma, with the comma inside "Work, old" escaped.
    const QByteArray card =
        vcardCard({{"TEL", {"CELL", "PREF"}, {{"+8613800000000"}}}, {"CATEGORIES", {}, {{"Family", "Work, old"}}}});
    QCOMPARE(card, QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=CELL,PREF:+8613800000000\r\n"
                              "CATEGORIES:Family,Work\\, old\r\nEND:VCARD\r\n"));
    const QList<VCard> cards = parseVCards(card);
    QCOMPARE(cards.size(), 1);
    const VCardProperty* tel = cards[0].first("TEL");
    QVERIFY(tel);
    QVERIFY(tel->hasType("CELL"));
    // The PREF type is read back as a preference of 1.
    QCOMPARE(tel->pref, 1);
}

QTEST_GUILESS_MAIN(tst_vcardwriter)
#include "tst_vcardwriter.moc"
