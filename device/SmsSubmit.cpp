#include "SmsSubmit.h"

#include "Gsm7.h"
#include "SmsCoding.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kGsm7Single = 160;
constexpr int kUcs2Single = 70;
constexpr int kUserDataOctets = 140;
// What a PDU holds besides its address: SMSC length, the fixed octets before and after the address, a
// time stamp or validity period, UDL and the user data.
constexpr int PduRoom = 1 + 4 + 7 + 1 + kUserDataOctets;

// Cost of one character (a code point) in the chosen alphabet: septets, or UTF-16 units.
int costOf(char32_t ch, SmsAlphabet alphabet)
{
    if (alphabet == SmsAlphabet::Gsm7)
        return gsm7Cost(ch);
    return ch > 0xffff ? 2 : 1;
}

// The character that starts at `at` and the UTF-16 units it takes; a lone surrogate counts as U+FFFD.
struct Character {
    char32_t code;
    int units;
};

Character characterAt(const QString& text, qsizetype at)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[at + 1]), 2};
    return {unit.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : unit.unicode(), 1};
}

// The units [from, to) of the text as one part, a lone surrogate made U+FFFD as it was counted.
QString partOf(const QString& text, qsizetype from, qsizetype to)
{
    QString part = text.mid(from, to - from);
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (!part[i].isSurrogate())
            continue;
        if (characterAt(part, i).units == 2)
            ++i;
        else
            part[i] = QChar::ReplacementCharacter;
    }
    return part;
}

// Header of one part: UDHL, then IEI 00 (8-bit reference) or 08 (16-bit reference).
QByteArray concatHeader(int reference, bool sixteenBit, int total, int sequence)
{
    QByteArray h;
    if (sixteenBit)
        h = QByteArray::fromRawData("\x06\x08\x04", 3) + char((reference >> 8) & 0xff) + char(reference & 0xff);
    else
        h = QByteArray::fromRawData("\x05\x00\x03", 3) + char(reference & 0xff);
    return h + char(total) + char(sequence);
}

// Appends UDL and UD of one part.
void appendUserData(QByteArray& to, const QString& text, SmsAlphabet alphabet, const QByteArray& header)
{
    if (alphabet == SmsAlphabet::Ucs2) {
        to += char(header.size() + text.size() * 2);
        to += header;
        const qsizetype at = to.size();
        to.resize(at + text.size() * 2);
        qToBigEndian<char16_t>(text.utf16(), text.size(), to.data() + at);
        return;
    }
    const int offset = (static_cast<int>(header.size()) * 8 + 6) / 7;
    int septets = 0;
    const QByteArray packed = *gsm7EncodePacked(text, offset, &septets);
    to += char(offset + septets);
    const qsizetype at = to.size();
    to += packed;
    std::copy(header.begin(), header.end(), to.begin() + at);
}

std::optional<QByteArray> destinationAddress(const QString& number)
{
    const bool international = number.startsWith(QLatin1Char('+'));
    const QStringView digits = QStringView(number).mid(international ? 1 : 0);
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    const auto semi = encodeSemiOctets(digits);
    if (!semi)
        return std::nullopt;
    QByteArray field;
    field += char(digits.size());
    field += char(international ? 0x91 : 0x81);
    return field + *semi;
}

// TP-OA of a DELIVER: a number in semi-octets, or a name in packed GSM 7-bit (type of number 101,
// alphanumeric), its length counted in semi-octets.
std::optional<QByteArray> originatingAddress(const QString& sender)
{
    if (const auto number = destinationAddress(sender))
        return number;
    const auto septets = gsm7Encode(sender);
    if (sender.isEmpty() || !septets || septets->size() > 11)
        return std::nullopt;
    const QByteArray packed = packSeptets(*septets);
    QByteArray field;
    field += char((septets->size() * 7 + 3) / 4);
    field += char(0xD0);
    return field + packed;
}

// One SUBMIT PDU; `appendUserData` appends its UDL and UD.
template <typename AppendUserData>
SubmitPart buildPart(const SubmitRequest& request, const QByteArray& address, SmsAlphabet alphabet,
                     const QByteArray& header, AppendUserData&& appendUserData)
{
    int firstOctet = 0x01; // SMS-SUBMIT
    if (request.validity >= 0)
        firstOctet |= 0x10; // relative validity period, one octet
    if (request.statusReport)
        firstOctet |= 0x20;
    if (!header.isEmpty())
        firstOctet |= 0x40;
    QByteArray pdu;
    pdu.reserve(PduRoom + address.size());
    pdu += char(0); // SMSC length: the card's own service centre
    pdu += char(firstOctet);
    pdu += char(0); // message reference: the card assigns it
    pdu += address;
    pdu += char(0); // protocol identifier
    pdu += char(alphabet == SmsAlphabet::Ucs2 ? 0x08 : 0x00);
    if (request.validity >= 0)
        pdu += char(request.validity);
    appendUserData(pdu);
    return {pdu, static_cast<int>(pdu.size()) - 1};
}

} // namespace

