/*
 * Checks the SMS PDU decoder, the GSM 7-bit alphabet and septet packer, and the submit and deliver
 * encoders. Published vectors come from two tab-separated files in the test-data directory; each
 * row holds the PDU as hex in column 2 and a JSON description in column 3. publishedPdus decodes
 * the hex and compares it field by field with the JSON, and everyShorterPrefixIsRefused cuts every
 * decodable vector short. The encoder tests mostly check their output by decoding it again, so
 * they lean on the decoder that the vector tests pin down.
 */
#include "Gsm7.h"
#include "SmsPdu.h"
#include "SmsSubmit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

// PDUs published by public test suites and the 3GPP texts (tests/device/data), decoded field by field, and
// encode-then-decode of the boundary lengths.
class tst_smspdu : public QObject
{
    Q_OBJECT
private slots:
    void publishedPdus_data();
    void publishedPdus();
    void everyShorterPrefixIsRefused_data();
    void everyShorterPrefixIsRefused();
    void malformedInput_data();
    void malformedInput();
    void gsm7Alphabet_data();
    void gsm7Alphabet();
    void packsAtEveryOffset_data();
    void packsAtEveryOffset();
    void encodesPublishedSubmits_data();
    void encodesPublishedSubmits();
    void splitsAtBoundaries_data();
    void splitsAtBoundaries();
    void refusesMoreThan255Parts_data();
    void refusesMoreThan255Parts();
    void refusesBadRecipients_data();
    void refusesBadRecipients();
    void submitFlags();
    void encodesDelivers_data();
    void encodesDelivers();
};

namespace {

// Reads both vector files in turn into one list of split rows. A file that cannot be opened stops
// the whole run with qFatal rather than silently skipping its vectors.
QList<QStringList> vectorRows()
{
    QList<QStringList> rows;
    for (const char* name : {"/pdu_vectors.tsv", "/pdu_vectors_extra.tsv"}) {
        QFile file(QStringLiteral(CARDSUITE_DEVICE_TEST_DATA) + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot open %s", name);
        file.readLine(); // column names
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Blank lines, such as a trailing one, are skipped.
            if (!line.isEmpty())
                rows.append(line.split(QLatin1Char('\t')));
        }
    }
    return rows;
}

// Maps the decoded type to the spelling the JSON uses in its "type" field.
QString typeName(SmsType type)
{
    switch (type) {
    case SmsType::Deliver:
        return "SMS-DELIVER";
    case SmsType::Submit:
        return "SMS-SUBMIT";
    case SmsType::StatusReport:
        return "SMS-STATUS-REPORT";
    }
    return {};
}

QString alphabetName(SmsAlphabet a)
{
    // Any alphabet that is neither GSM 7-bit nor UCS2 is named "8bit".
    return a == SmsAlphabet::Gsm7 ? "gsm7" : a == SmsAlphabet::Ucs2 ? "ucs2" : "8bit";
}

// The JSON keeps octet values as hex strings. They are parsed in base 16, and a string that does
// not parse gives 0.
int hexField(const QJsonValue& v)
{
    return v.toString().toInt(nullptr, 16);
}

// The number is compared as text, and the type of address as a number parsed from hex.
void compareAddress(const SmsAddress& got, const QJsonValue& expected)
{
    const QJsonObject o = expected.toObject();
    QCOMPARE(got.number, o.value("number").toString());
    QCOMPARE(got.toa, hexField(o.value("toa")));
}

// Only header elements with a "ref" key, which are concatenation headers, are checked; any other
// element is ignored. An iei of "0x08" marks a 16-bit reference.
void compareUdh(const SmsPdu& pdu, const QJsonArray& elements)
{
    for (const QJsonValue& v : elements) {
        const QJsonObject e = v.toObject();
        if (!e.contains("ref"))
            continue;
        QVERIFY(pdu.concat.present());
        QCOMPARE(pdu.concat.reference, e.value("ref").toInt());
        QCOMPARE(pdu.concat.total, e.value("total").toInt());
        QCOMPARE(pdu.concat.sequence, e.value("seq").toInt());
        QCOMPARE(pdu.concat.sixteenBit, e.value("iei").toString() == "0x08");
    }
}

// Each field is checked only when the JSON lists it, so a vector states only the fields it covers.
// Times are compared as ISO text, which includes their offset from UTC.
void compareOptional(const SmsPdu& pdu, const QJsonObject& d)
{
    if (d.contains("mr"))
        QCOMPARE(pdu.messageReference, d.value("mr").toInt());
    if (d.contains("scts"))
        QCOMPARE(pdu.serviceCentreTime.toString(Qt::ISODate), d.value("scts").toString());
    if (d.contains("tz_quarters"))
        QCOMPARE(pdu.tzQuarters, d.value("tz_quarters").toInt());
    if (d.contains("dt"))
        QCOMPARE(pdu.dischargeTime.toString(Qt::ISODate), d.value("dt").toString());
    if (d.contains("st"))
        QCOMPARE(pdu.status, hexField(d.value("st")));
    if (d.contains("udl"))
        QCOMPARE(pdu.udl, d.value("udl").toInt());
    if (d.contains("text"))
        QCOMPARE(pdu.text, d.value("text").toString());
    if (d.contains("data_hex"))
        QCOMPARE(pdu.data.toHex().toUpper(), d.value("data_hex").toString().toLatin1());
    if (d.contains("vpf"))
        QCOMPARE(pdu.validityFormat, d.value("vpf").toInt());
    if (d.contains("vp"))
        QCOMPARE(pdu.validityRelative, d.value("vp").toInt());
    if (d.contains("vp_absolute"))
        QCOMPARE(pdu.validityAbsolute.toString(Qt::ISODate), d.value("vp_absolute").toString());
    if (d.contains("srr"))
        QCOMPARE(pdu.statusReport, d.value("srr").toBool());
    if (d.contains("rd"))
        QCOMPARE(pdu.rejectDuplicates, d.value("rd").toBool());
    compareUdh(pdu, d.value("udh").toArray());
}

} // namespace

