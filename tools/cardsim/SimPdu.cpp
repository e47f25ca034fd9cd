/*
 * Reads and builds the hex text of PDU-mode SMS messages. parseSubmit walks a SUBMIT octet by
 * octet, checking before each field that enough octets remain, and returns the fields the network
 * acts on. deliverFrom and statusReport concatenate hex produced by the helpers in the anonymous
 * namespace (SMSC field, address field, swapped-BCD time stamp) in field order. tpduLength applies
 * the same SMSC-skipping rule that parseSubmit uses to check its length argument. The UCS2 and GSM
 * 7-bit helpers stand apart, and no function keeps state between calls.
 */
#include "SimPdu.h"

namespace simpdu {
namespace {

// Semi-octet (BCD) digits as the address and time fields hold them: low nibble first, F as filler.
QByteArray swappedDigits(const QString& digits)
{
    QByteArray out;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const char low = digits[i].toLatin1();
        const char high = i + 1 < digits.size() ? digits[i + 1].toLatin1() : 'F';
        // The later digit goes first in the text, so "12345" gives "2143F5".
        out.append(high);
        out.append(low);
    }
    return out;
}

QByteArray hexOctet(int value)
{
    // The value is masked to one octet and padded, so 5 gives "05" and 300 gives "2C".
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// An address field: digit count, type of number (0x91 international, 0x81 unknown), the digits.
QByteArray addressField(const QString& number)
{
    const bool international = number.startsWith(QLatin1Char('+'));
    const QString digits = international ? number.mid(1) : number;
    // The length octet counts digits, not octets: "+4917" gives "04" "91" "9471".
    return hexOctet(int(digits.size())) + (international ? "91" : "81") + swappedDigits(digits);
}

QByteArray smscField(const QString& smsc)
{
    if (smsc.isEmpty())
        return "00";
    const bool international = smsc.startsWith(QLatin1Char('+'));
    const QString digits = international ? smsc.mid(1) : smsc;
    const QByteArray body = QByteArray(international ? "91" : "81") + swappedDigits(digits);
    // Unlike an address field, this length counts octets including the type octet: "+123" gives
    // body "9121F3" and the field "039121F3".
    return hexOctet(int(body.size() / 2)) + body;
}

// Service-centre time stamp: year, month, day, hour, minute, second, zone in quarter hours; each in
// swapped BCD, the zone's sign in bit 3 of its second digit.
QByteArray timestamp(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QString digits = QStringLiteral("%1%2%3%4%5%6")
                               .arg(d.year() % 100, 2, 10, QLatin1Char('0'))
                               .arg(d.month(), 2, 10, QLatin1Char('0'))
                               .arg(d.day(), 2, 10, QLatin1Char('0'))
                               .arg(t.hour(), 2, 10, QLatin1Char('0'))
                               .arg(t.minute(), 2, 10, QLatin1Char('0'))
                               .arg(t.second(), 2, 10, QLatin1Char('0'));
    // Seconds are truncated to quarter hours. An offset of +3600 gives 4 and the octet 0x40, while
    // -5400 gives -6 and then 0x60 | 0x08 = 0x68.
    const int quarters = when.offsetFromUtc() / 900;
    const int magnitude = quarters < 0 ? -quarters : quarters;
    int zone = ((magnitude % 10) << 4) | (magnitude / 10);
    if (quarters < 0)
        zone |= 0x08;
    return swappedDigits(digits) + hexOctet(zone);
}

} // namespace

int tpduLength(const QByteArray& pduHex)
{
    // Input shorter than two characters, or with a non-hex first octet, gives 0.
    if (pduHex.size() < 2)
        return 0;
    bool ok = false;
    const int smscOctets = pduHex.left(2).toInt(&ok, 16);
    if (!ok)
        return 0;
    // A 60-character string starting "07" gives 30 - 1 - 7 = 22 octets.
    return int(pduHex.size() / 2) - 1 - smscOctets;
}

std::optional<Submit> parseSubmit(const QByteArray& pdu, int length, QString* error)
{
    const QByteArray bytes = QByteArray::fromHex(pdu);
    auto fail = [error](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return std::nullopt;
    };
    // Empty or odd-length text fails here, and so does any text whose decoded byte count does not
    // double back to its length.
    if (bytes.size() * 2 != pdu.size() || bytes.isEmpty())
        return fail("not hexadecimal");
    // at skips the SMSC length octet and the SMSC octets, so the comparison is on TPDU octets, as
    // in tpduLength.
    qsizetype at = 1 + quint8(bytes[0]);
    if (bytes.size() - at != length)
        return fail("length does not match the PDU");
    if (at + 2 > bytes.size())
        return fail("too short for the first octet");
    const quint8 first = quint8(bytes[at++]);
    // TP-MTI 01 in the low two bits marks a SUBMIT.
    if ((first & 0x03) != 0x01)
        return fail("not a SUBMIT");
    Submit submit;
    submit.statusReportRequested = first & 0x20;
    submit.hasUserDataHeader = first & 0x40;
    ++at; // message reference: the card assigns its own
    if (at + 2 > bytes.size())
        return fail("too short for the destination");
    const int digits = quint8(bytes[at]);
    const quint8 type = quint8(bytes[at + 1]);
    // Digits are semi-octets, so 11 digits take 6 octets, the last with an F filler high nibble.
    const qsizetype addressOctets = (digits + 1) / 2;
    if (at + 2 + addressOctets > bytes.size())
        return fail("too short for the destination digits");
    QString number;
    for (qsizetype i = 0; i < addressOctets; ++i) {
        const quint8 octet = quint8(bytes[at + 2 + i]);
        number.append(QChar(u'0' + (octet & 0x0F)));
        if ((octet >> 4) != 0x0F)
            number.append(QChar(u'0' + (octet >> 4)));
    }
    // Type 0x91 has number type bits 0x10 (international). left(digits) trims digits beyond the
    // count.
    submit.destination = ((type & 0x70) == 0x10 ? QStringLiteral("+") : QString()) + number.left(digits);
    at += 2 + addressOctets;
    if (at + 2 > bytes.size())
        return fail("too short for protocol and coding");
    submit.protocolId = quint8(bytes[at++]);
    submit.dataCoding = quint8(bytes[at++]);
    const int vpFormat = (first >> 3) & 0x03;
    // The TP-VPF bits give the validity period's size: 0 is absent, 2 is one relative octet, and 1
    // or 3 is seven octets.
    at += vpFormat == 2 ? 1 : vpFormat == 0 ? 0 : 7;
    if (at + 1 > bytes.size())
        return fail("too short for the user data length");
    submit.userDataLength = quint8(bytes[at++]);
    submit.userData = bytes.mid(at);
    return submit;
}

QByteArray deliverFrom(const Submit& submit, const QString& sender, const QString& smsc, const QDateTime& when)
{
    // TP-MTI 00 (DELIVER), TP-MMS set (no more messages waiting), TP-UDHI copied.
    const int first = 0x04 | (submit.hasUserDataHeader ? 0x40 : 0);
    // DELIVER field order: SMSC, first octet, originating address, PID, DCS, service-centre time,
    // UDL, user data.
    return smscField(smsc) + hexOctet(first) + addressField(sender) + hexOctet(submit.protocolId) +
           hexOctet(submit.dataCoding) + timestamp(when) + hexOctet(submit.userDataLength) +
           submit.userData.toHex().toUpper();
}

QByteArray statusReport(quint8 reference, const QString& recipient, const QString& smsc, const QDateTime& sent,
                        const QDateTime& done)
{
    // TP-MTI 10 (STATUS-REPORT), TP-MMS set; TP-ST 00: received by the recipient.
    return smscField(smsc) + "06" + hexOctet(reference) + addressField(recipient) + timestamp(sent) + timestamp(done) +
           "00";
}

QByteArray ucs2Hex(const QString& text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QString fromUcs2Hex(const QByteArray& hex, bool* ok)
{
    *ok = hex.size() % 4 == 0;
    QString text;
    for (qsizetype i = 0; *ok && i < hex.size(); i += 4)
        text.append(QChar(char16_t(hex.mid(i, 4).toUShort(ok, 16))));
    return text;
}

QByteArray packGsm7Hex(const QString& asciiText)
{
    // ASCII letters, digits and most punctuation have the same codes in the GSM default alphabet.
    QByteArray packed;
    int bits = 0;
    int carry = 0;
    for (const QChar c : asciiText) {
        const int septet = c == QLatin1Char('@') ? 0 : (c.unicode() & 0x7F);
        // Septets are packed low bits first. For "hi", 0x68 | (0x69 << 7) = 0x34E8, which emits E8
        // and carries 0x34 with 6 bits.
        carry |= septet << bits;
        bits += 7;
        while (bits >= 8) {
            packed.append(char(carry & 0xFF));
            carry >>= 8;
            bits -= 8;
        }
    }
    // Leftover bits fill a last octet. Eight characters fill exactly seven octets, so none is
    // added then.
    if (bits > 0)
        packed.append(char(carry & 0xFF));
    return packed.toHex().toUpper();
}

} // namespace simpdu