QList<QString> splitSmsText(const QString& text, bool sixteenBitReference, SmsAlphabet* alphabet)
{
    const int gsmTotal = gsm7Septets(text);
    *alphabet = gsmTotal >= 0 ? SmsAlphabet::Gsm7 : SmsAlphabet::Ucs2;
    const bool gsm = *alphabet == SmsAlphabet::Gsm7;
    // In UCS2 a character costs its UTF-16 units.
    if ((gsm ? gsmTotal : text.size()) <= (gsm ? kGsm7Single : kUcs2Single))
        return {text};
    const int headerOctets = sixteenBitReference ? 7 : 6;
    const int room = gsm ? (kUserDataOctets - headerOctets) * 8 / 7 : (kUserDataOctets - headerOctets) / 2;
    QList<QString> parts;
    qsizetype start = 0;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const Character c = characterAt(text, i);
        const int cost = costOf(c.code, *alphabet);
        if (used + cost > room) {
            parts.append(partOf(text, start, i));
            start = i;
            used = 0;
        }
        used += cost;
        i += c.units;
    }
    parts.append(partOf(text, start, text.size()));
    return parts;
}

namespace {

// The texts of a message and their concatenation headers; false when it needs more parts than may be sent.
bool splitIntoParts(const QString& text, int reference, bool sixteenBitReference, SmsAlphabet* alphabet,
                    QList<QString>* texts, QList<QByteArray>* headers)
{
    *texts = splitSmsText(text, sixteenBitReference, alphabet);
    if (texts->size() > SmsMaxParts)
        return false;
    const int count = static_cast<int>(texts->size());
    for (int i = 0; i < count; ++i)
        headers->append(count == 1 ? QByteArray() : concatHeader(reference, sixteenBitReference, count, i + 1));
    return true;
}

} // namespace

SubmitResult encodeDeliverPdus(const DeliverRequest& request)
{
    SubmitResult result;
    const auto address = originatingAddress(request.sender);
    if (!address) {
        result.kind = SubmitError::BadNumber;
        result.error = QStringLiteral("the sender is neither a phone number nor a short name");
        return result;
    }
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    QList<QString> texts;
    QList<QByteArray> headers;
    if (!splitIntoParts(request.text, request.reference, false, &alphabet, &texts, &headers)) {
        result.kind = SubmitError::TooManyParts;
        result.error = QStringLiteral("the text needs %1 messages, more than %2").arg(texts.size()).arg(SmsMaxParts);
        return result;
    }
    const QByteArray stamp = encodeTimestamp(request.time.isValid() ? request.time : QDateTime::currentDateTime());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // SMS-DELIVER; TP-MMS set: no more messages are waiting at the service centre.
        QByteArray pdu;
        pdu.reserve(PduRoom + address->size());
        pdu += char(0); // SMSC length: the card's own service centre
        pdu += char(headers[i].isEmpty() ? 0x04 : 0x44);
        pdu += *address;
        pdu += char(0); // protocol identifier
        pdu += char(alphabet == SmsAlphabet::Ucs2 ? 0x08 : 0x00);
        pdu += stamp;
        appendUserData(pdu, texts[i], alphabet, headers[i]);
        result.parts.append({pdu, static_cast<int>(pdu.size()) - 1});
    }
    return result;
}

SubmitResult encodeSubmitPdus(const SubmitRequest& request)
{
    SubmitResult result;
    const auto address = destinationAddress(request.number);
    if (!address) {
        result.kind = SubmitError::BadNumber;
        result.error = QStringLiteral("the recipient number is not a phone number");
        return result;
    }
    if (request.validity > 255) {
        result.kind = SubmitError::BadValidity;
        result.error = QStringLiteral("the validity period does not fit one octet");
        return result;
    }
    // The common case, a text that fits one GSM 7-bit message, is coded in one pass over it.
    if (request.text.size() <= kGsm7Single) {
        int septets = 0;
        const auto packed = gsm7EncodePacked(request.text, 0, &septets);
        if (packed && septets <= kGsm7Single) {
            result.parts.append(buildPart(request, *address, SmsAlphabet::Gsm7, {}, [&](QByteArray& to) {
                to += char(septets);
                to += *packed;
            }));
            return result;
        }
    }
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    QList<QString> texts;
    QList<QByteArray> headers;
    if (!splitIntoParts(request.text, request.reference, request.sixteenBitReference, &alphabet, &texts, &headers)) {
        result.kind = SubmitError::TooManyParts;
        result.error = QStringLiteral("the text needs %1 messages, more than %2").arg(texts.size()).arg(SmsMaxParts);
        return result;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        result.parts.append(buildPart(request, *address, alphabet, headers[i],
                                      [&](QByteArray& to) { appendUserData(to, texts[i], alphabet, headers[i]); }));
    }
    return result;
}