void tst_smspdu::publishedPdus_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("json");
    for (const QStringList& row : vectorRows()) {
        // The row name joins the vector's id with the first 60 characters of its "covers" text.
        const QJsonObject o = QJsonDocument::fromJson(row[3].toUtf8()).object();
        QTest::newRow(qPrintable(o.value("id").toString() + ": " + o.value("covers").toString().left(60)))
            << row[2].toLatin1() << row[3].toUtf8();
    }
}

void tst_smspdu::publishedPdus()
{
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, json);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QJsonObject d = o.value("decoded_per_23040").toObject();
    const SmsDecodeResult r = decodePduHex(hex);
    // One vector must be refused, and the exact error text is compared.
    if (o.value("id").toString() == "gm_ucs2_udl_too_long") {
        // The length octet promises 160 octets of user data and 10 are there: refused, never guessed at.
        QCOMPARE(r.error, QString("PDU too short for the user data"));
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    const SmsPdu& pdu = r.pdu;
    QCOMPARE(typeName(pdu.type), d.value("type").toString());
    QCOMPARE(pdu.firstOctet, hexField(d.value("first_octet")));
    QCOMPARE(pdu.udhi, d.value("udhi").toBool());
    // A null smsc in the JSON means the PDU has no service-centre address.
    QCOMPARE(pdu.hasSmsc, !d.value("smsc").isNull());
    if (pdu.hasSmsc)
        compareAddress(pdu.smsc, d.value("smsc"));
    // oa, da and ra all land in the single address field. Whichever key the JSON holds is the one
    // compared.
    for (const char* key : {"oa", "da", "ra"}) {
        if (d.contains(key))
            compareAddress(pdu.address, d.value(key));
    }
    if (d.contains("pid"))
        QCOMPARE(pdu.pid, hexField(d.value("pid")));
    if (d.contains("dcs"))
        QCOMPARE(pdu.dcs, hexField(d.value("dcs")));
    if (d.contains("alphabet"))
        QCOMPARE(alphabetName(pdu.alphabet), d.value("alphabet").toString());
    compareOptional(pdu, d);
    // The TPDU length is compared for every vector, whatever other fields it lists.
    QCOMPARE(pdu.tpduLength, d.value("tpdu_octets").toInt());
}

