#include "SmsSubmit.h"

#include "Gsm7.h"
#include "SmsCoding.h"

namespace {

constexpr int kGsm7Single = 160;
constexpr int kUcs2Single = 70;
constexpr int kUserDataOctets = 140;

// Cost of one character (a code point) in the chosen alphabet: septets, or UTF-16 units.
int costOf(char32_t ch, SmsAlphabet alphabet)
{
    if (alphabet == SmsAlphabet::Gsm7)
        return gsm7Cost(ch);
    return ch > 0xffff ? 2 : 1;
}

bool fitsGsm7(const QString& text)
{
    for (const char32_t ch : text.toUcs4()) {
        if (gsm7Cost(ch) == 0)
            return false;
    }
    return true;
}

int totalCost(const QList<uint>& chars, SmsAlphabet alphabet)
{
    int total = 0;
    for (const uint ch : chars)
        total += costOf(ch, alphabet);
    return total;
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

// UDL and UD of one part.
QByteArray userData(const QString& text, SmsAlphabet alphabet, const QByteArray& header)
{
    if (alphabet == SmsAlphabet::Ucs2) {
        const QByteArray ud = header + encodeUcs2(text);
        return char(ud.size()) + ud;
    }
    const QByteArray septets = *gsm7Encode(text);
    const int offset = (static_cast<int>(header.size()) * 8 + 6) / 7;
    QByteArray ud = packSeptets(septets, offset);
    ud.replace(0, header.size(), header);
    return char(offset + septets.size()) + ud;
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

SubmitPart buildPart(const SubmitRequest& request, const QByteArray& address, SmsAlphabet alphabet, const QString& text,
                     const QByteArray& header)
{
    int firstOctet = 0x01; // SMS-SUBMIT
    if (request.validity >= 0)
        firstOctet |= 0x10; // relative validity period, one octet
    if (request.statusReport)
        firstOctet |= 0x20;
    if (!header.isEmpty())
        firstOctet |= 0x40;
    QByteArray tpdu;
    tpdu += char(firstOctet);
    tpdu += char(0); // message reference: the card assigns it
    tpdu += address;
    tpdu += char(0); // protocol identifier
    tpdu += char(alphabet == SmsAlphabet::Ucs2 ? 0x08 : 0x00);
    if (request.validity >= 0)
        tpdu += char(request.validity);
    tpdu += userData(text, alphabet, header);
    return {char(0) + tpdu, static_cast<int>(tpdu.size())};
}

} // namespace

QList<QString> splitSmsText(const QString& text, bool sixteenBitReference, SmsAlphabet* alphabet)
{
    *alphabet = fitsGsm7(text) ? SmsAlphabet::Gsm7 : SmsAlphabet::Ucs2;
    const QList<uint> chars = text.toUcs4();
    const bool gsm = *alphabet == SmsAlphabet::Gsm7;
    if (totalCost(chars, *alphabet) <= (gsm ? kGsm7Single : kUcs2Single))
        return {text};
    const int headerOctets = sixteenBitReference ? 7 : 6;
    const int room = gsm ? (kUserDataOctets - headerOctets) * 8 / 7 : (kUserDataOctets - headerOctets) / 2;
    QList<QString> parts;
    QString part;
    int used = 0;
    for (const uint ch : chars) {
        const int cost = costOf(ch, *alphabet);
        if (used + cost > room) {
            parts.append(part);
            part.clear();
            used = 0;
        }
        // Appended unit by unit: QString::fromUcs4 would drop a U+FEFF as a byte order mark.
        if (QChar::requiresSurrogates(ch)) {
            part.append(QChar(QChar::highSurrogate(ch)));
            part.append(QChar(QChar::lowSurrogate(ch)));
        } else {
            part.append(QChar(static_cast<char16_t>(ch)));
        }
        used += cost;
    }
    parts.append(part);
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
        QByteArray tpdu(1, char(headers[i].isEmpty() ? 0x04 : 0x44));
        tpdu += *address;
        tpdu += char(0); // protocol identifier
        tpdu += char(alphabet == SmsAlphabet::Ucs2 ? 0x08 : 0x00);
        tpdu += stamp;
        tpdu += userData(texts[i], alphabet, headers[i]);
        result.parts.append({char(0) + tpdu, static_cast<int>(tpdu.size())});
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
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    QList<QString> texts;
    QList<QByteArray> headers;
    if (!splitIntoParts(request.text, request.reference, request.sixteenBitReference, &alphabet, &texts, &headers)) {
        result.kind = SubmitError::TooManyParts;
        result.error = QStringLiteral("the text needs %1 messages, more than %2").arg(texts.size()).arg(SmsMaxParts);
        return result;
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        result.parts.append(buildPart(request, *address, alphabet, texts[i], headers[i]));
    return result;
}
