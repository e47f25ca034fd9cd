/*
 * Checks the phone book's vCard export on three sample contacts. roundTripThroughTheReader feeds
 * contactsVCard's bytes to parseVCards and compares each field through the import reader's field
 * codes, plus CATEGORIES and N. readByVobject saves a file with saveContactsVCard, runs a Python
 * script on it and compares the JSON it prints. The samples cover long folded lines, escaping of
 * commas, semicolons, backslashes and line breaks, and missing fields. failedSaveSaysWhy checks
 * that a failed save leaves no file and gives a reason.
 */
#include "ContactVCard.h"
#include "VCardContact.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The phone book's vCard export: read back by the import's own reader, and by another program's reader
// (Python's vobject, Debian package python3-vobject).
class tst_contactvcard : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughTheReader_data();
    void roundTripThroughTheReader();
    void readByVobject();
    void failedSaveSaysWhy();
};

namespace {

// Field codes of the import's reader (VCardContact.h).
constexpr int kFullName = 5;
// Codes passed to vcardField; here they only need to match the order of the data rows' columns, as
// listed in codes[].
constexpr int kHomePhone = 102;
constexpr int kMobile = 104;
constexpr int kBusinessPhone = 116;
constexpr int kEmail = 1000;
constexpr int kNote = 4086;

// Reads one field of a parsed card as a QString; the data rows expect a null QString where the
// contact lacks the field.
QString field(const VCard& card, int code)
{
    return fromSyncText(vcardField(card, code).text);
}

// 21 characters repeated 12 times give 252 characters, about 756 bytes in UTF-8, so the NOTE line
// must be folded many times at 75 octets.
const QString kLongNote = QStringLiteral("客户经理，负责华北区；电话请在工作日拨打。").repeated(12);

// Each contact is id, name, mobile, office phone, home phone, e-mail and note, followed by its
// group names.
QList<ContactCard> sampleCards()
{
    return {
        {{1, QStringLiteral("张三"), QStringLiteral("13800138000"), QStringLiteral("010-6512 3456"),
          QStringLiteral("021-5555"), QStringLiteral("zhang@example.cn"), kLongNote},
         {QStringLiteral("家人"), QStringLiteral("同事")}},
        {{2,
          QStringLiteral("Mary Ann Lee"),
          QStringLiteral("+44 7700 900123"),
          {},
          {},
          {},
          QStringLiteral("met at the fair; ask for \\ext, 12\nsecond line")},
         {QStringLiteral("Work, old")}},
        {{3, QStringLiteral("Lee, Mary; Jr"), {}, {}, QStringLiteral("555-0100"), {}, {}}, {}},
    };
}

} // namespace

void tst_contactvcard::roundTripThroughTheReader_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("fields"); // full name, mobile, office, home, email, note (null: absent)
    QTest::addColumn<QString>("categories");
    QTest::newRow("Chinese name, every field, a note folded many times")
        << 0 << QStringList{"张三", "13800138000", "010-6512 3456", "021-5555", "zhang@example.cn", kLongNote}
        << QStringLiteral("家人,同事");
    QTest::newRow("commas, a semicolon, a backslash and a line break in the note")
        << 1 << QStringList{"Mary Ann Lee", "+44 7700 900123", QString(),
                            QString(),      QString(),         "met at the fair; ask for \\ext, 12\nsecond line"}
        << QStringLiteral("Work, old");
    QTest::newRow("comma and semicolon in the name, a home phone only")
        << 2 << QStringList{"Lee, Mary; Jr", QString(), QString(), "555-0100", QString(), QString()} << QString();
}