void tst_smspdu::everyShorterPrefixIsRefused_data()
{
    QTest::addColumn<QByteArray>("octets");
    for (const QStringList& row : vectorRows()) {
        const QByteArray octets = QByteArray::fromHex(row[2].toLatin1());
        const SmsDecodeResult whole = decodePdu(octets);
        // Only vectors that decode whole and are not status reports feed the prefix test.
        if (whole.ok() && whole.pdu.type != SmsType::StatusReport)
            QTest::newRow(qPrintable(row[2].left(40))) << octets;
    }
}

void tst_smspdu::everyShorterPrefixIsRefused()
{
    QFETCH(QByteArray, octets);
    // n runs from 0 to size - 1, covering every strict prefix including the empty one. Each must
    // fail with a "too short" error naming the field it stopped in.
    for (int n = 0; n < octets.size(); ++n) {
        const SmsDecodeResult r = decodePdu(octets.left(n));
        QVERIFY2(r.error.startsWith("PDU too short for the "), qPrintable(QString::number(n) + ": " + r.error));
    }
}

void tst_smspdu::malformedInput_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("error");
    QTest::newRow("odd number of hex digits (Pantech +CMGL record)")
        << QByteArray("079100F40D1101000F001000B917118336058F300") << "PDU hex text has an odd number of digits";
    QTest::newRow("non-hex character") << QByteArray("07G1")
                                       << "PDU hex text holds a character that is not a hex digit";
    // Empty input fails at the very first field, the service-centre address.
    QTest::newRow("empty") << QByteArray() << "PDU too short for the service centre address";
    QTest::newRow("SMSC length beyond the data")
        << QByteArray("0891") << "PDU too short for the service centre address";
    // An empty service-centre address, then first octet 03, whose low two bits give the reserved
    // type 3.
    QTest::newRow("reserved message type 3")
        << QByteArray("0003") << "PDU has the reserved message type 3 in its first octet";
    QTest::newRow("originator length beyond the data")
        << QByteArray("00041491") << "PDU too short for the originator address";
    QTest::newRow("header length beyond the user data")
        << QByteArray("0040039121F300081111111111111102FF00") << "PDU too short for the user data header";
    QTest::newRow("status report cut inside the discharge time")
        << QByteArray("00060505810531F10101506100004001015061") << "PDU too short for the discharge time";
}

void tst_smspdu::malformedInput()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, error);
    QCOMPARE(decodePduHex(hex).error, error);
}

void tst_smspdu::gsm7Alphabet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("septets");
    QTest::newRow("@ is code 0, not padding") << QString("@a") << QByteArray("\x00\x61", 2);
    QTest::newRow("all ten extension characters take ESC pairs")
        << QString::fromUtf8("\f^{}\\[~]|€")
        << QByteArray("\x1b\x0a\x1b\x14\x1b\x28\x1b\x29\x1b\x2f\x1b\x3c\x1b\x3d\x1b\x3e\x1b\x40\x1b\x65");
    QTest::newRow("Greek capitals and Latin-1 letters of the basic table")
        << QString::fromUtf8("ΔΩÄñ¿") << QByteArray("\x10\x15\x5b\x7d\x60");
}

