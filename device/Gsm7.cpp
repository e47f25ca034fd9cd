#include "Gsm7.h"

#include <array>

namespace {

// The default alphabet, code 0x00..0x7F (0x1B is the escape to the extension table).
constexpr char16_t kBasic[128] = {
    u'@',      u'\u00a3', u'$',      u'\u00a5', u'\u00e8', u'\u00e9', u'\u00f9', u'\u00ec', // 0x00
    u'\u00f2', u'\u00c7', u'\n',     u'\u00d8', u'\u00f8', u'\r',     u'\u00c5', u'\u00e5', // 0x08
    u'\u0394', u'_',      u'\u03a6', u'\u0393', u'\u039b', u'\u03a9', u'\u03a0', u'\u03a8', // 0x10
    u'\u03a3', u'\u0398', u'\u039e', u'\u00a0', u'\u00c6', u'\u00e6', u'\u00df', u'\u00c9', // 0x18
    u' ',      u'!',      u'"',      u'#',      u'\u00a4', u'%',      u'&',      u'\'',     // 0x20
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',      // 0x28
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',      // 0x30
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',      // 0x38
    u'\u00a1', u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',      // 0x40
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',      // 0x48
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',      // 0x50
    u'X',      u'Y',      u'Z',      u'\u00c4', u'\u00d6', u'\u00d1', u'\u00dc', u'\u00a7', // 0x58
    u'\u00bf', u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',      // 0x60
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',      // 0x68
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',      // 0x70
    u'x',      u'y',      u'z',      u'\u00e4', u'\u00f6', u'\u00f1', u'\u00fc', u'\u00e0', // 0x78
};

struct Extension {
    char code;
    char16_t ch;
};

// The extension table: ESC followed by these codes.
constexpr Extension kExtension[] = {
    {0x0a, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2f, u'\\'},
    {0x3c, u'['},  {0x3d, u'~'}, {0x3e, u']'}, {0x40, u'|'}, {0x65, u'\u20ac'},
};

// A character's code with the ESC bit (0x80) set for extension characters, -1 when it has none.
using CodeTable = std::array<qint16, 256>;

// Latin-1 characters, which nearly every text is made of, by table.
constexpr CodeTable kLatin1Codes = [] {
    CodeTable t{};
    for (qint16& code : t)
        code = -1;
    for (int code = 0; code < 128; ++code) {
        if (code != Gsm7Escape && kBasic[code] < 256)
            t[kBasic[code]] = static_cast<qint16>(code);
    }
    for (const Extension& e : kExtension) {
        if (e.ch < 256)
            t[e.ch] = static_cast<qint16>(0x80 | e.code);
    }
    return t;
}();

struct WideCode {
    char16_t ch;
    qint16 code;
};

constexpr std::size_t wideCount()
{
    std::size_t n = 0;
    for (int code = 0; code < 128; ++code)
        n += code != Gsm7Escape && kBasic[code] >= 256;
    for (const Extension& e : kExtension)
        n += e.ch >= 256;
    return n;
}

// The few characters above Latin-1 that have a code: the Greek capitals and the euro sign.
constexpr auto kWideCodes = [] {
    std::array<WideCode, wideCount()> t{};
    std::size_t n = 0;
    for (int code = 0; code < 128; ++code) {
        if (code != Gsm7Escape && kBasic[code] >= 256)
            t[n++] = {kBasic[code], static_cast<qint16>(code)};
    }
    for (const Extension& e : kExtension) {
        if (e.ch >= 256)
            t[n++] = {e.ch, static_cast<qint16>(0x80 | e.code)};
    }
    return t;
}();

int codeOf(char32_t ch)
{
    if (ch < 256)
        return kLatin1Codes[ch];
    for (const WideCode& w : kWideCodes) {
        if (w.ch == ch)
            return w.code;
    }
    return -1;
}

// The character an extension code stands for, 0 when the table has none.
constexpr auto kExtensionChars = [] {
    std::array<char16_t, 128> t{};
    for (const Extension& e : kExtension)
        t[static_cast<unsigned char>(e.code)] = e.ch;
    return t;
}();

// Text of `count` septets that `next()` hands out one by one.
template <typename Next> QString decodeSeptets(qsizetype count, Next&& next)
{
    QString out(count, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = to;
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned code = next() & 0x7f;
        if (code != Gsm7Escape) {
            *to++ = kBasic[code];
            continue;
        }
        if (i + 1 >= count) {
            *to++ = u' ';
            break;
        }
        const unsigned following = next() & 0x7f;
        ++i;
        if (following == Gsm7Escape)
            *to++ = u' ';
        else
            *to++ = kExtensionChars[following] ? kExtensionChars[following] : kBasic[following];
    }
    out.resize(to - start);
    return out;
}

// Writes septets into octets, least significant bit first, seven octets at a time.
class SeptetPacker
{
public:
    // `octets` has room for the offset and every septet; the offset's octets are zero.
    SeptetPacker(char* octets, int septetOffset)
        : m_to(reinterpret_cast<unsigned char*>(octets) + septetOffset * 7 / 8), m_bits(septetOffset * 7 % 8)
    {
    }

