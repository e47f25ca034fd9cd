// What the Outlook layer reads: automation variants by their bytes, automation dates, and the contact
// property of each field code.
#include "OutlookAutomation.h"
#include "SyncQt.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

class tst_outlookautomation : public QObject
{
    Q_OBJECT
private slots:
    void variantTexts_data();
    void variantTexts();
    void strings_data();
    void strings();
    void automationDates_data();
    void automationDates();
    void everyAcceptedCodeReadsAProperty();
};

namespace {

// A VARIANT as automation lays it out: 16 bytes (24 on 64-bit), the type at 0, the value at 8.
struct Variant {
    // Zero-filled, so every byte a row does not write reads as zero, including bytes 2 to 7
    // between the type and the value.
    alignas(8) unsigned char bytes[24] = {};

    // Copies the 16-bit type into bytes 0 and 1 and the raw bytes of value from offset 8; the rows
    // use values of 1 to 8 bytes or a pointer, which all end within the 24 bytes.
    template <typename V> static Variant of(std::uint16_t vt, V value)
    {
        Variant v;
        std::memcpy(v.bytes, &vt, sizeof vt);
        std::memcpy(v.bytes + 8, &value, sizeof value);
        return v;
    }
    // Puts the decimal layout on top of of(): byte 2 holds the scale, byte 3 holds the sign flag
    // 0x80, bytes 4 to 7 hold the high 32 bits, and the low 64 bits sit at 8. For scale 2,
    // negative and low 123456 the value is -1234.56, which prints as "-1234.5600".
    static Variant decimal(std::uint8_t scale, bool negative, std::uint32_t high, std::uint64_t low)
    {
        Variant v = of<std::uint64_t>(VtDecimal, low);
        v.bytes[2] = scale;
        v.bytes[3] = negative ? 0x80 : 0;
        std::memcpy(v.bytes + 4, &high, sizeof high);
        return v;
    }
};

// The converter for narrow text that the tests hand to variantFromAutomation; it takes the bytes
// up to the first zero.
SyncText latin1(const char* text)
{
    return fromSyncText(SyncText(text, text + std::strlen(text))).toStdU16String();
}

// Reads the raw bytes as a SyncVariant with the latin1 converter, then turns its display text into
// a QString for comparison.
QString textOf(const Variant& v)
{
    return fromSyncText(variantText(variantFromAutomation(v.bytes, latin1)));
}

// A BSTR: the 32-bit byte length, the UTF-16 units and a terminating zero; the pointer is to the units.
struct Bstr {
    std::vector<char16_t> storage;
    explicit Bstr(const std::u16string& text)
    {
        // Two units hold the 32-bit byte length, then the text, then one zero unit that resize has
        // already filled. For "a\0b" that makes 2 + 3 + 1 units and a length of 6 bytes.
        storage.resize(2 + text.size() + 1);
        const auto bytes = static_cast<std::uint32_t>(text.size() * 2);
        std::memcpy(storage.data(), &bytes, sizeof bytes);
        std::memcpy(storage.data() + 2, text.data(), bytes);
    }
    // Points past the length prefix, at the first text unit, as a BSTR pointer does; the storage
    // must outlive any Variant built from it.
    const char16_t* get() const { return storage.data() + 2; }
};

} // namespace

// Registers Variant as a meta-type, which QTest::addColumn<Variant> needs before it can store one
// in a data row.
Q_DECLARE_METATYPE(Variant)