void tst_smspdu::gsm7Alphabet()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, septets);
    // value_or("none") turns an encoding failure into a visible mismatch instead of reading an
    // empty optional.
    QCOMPARE(gsm7Encode(text).value_or("none"), septets);
    QCOMPARE(gsm7Decode(septets), text);
    // Packing at bit offset 3 and unpacking with the same count and offset must give back the
    // septets.
    QCOMPARE(unpackSeptets(packSeptets(septets, 3), static_cast<int>(septets.size()), 3), septets);
    QVERIFY(!gsm7Encode(QString::fromUtf8("ç`")).has_value());      // small c cedilla and grave have no code
    QCOMPARE(gsm7Decode(QByteArray("\x1b\x41", 2)), QString("A"));  // unknown extension: basic character
    QCOMPARE(gsm7Decode(QByteArray("\x41\x1b", 2)), QString("A ")); // trailing escape
}

// Septet runs around the seven-octet groups the packer writes, at every offset a header's fill leaves.
void tst_smspdu::packsAtEveryOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    for (int offset = 0; offset < 8; ++offset) {
        for (const int count : {0, 1, 7, 8, 9, 15, 16, 17, 160}) {
            QTest::addRow("offset %d, %d septets", offset, count) << offset << count;
        }
    }
}

void tst_smspdu::packsAtEveryOffset()
{
    QFETCH(int, offset);
    QFETCH(int, count);
    QByteArray septets;
    for (int i = 0; i < count; ++i)
        septets += char((i * 37 + offset * 11 + 5) & 0x7f);
    const QByteArray packed = packSeptets(septets, offset);
    // The packed size is the octet count for offset plus count septets.
    QCOMPARE(packed.size(), qsizetype(septetOctets(offset + count)));
    // Bit b of septet i sits at bit (offset + i) * 7 + b of the stream, least significant bit first; the
    // offset's bits and the last octet's spare bits are zero.
    for (int bit = 0; bit < packed.size() * 8; ++bit) {
        // Worked example with offset 1: stream bit 7 gives 7 / 7 - 1 = 0, so septet 0, bit 7 % 7 =
        // 0, which sits in octet 0 at bit 7. Bits 0 to 6 give septet -1 and must be zero.
        const int septet = bit / 7 - offset;
        const bool expected = septet >= 0 && septet < count && (septets[septet] >> (bit % 7)) & 1;
        QVERIFY2(bool((packed[bit / 8] >> (bit % 8)) & 1) == expected, qPrintable(QString::number(bit)));
    }
    QCOMPARE(unpackSeptets(packed, count, offset), septets);
    // Decoding the packed form directly must equal decoding the unpacked septets.
    QCOMPARE(gsm7DecodePacked(packed, count, offset), gsm7Decode(septets));

    // Text with escape pairs, coded and packed in one step or in two.
    const QString text = QString::fromUtf8("a€[Ω@").repeated(count).left(count);
    int coded = -1;
    // Encoding and packing in one step must equal packing the encoded septets, and coded receives
    // the septet count, pairs included.
    QCOMPARE(gsm7EncodePacked(text, offset, &coded).value_or("none"), packSeptets(*gsm7Encode(text), offset));
    QCOMPARE(coded, gsm7Encode(text)->size());
    // gsm7Septets counts without encoding. It gives -1 once a character has no code, as U+4E2D
    // does below.
    QCOMPARE(gsm7Septets(text), coded);
    QVERIFY(!gsm7EncodePacked(text + QChar(0x4e2d), offset).has_value());
    QCOMPARE(gsm7Septets(text + QChar(0x4e2d)), -1);
}

void tst_smspdu::encodesPublishedSubmits_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("validity");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("oFono simple submit, relative validity 170")
        << "+46708251358"
        << "hellohello" << false << 170 << QByteArray("0011000B916407281553F80000AA0AE8329BFD4697D9EC37");
    QTest::newRow("ModemManager stored submit: national number, report requested, UCS2")
        << "639337937" << QString::fromUtf8("你好你好你好你好你好你好你好你好你") << true << -1
        << QByteArray("002100098136397339F70008224F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60597D4F60");
}