void tst_contactvcard::roundTripThroughTheReader()
{
    QFETCH(int, index);
    QFETCH(QStringList, fields);
    QFETCH(QString, categories);
    const QByteArray file = contactsVCard(sampleCards());
    // Splitting on LF leaves each physical line with its CR, hence the limit of 76 bytes.
    for (const QByteArray& line : file.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
    const QList<VCard> cards = parseVCards(file);
    // The three sample cards come back in the order they were written.
    QCOMPARE(cards.size(), 3);
    const VCard& card = cards[index];
    // Code order matches the fields column: name, mobile, office, home, e-mail, note.
    const int codes[] = {kFullName, kMobile, kBusinessPhone, kHomePhone, kEmail, kNote};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(field(card, codes[i]), fields[i]);
    const VCardProperty* read = card.first("CATEGORIES");
    // Compared with the group names joined by commas; the second card's one group, whose name
    // holds a comma, must read back as written.
    QCOMPARE(read ? read->value() : QString(), categories);
    // Every card carries an N line, including the third one, which only has a name and a home
    // phone.
    QVERIFY(card.first("N"));
}

// The file as vobject reads it: names, typed numbers, e-mail, note and the groups as a list.
void tst_contactvcard::readByVobject()
{
    QProcess probe;
    // Importing vobject is tried first, so a machine without it skips the case instead of failing
    // it.
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import vobject")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("python3-vobject is not installed (apt-get install python3-vobject; scripts/install-deps has it)");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.vcf"));
    QString error;
    // Written through saveContactsVCard, the same path the window's export takes.
    QVERIFY2(saveContactsVCard(path, sampleCards(), &error), qPrintable(error));
    // Debian's Python, which sees Debian's modules; vobject parses, unfolds and unescapes.
    const char* script = R"(
import json, sys, vobject
out = []
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    for card in vobject.readComponents(f.read(), validate=True):
        c = card.contents
        out.append({
            'fn': card.fn.value,
            'family': card.n.value.family,
            'given': card.n.value.given,
            'tel': [[t.value, t.params.get('TYPE', [])] for t in c.get('tel', [])],
            'email': [e.value for e in c.get('email', [])],
            'note': card.note.value if 'note' in c else None,
            'categories': card.categories.value if 'categories' in c else [],
        })
print(json.dumps(out))
)";
    QProcess python;
    // The script gets the file path as its argument; newline='' keeps the CRLF line ends for
    // vobject to handle.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonArray cards = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QCOMPARE(cards.size(), 3);

    const QJsonObject zhang = cards[0].toObject();
    QCOMPARE(zhang[u"fn"].toString(), QStringLiteral("张三"));
    // A name without spaces goes whole into the family name.
    QCOMPARE(zhang[u"family"].toString(), QStringLiteral("张三"));
    QCOMPARE(zhang[u"tel"].toArray(),
             (QJsonArray{QJsonArray{"13800138000", QJsonArray{"CELL"}}, QJsonArray{"010-6512 3456", QJsonArray{"WORK"}},
                         QJsonArray{"021-5555", QJsonArray{"HOME"}}}));
    QCOMPARE(zhang[u"email"].toArray(), QJsonArray{"zhang@example.cn"});
    QCOMPARE(zhang[u"note"].toString(), kLongNote);
    QCOMPARE(zhang[u"categories"].toArray(), (QJsonArray{"家人", "同事"}));

    const QJsonObject mary = cards[1].toObject();
    // The last word becomes the family name and the words before it the given name.
    QCOMPARE(mary[u"family"].toString(), QStringLiteral("Lee"));
    QCOMPARE(mary[u"given"].toString(), QStringLiteral("Mary Ann"));
    QCOMPARE(mary[u"note"].toString(), QStringLiteral("met at the fair; ask for \\ext, 12\nsecond line"));
    QCOMPARE(mary[u"categories"].toArray(), QJsonArray{"Work, old"}); // one group whose name holds a comma
    QVERIFY(mary[u"email"].toArray().isEmpty());

    const QJsonObject lee = cards[2].toObject();
    // The comma and the semicolon are escaped in the file, so FN comes back whole.
    QCOMPARE(lee[u"fn"].toString(), QStringLiteral("Lee, Mary; Jr"));
    QCOMPARE(lee[u"tel"].toArray(), (QJsonArray{QJsonArray{"555-0100", QJsonArray{"HOME"}}}));
    // No NOTE in the third card: the script prints None, which arrives as JSON null.
    QVERIFY(lee[u"note"].isNull());
}

// Nothing half-written: a folder that is not there gets no file, and the reason comes back.
void tst_contactvcard::failedSaveSaysWhy()
{
    QTemporaryDir dir;
    // The file would go into a folder that does not exist, so saving must fail.
    const QString path = dir.filePath(QStringLiteral("missing/contacts.vcf"));
    QString error;
    QVERIFY(!saveContactsVCard(path, sampleCards(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(tst_contactvcard)
#include "tst_contactvcard.moc"