void tst_outlookautomation::variantTexts_data()
{
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<QString>("text");
    QTest::newRow("VT_EMPTY") << Variant::of<std::uint64_t>(VtEmpty, 0) << "EMPTY";
    QTest::newRow("VT_NULL") << Variant::of<std::uint64_t>(VtNull, 0) << "NULL";
    QTest::newRow("VT_I2") << Variant::of<std::int16_t>(VtI2, -32768) << "-32768";
    QTest::newRow("VT_UI2") << Variant::of<std::uint16_t>(VtUi2, 65535) << "65535";
    QTest::newRow("VT_I4") << Variant::of<std::int32_t>(VtI4, -123456) << "-123456";
    // Unsigned 4294967295 comes out as the signed 32-bit -1; in the same way, 3000000000 minus
    // 2^32 gives the -1294967296 of the VT_UINT row.
    QTest::newRow("VT_UI4 above 2^31 prints as %d") << Variant::of<std::uint32_t>(VtUi4, 4294967295u) << "-1";
    // 0x100000005 loses bit 32 and leaves 5.
    QTest::newRow("VT_I8 keeps its low 32 bits") << Variant::of<std::int64_t>(VtI8, 0x100000005LL) << "5";
    QTest::newRow("VT_UI8 keeps its low 32 bits") << Variant::of<std::uint64_t>(VtUi8, 0xFFFFFFFF00000007ULL) << "7";
    QTest::newRow("VT_INT") << Variant::of<std::int32_t>(VtInt, 42) << "42";
    QTest::newRow("VT_UINT") << Variant::of<std::uint32_t>(VtUint, 3000000000u) << "-1294967296";
    QTest::newRow("VT_R4") << Variant::of<float>(VtR4, 1.5f) << "1.5000";
    QTest::newRow("VT_R8") << Variant::of<double>(VtR8, 2.0 / 3) << "0.66666667";
    QTest::newRow("VT_DECIMAL with scale and sign") << Variant::decimal(2, true, 0, 123456) << "-1234.5600";
    // A high word of 1 with a low word of 0 is 2^64, printed with the same four decimals as the
    // other rows.
    QTest::newRow("VT_DECIMAL with high bits") << Variant::decimal(0, false, 1, 0) << "18446744073709551616.0000";
    // 32707 seconds are 9 h, 5 min and 7 s past midnight of day 41152.
    QTest::newRow("VT_DATE") << Variant::of<double>(VtDate, 41152.0 + 32707.0 / 86400) << "2012-08-31 09:05:07";
    // Ten million days lies past the last day accepted in automationDates_data, so the text
    // becomes "Invalid DateTime".
    QTest::newRow("VT_DATE that cannot be converted") << Variant::of<double>(VtDate, 1e7) << "Invalid DateTime";
    QTest::newRow("VT_BOOL true") << Variant::of<std::int16_t>(VtBool, -1) << "TRUE";
    QTest::newRow("VT_BOOL false") << Variant::of<std::int16_t>(VtBool, 0) << "FALSE";
    // The rows from here on give type codes with no rule, including codes carrying a flag bit
    // above the base type; each one must print "UN_KNOW".
    QTest::newRow("VT_I1 is not among the rules") << Variant::of<std::int8_t>(16, 1) << "UN_KNOW";
    QTest::newRow("VT_CY") << Variant::of<std::int64_t>(6, 10000) << "UN_KNOW";
    QTest::newRow("VT_DISPATCH") << Variant::of<std::uint64_t>(9, 0) << "UN_KNOW";
    QTest::newRow("VT_ARRAY | VT_BSTR") << Variant::of<std::uint64_t>(0x2008, 0) << "UN_KNOW";
    QTest::newRow("VT_BYREF | VT_I4") << Variant::of<std::uint64_t>(0x4003, 0) << "UN_KNOW";
}

void tst_outlookautomation::variantTexts()
{
    QFETCH(Variant, variant);
    QTEST(textOf(variant), "text");
}

void tst_outlookautomation::strings_data()
{
    QTest::addColumn<int>("kind"); // 0 BSTR, 1 wide pointer, 2 narrow pointer
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isNull"); // a null pointer instead
    QTest::addColumn<QString>("text");
    QTest::newRow("BSTR") << 0 << "张三 Zhang" << false << "张三 Zhang";
    QTest::newRow("BSTR with an embedded zero keeps its length")
        << 0 << QString::fromUtf16(u"a\0b", 3) << false << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("null BSTR is a null string") << 0 << "" << true << QString();
    QTest::newRow("zero-length BSTR is a null string too") << 0 << "" << false << QString();
    QTest::newRow("VT_LPWSTR") << 1 << "wide" << false << "wide";
    QTest::newRow("VT_LPSTR through the code page") << 2 << "narrow" << false << "narrow";
    QTest::newRow("null VT_LPSTR") << 2 << "" << true << QString();
}