void tst_smspdu::encodesPublishedSubmits()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(bool, report);
    QFETCH(int, validity);
    QFETCH(QByteArray, hex);
    // The request fields in order are: number, text, status report, validity, concatenation
    // reference, and 16-bit reference flag. The second row passes -1 as its validity.
    const SubmitResult r = encodeSubmitPdus({number, text, report, validity, 0, false});
    QVERIFY(r.ok());
    QCOMPARE(r.parts.size(), 1);
    QCOMPARE(r.parts[0].pdu.toHex().toUpper(), hex);
    // The TPDU is one octet shorter than the whole PDU: the leading 00 is the service-centre
    // length octet, which lies outside the TPDU.
    QCOMPARE(r.parts[0].tpduLength, hex.size() / 2 - 1);
}

void tst_smspdu::splitsAtBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("alphabet");
    const QString euro = QString::fromUtf8("€");
    const QString emoji = QString::fromUtf8("😱");
    QTest::newRow("160 GSM characters fit one message") << QString(160, 'a') << false << 1 << "gsm7";
    QTest::newRow("161 GSM characters take two parts") << QString(161, 'a') << false << 2 << "gsm7";
    // 306 = 2 × 153, so two parts of 153 septets hold it exactly, and 307 needs a third.
    QTest::newRow("306 GSM characters take two parts") << QString(306, 'a') << false << 2 << "gsm7";
    QTest::newRow("307 GSM characters take three parts") << QString(307, 'a') << false << 3 << "gsm7";
    // A 16-bit reference leaves 152 septets a part: 2 × 152 = 304 < 305, so three parts. With an
    // 8-bit reference, two parts would hold 306.
    QTest::newRow("16-bit reference leaves 152 septets a part") << QString(305, 'a') << true << 3 << "gsm7";
    QTest::newRow("80 euro signs are 160 septets: one message") << euro.repeated(80) << false << 1 << "gsm7";
    // Each € is two septets, so a 153-septet part holds only 76 of them. That splits 153 signs as
    // 76, 76 and 1, which makes three parts.
    QTest::newRow("153 euro signs: escape pairs never split, three parts")
        << euro.repeated(153) << false << 3 << "gsm7";
    // 159 + 2 = 161 septets, one over the single-message limit of 160.
    QTest::newRow("159 GSM characters and a euro sign are 161 septets: two parts")
        << QString(159, 'a') + euro << false << 2 << "gsm7";
    // With 152 'a', the € would take septets 153 and 154 of a 153-septet part, so the whole pair
    // starts part 2.
    QTest::newRow("escape pair on the part boundary moves whole")
        << QString(152, 'a') + euro + QString(10, 'b') << false << 2 << "gsm7";
    QTest::newRow("70 UCS2 units fit one message") << QString(70, QChar(0x0151)) << false << 1 << "ucs2";
    QTest::newRow("71 UCS2 units take two parts") << QString(71, QChar(0x0151)) << false << 2 << "ucs2";
    // A UCS2 part holds 67 units: 2 × 67 = 134 < 135, so three parts.
    QTest::newRow("135 UCS2 units take three parts") << QString(135, QChar(0x0151)) << false << 3 << "ucs2";
    QTest::newRow("36 emoji are 72 units: two parts, pairs whole") << emoji.repeated(36) << false << 2 << "ucs2";
    QTest::newRow("emoji on the part boundary moves whole")
        << QString(66, QChar(0x4e2d)) + emoji + QString(5, QChar(0x4e2d)) << false << 2 << "ucs2";
    // 101 characters fit one GSM message, but one character without a GSM code turns the whole
    // text into UCS2, where 101 > 70 means two parts.
    QTest::newRow("one character outside GSM makes all UCS2")
        << QString(100, 'a') + QChar(0x0151) << false << 2 << "ucs2";
    // 8000 / 153 ≈ 52.3, so 53 parts: the text is split, never cut off.
    QTest::newRow("8000 GSM characters give 53 parts, not a cut") << QString(8000, 'x') << false << 53 << "gsm7";
    // 255 × 153 characters fill exactly 255 parts.
    QTest::newRow("255 full GSM parts are still allowed") << QString(255 * 153, 'x') << false << 255 << "gsm7";
    QTest::newRow("a zero width no-break space (U+FEFF) in a long text survives")
        << QString(40, QChar(0x4e2d)) + QChar(0xfeff) + QString(40, QChar(0x4e2d)) << false << 2 << "ucs2";
    QTest::newRow("empty text is one empty message") << QString() << false << 1 << "gsm7";
}