    void add(unsigned septet)
    {
        m_pending |= quint64(septet & 0x7f) << m_bits;
        m_bits += 7;
        if (m_bits < 56)
            return;
        for (int i = 0; i < 7; ++i, m_pending >>= 8)
            *m_to++ = static_cast<unsigned char>(m_pending);
        m_bits -= 56;
    }

    // Writes what is pending; returns the end of the octets written.
    char* finish()
    {
        for (; m_bits > 0; m_bits -= 8, m_pending >>= 8)
            *m_to++ = static_cast<unsigned char>(m_pending);
        return reinterpret_cast<char*>(m_to);
    }

private:
    unsigned char* m_to;
    quint64 m_pending = 0;
    int m_bits;
};

} // namespace

int gsm7Septets(QStringView text)
{
    int septets = 0;
    for (const QChar ch : text) {
        const int code = codeOf(ch.unicode());
        if (code < 0)
            return -1;
        septets += code & 0x80 ? 2 : 1;
    }
    return septets;
}

std::optional<QByteArray> gsm7EncodePacked(QStringView text, int septetOffset, int* septets)
{
    // Room for two septets a UTF-16 unit, the most an extension character takes; trimmed at the end.
    QByteArray out(septetOctets(septetOffset + static_cast<int>(text.size()) * 2), '\0');
    SeptetPacker packer(out.data(), septetOffset);
    int count = 0;
    for (const QChar ch : text) {
        const int code = codeOf(ch.unicode());
        if (code < 0)
            return std::nullopt;
        if (code & 0x80) {
            packer.add(Gsm7Escape);
            ++count;
        }
        packer.add(static_cast<unsigned>(code));
        ++count;
    }
    packer.finish();
    out.resize(septetOctets(septetOffset + count));
    if (septets)
        *septets = count;
    return out;
}

int gsm7Cost(char32_t ch)
{
    const int code = codeOf(ch);
    return code < 0 ? 0 : (code & 0x80) ? 2 : 1;
}

std::optional<QByteArray> gsm7Encode(QStringView text)
{
    // At most two septets a UTF-16 unit; a character outside the basic plane has no code at all.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    for (const QChar ch : text) {
        const int code = codeOf(ch.unicode());
        if (code < 0)
            return std::nullopt;
        if (code & 0x80)
            *to++ = Gsm7Escape;
        *to++ = static_cast<char>(code & 0x7f);
    }
    out.resize(to - out.constData());
    return out;
}

QString gsm7Decode(const QByteArray& septets)
{
    const char* at = septets.constData();
    return decodeSeptets(septets.size(), [&at] { return static_cast<unsigned char>(*at++); });
}

QString gsm7DecodePacked(QByteArrayView octets, int count, int septetOffset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(octets.data());
    const qsizetype size = octets.size();
    qsizetype bit = qsizetype(septetOffset) * 7;
    return decodeSeptets(count, [bytes, size, &bit] {
        const qsizetype at = bit / 8;
        const int shift = static_cast<int>(bit % 8);
        unsigned value = bytes[at] >> shift;
        if (shift > 1 && at + 1 < size)
            value |= static_cast<unsigned>(bytes[at + 1]) << (8 - shift);
        bit += 7;
        return value;
    });
}

QByteArray packSeptets(const QByteArray& septets, int septetOffset)
{
    QByteArray out(septetOctets(septetOffset + static_cast<int>(septets.size())), '\0');
    SeptetPacker packer(out.data(), septetOffset);
    for (const char s : septets)
        packer.add(static_cast<unsigned char>(s));
    packer.finish();
    return out;
}

QByteArray unpackSeptets(const QByteArray& octets, int count, int septetOffset)
{
    QByteArray out(count, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(octets.constData());
    int bit = septetOffset * 7;
    for (int i = 0; i < count; ++i, bit += 7) {
        unsigned value = bytes[bit / 8] >> (bit % 8);
        if (bit % 8 > 1 && bit / 8 + 1 < octets.size())
            value |= static_cast<unsigned>(bytes[bit / 8 + 1]) << (8 - bit % 8);
        out[i] = static_cast<char>(value & 0x7f);
    }
    return out;
}
