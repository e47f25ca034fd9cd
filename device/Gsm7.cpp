#include "Gsm7.h"

#include <QHash>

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

// Unicode -> code, extension characters with the ESC bit (0x80) set.
const QHash<char32_t, int>& reverseTable()
{
    static const QHash<char32_t, int> table = [] {
        QHash<char32_t, int> t;
        for (int code = 0; code < 128; ++code) {
            if (code != Gsm7Escape)
                t.insert(kBasic[code], code);
        }
        for (const Extension& e : kExtension)
            t.insert(e.ch, 0x80 | e.code);
        return t;
    }();
    return table;
}

// The code of a character with the ESC bit (0x80) for extension characters, -1 when it has none. Most
// texts are ASCII, which a plain table answers.
int codeOf(char32_t ch)
{
    static const std::array<int, 128> ascii = [] {
        std::array<int, 128> t{};
        for (char32_t c = 0; c < 128; ++c)
            t[c] = reverseTable().value(c, -1);
        return t;
    }();
    if (ch < 128)
        return ascii[ch];
    return reverseTable().value(ch, -1);
}

char16_t extensionChar(char code)
{
    for (const Extension& e : kExtension) {
        if (e.code == code)
            return e.ch;
    }
    return 0;
}

} // namespace

int gsm7Cost(char32_t ch)
{
    const int code = codeOf(ch);
    return code < 0 ? 0 : (code & 0x80) ? 2 : 1;
}

std::optional<QByteArray> gsm7Encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t ch : text.toUcs4()) {
        const int code = codeOf(ch);
        if (code < 0)
            return std::nullopt;
        if (code & 0x80)
            out.append(Gsm7Escape);
        out.append(static_cast<char>(code & 0x7f));
    }
    return out;
}

QString gsm7Decode(const QByteArray& septets)
{
    QString out;
    out.reserve(septets.size());
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const char code = static_cast<char>(septets[i] & 0x7f);
        if (code != Gsm7Escape) {
            out.append(QChar(kBasic[static_cast<int>(code)]));
            continue;
        }
        if (i + 1 >= septets.size() || (septets[i + 1] & 0x7f) == Gsm7Escape) {
            out.append(QLatin1Char(' '));
            ++i;
            continue;
        }
        const char next = static_cast<char>(septets[++i] & 0x7f);
        const char16_t ext = extensionChar(next);
        out.append(QChar(ext ? ext : kBasic[static_cast<int>(next)]));
    }
    return out;
}

QByteArray packSeptets(const QByteArray& septets, int septetOffset)
{
    QByteArray out(septetOctets(septetOffset + static_cast<int>(septets.size())), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    int bit = septetOffset * 7;
    for (const char s : septets) {
        const unsigned value = static_cast<unsigned char>(s) & 0x7f;
        bytes[bit / 8] |= static_cast<unsigned char>(value << (bit % 8));
        if (bit % 8 > 1)
            bytes[bit / 8 + 1] |= static_cast<unsigned char>(value >> (8 - bit % 8));
        bit += 7;
    }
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