void tst_smspdu::splitsAtBoundaries()
{
    QFETCH(QString, text);
    QFETCH(bool, sixteenBit);
    QFETCH(int, parts);
    QFETCH(QString, alphabet);
    // The reference is 0x1234. With an 8-bit reference only its low octet, 0x34, is expected back.
    const SubmitResult r = encodeSubmitPdus({"+8613800000000", text, false, -1, 0x1234, sixteenBit});
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.parts.size(), parts);
    QString joined;
    for (int i = 0; i < r.parts.size(); ++i) {
        const SmsDecodeResult d = decodePdu(r.parts[i].pdu);
        QVERIFY2(d.ok(), qPrintable(d.error));
        QCOMPARE(alphabetName(d.pdu.alphabet), alphabet);
        // No part carries more than 160 septets of GSM text or 140 octets of UCS2.
        QVERIFY(d.pdu.udl <= (d.pdu.alphabet == SmsAlphabet::Gsm7 ? 160 : 140));
        QCOMPARE(d.pdu.tpduLength, r.parts[i].tpduLength);
        QCOMPARE(d.pdu.concat.present(), parts > 1);
        if (parts > 1) {
            QCOMPARE(d.pdu.concat.total, parts);
            QCOMPARE(d.pdu.concat.sequence, i + 1);
            QCOMPARE(d.pdu.concat.reference, sixteenBit ? 0x1234 : 0x34);
            QCOMPARE(d.pdu.concat.sixteenBit, sixteenBit);
        }
        // Every part carries text, unless the whole text is empty.
        QVERIFY(!d.pdu.text.isEmpty() || text.isEmpty());
        // No part ends on a high surrogate, so no surrogate pair is split across parts.
        QVERIFY(text.isEmpty() || !d.pdu.text.back().isHighSurrogate());
        joined += d.pdu.text;
    }
    // Joining the decoded parts in order must give back the original text.
    QCOMPARE(joined, text);
}

void tst_smspdu::refusesMoreThan255Parts_data()
{
    QTest::addColumn<QString>("text");
    // One character past 255 full parts needs a 256th part, in GSM (153 a part) and in UCS2 (67 a
    // part) alike.
    QTest::newRow("255 x 153 + 1 GSM characters") << QString(255 * 153 + 1, 'x');
    QTest::newRow("255 x 67 + 1 UCS2 characters") << QString(255 * 67 + 1, QChar(0x4e2d));
}

void tst_smspdu::refusesMoreThan255Parts()
{
    QFETCH(QString, text);
    const SubmitResult r = encodeSubmitPdus({"+8613800000000", text, false, -1, 1, false});
    // A refusal returns no parts at all, together with the exact error text.
    QVERIFY(r.parts.isEmpty());
    QCOMPARE(r.error, QString("the text needs 256 messages, more than 255"));
}

void tst_smspdu::refusesBadRecipients_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << QString();
    QTest::newRow("only a plus") << QString("+");
    QTest::newRow("letters") << QString("10086x");
    QTest::newRow("quote that would end an AT string") << QString("123\"");
    QTest::newRow("21 digits") << QString(21, '1');
}

void tst_smspdu::refusesBadRecipients()
{
    QFETCH(QString, number);
    const SubmitResult r = encodeSubmitPdus({number, "hi", false, -1, 0, false});
    QVERIFY(r.parts.isEmpty());
    QCOMPARE(r.error, QString("the recipient number is not a phone number"));
}