void tst_outlookautomation::strings()
{
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(bool, isNull);
    // All three buffers are built for every row and live to the end of the function, because the
    // Variant holds only a pointer into one of them.
    const Bstr bstr(value.toStdU16String());
    const std::u16string wide = value.toStdU16String();
    const QByteArray narrow = value.toLatin1();
    Variant v;
    if (kind == 0)
        v = Variant::of<const char16_t*>(VtBstr, isNull ? nullptr : bstr.get());
    else if (kind == 1)
        v = Variant::of<const char16_t*>(VtLpwstr, isNull ? nullptr : wide.c_str());
    else
        v = Variant::of<const char*>(VtLpstr, isNull ? nullptr : narrow.constData());
    // Even a null or zero-length string must come back typed String; only its text is null.
    const SyncVariant read = variantFromAutomation(v.bytes, latin1);
    QCOMPARE(int(read.type), int(SyncVariant::Type::String));
    QTEST(fromSyncText(variantText(read)), "text");
}

void tst_outlookautomation::automationDates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("day 0") << 0.0 << "1899-12-30 00:00:00";
    QTest::newRow("noon of the first day of 2000") << 36526.5 << "2000-01-01 12:00:00";
    QTest::newRow("a leap day") << 29280.0 << "1980-02-29 00:00:00";
    // -1.25 is one day back, then a quarter day forward: the fraction counts from midnight
    // whatever the sign of the day.
    QTest::newRow("before day 0 the time still runs forward") << -1.25 << "1899-12-29 06:00:00";
    // 86399.6 seconds round up to 86400, which rolls over into the next date.
    QTest::newRow("rounded to the nearest second") << 36526.0 + 86399.6 / 86400 << "2000-01-02 00:00:00";
    // -657434 and 2958465 are the first and last days accepted; one day beyond either end, or NaN,
    // gives an invalid date.
    QTest::newRow("first day accepted") << -657434.0 << "0100-01-01 00:00:00";
    QTest::newRow("last second accepted") << 2958465.0 + 86399.0 / 86400 << "9999-12-31 23:59:59";
    QTest::newRow("before year 100") << -657435.0 << "Invalid DateTime";
    QTest::newRow("after year 9999") << 2958466.0 << "Invalid DateTime";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "Invalid DateTime";
}

void tst_outlookautomation::automationDates()
{
    QFETCH(double, days);
    QTEST(fromSyncText(variantText(SyncVariant::dateTime(dateFromAutomation(days)))), "text");
}

void tst_outlookautomation::everyAcceptedCodeReadsAProperty()
{
    // Each code from -1 to 5000 must have a property name exactly when it is accepted; the failure
    // message names the code.
    for (int code = -1; code <= 5000; ++code)
        QVERIFY2((outlookPropertyName(code) != nullptr) == isAcceptedFieldCode(code),
                 qPrintable(QString::number(code)));
    // Checks six codes against the property names they must read.
    const QMap<int, QString> program{{5, "FullName"},
                                     {104, "MobileTelephoneNumber"},
                                     {116, "BusinessTelephoneNumber"},
                                     {102, "HomeTelephoneNumber"},
                                     {1000, "Email1Address"},
                                     {4086, "Body"}};
    for (auto it = program.begin(); it != program.end(); ++it)
        QCOMPARE(QString::fromUtf16(outlookPropertyName(it.key())), it.value());
}

QTEST_GUILESS_MAIN(tst_outlookautomation)
#include "tst_outlookautomation.moc"