void tst_smspdu::submitFlags()
{
    // 200 characters make several parts. Every part must carry the report request, relative
    // validity 167 (format 2), type of address 0x81 for a number without a plus, and no
    // service-centre address.
    const SubmitResult r = encodeSubmitPdus({"10086", QString(200, 'a'), true, 167, 7, false});
    QVERIFY(r.ok());
    for (const SubmitPart& part : r.parts) {
        const SmsPdu pdu = decodePdu(part.pdu).pdu;
        QVERIFY(pdu.statusReport);
        QCOMPARE(pdu.validityFormat, 2);
        QCOMPARE(pdu.validityRelative, 167);
        QCOMPARE(pdu.address, (SmsAddress{"10086", 0x81}));
        QVERIFY(!pdu.hasSmsc);
    }
}

void tst_smspdu::encodesDelivers_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("alphabet");
    QTest::newRow("international number, GSM text, UTC+8") << "+8613800138000"
                                                           << "See you at 8 {ok}?" << 8 * 3600 << 1 << "gsm7";
    // -3:30 is -(3 × 3600 + 1800) = -12600 seconds from UTC.
    QTest::newRow("national number, UTC-3:30") << "13800138000"
                                               << "hi" << -(3 * 3600 + 1800) << 1 << "gsm7";
    QTest::newRow("alphanumeric sender") << "MyBank"
                                         << "Code 1234" << 0 << 1 << "gsm7";
    // 150 UCS2 units at 67 a part: 134 < 150, so three parts.
    QTest::newRow("long Chinese text in parts") << "10086" << QString(150, QChar(0x4e2d)) << 8 * 3600 << 3 << "ucs2";
    QTest::newRow("odd-length short code") << "95588" << QString(200, 'x') << 3600 << 2 << "gsm7";
}

// A received message written back to the card must read back as the same message: sender, time with its
// offset from UTC, text, and its parts joined.
void tst_smspdu::encodesDelivers()
{
    QFETCH(QString, sender);
    QFETCH(QString, text);
    QFETCH(int, offsetSeconds);
    QFETCH(int, parts);
    QFETCH(QString, alphabet);
    // The time carries a fixed offset from UTC. Decoding must give back the same moment and the
    // same offset.
    const QDateTime time(QDate(2026, 12, 1), QTime(9, 30, 15), QTimeZone(offsetSeconds));
    // 0x42 is the concatenation reference that every part of a multi-part deliver must carry.
    const SubmitResult r = encodeDeliverPdus({sender, text, time, 0x42});
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.parts.size(), parts);
    QString joined;
    for (int i = 0; i < r.parts.size(); ++i) {
        const SmsDecodeResult d = decodePdu(r.parts[i].pdu);
        QVERIFY2(d.ok(), qPrintable(d.error));
        QCOMPARE(d.pdu.type, SmsType::Deliver);
        QCOMPARE(d.pdu.address.number, sender);
        QCOMPARE(d.pdu.serviceCentreTime, time);
        QCOMPARE(d.pdu.serviceCentreTime.offsetFromUtc(), offsetSeconds);
        QCOMPARE(alphabetName(d.pdu.alphabet), alphabet);
        QCOMPARE(d.pdu.tpduLength, r.parts[i].tpduLength);
        QCOMPARE(d.pdu.concat.present(), parts > 1);
        if (parts > 1) {
            QCOMPARE(d.pdu.concat.reference, 0x42);
            QCOMPARE(d.pdu.concat.sequence, i + 1);
        }
        joined += d.pdu.text;
    }
    QCOMPARE(joined, text);

    // An empty sender and an over-long name are refused. A name without GSM codes is refused with
    // the kind BadNumber.
    QVERIFY(!encodeDeliverPdus({"", "x", time, 0}).ok());
    QVERIFY(!encodeDeliverPdus({"A name far too long", "x", time, 0}).ok());
    QCOMPARE(encodeDeliverPdus({"中国移动", "x", time, 0}).kind, SubmitError::BadNumber);
}

QTEST_GUILESS_MAIN(tst_smspdu)
#include "tst_smspdu.moc"
