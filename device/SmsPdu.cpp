#include "SmsPdu.h"

#include "Gsm7.h"
#include "SmsCoding.h"

#include <QTimeZone>

#include <array>

namespace {

// Sequential reader over the PDU octets. Every read names its field; the first read that does not fit
// records "PDU too short for <field>" and every later read fails too.
class PduReader
{
public:
    explicit PduReader(QByteArrayView octets) : m_octets(octets) {}

    bool need(int count, const char* field)
    {
        if (!m_error.isEmpty())
            return false;
        if (count < 0 || m_pos + count > m_octets.size()) {
            m_error = QStringLiteral("PDU too short for the %1").arg(QLatin1String(field));
            return false;
        }
        return true;
    }
    int octet(const char* field)
    {
        if (!need(1, field))
            return 0;
        return static_cast<unsigned char>(m_octets[m_pos++]);
    }
    // A view into the PDU, which outlives the reader.
    QByteArrayView take(int count, const char* field)
    {
        if (!need(count, field))
            return {};
        const QByteArrayView out = m_octets.sliced(m_pos, count);
        m_pos += count;
        return out;
    }
    int remaining() const { return static_cast<int>(m_octets.size()) - m_pos; }
    int position() const { return m_pos; }
    const QString& error() const { return m_error; }
    void fail(const QString& error)
    {
        if (m_error.isEmpty())
            m_error = error;
    }

private:
    QByteArrayView m_octets;
    int m_pos = 0;
    QString m_error;
};

// Address field: length (digits, or octets for the SMSC), type of address, semi-octets.
SmsAddress readAddress(PduReader& r, bool smscForm, const char* field)
{
    const int length = r.octet(field);
    SmsAddress address;
    if (smscForm && length == 0)
        return address;
    address.toa = r.octet(field);
    const int octets = smscForm ? length - 1 : (length + 1) / 2;
    const QByteArrayView body = r.take(octets, field);
    if (!r.error().isEmpty())
        return address;
    if ((address.toa & 0x70) == 0x50) {
        // Alphanumeric: GSM 7-bit packed; the length counts the semi-octets used.
        address.number = gsm7DecodePacked(body, length * 4 / 7);
        return address;
    }
    const bool international = (address.toa & 0x70) == 0x10;
    address.number = decodeSemiOctets(body, smscForm ? -1 : length, international ? u"+" : QStringView());
    return address;
}

QDateTime readTimestamp(PduReader& r, const char* field, int* tzQuarters)
{
    const QByteArrayView stamp = r.take(7, field);
    if (stamp.size() != 7)
        return {};
    return decodeTimestamp(stamp, tzQuarters);
}

// DCS (23.038 clause 4): which alphabet the user data is in.
SmsAlphabet alphabetOf(int dcs)
{
    const int group = dcs >> 4;
    if (group <= 0x7) { // general data coding (with or without auto-deletion)
        const int bits = (dcs >> 2) & 0x3;
        return bits == 1 ? SmsAlphabet::EightBit : bits == 2 ? SmsAlphabet::Ucs2 : SmsAlphabet::Gsm7;
    }
    if (group == 0xe)
        return SmsAlphabet::Ucs2;
    if (group == 0xf)
        return (dcs & 0x04) ? SmsAlphabet::EightBit : SmsAlphabet::Gsm7;
    return SmsAlphabet::Gsm7; // message waiting groups 0xC, 0xD and the reserved ones
}

void readConcat(SmsPdu& pdu)
{
    int i = 0;
    while (i + 1 < pdu.udh.size()) {
        const int iei = static_cast<unsigned char>(pdu.udh[i]);
        const int len = static_cast<unsigned char>(pdu.udh[i + 1]);
        const auto* d = reinterpret_cast<const unsigned char*>(pdu.udh.constData()) + i + 2;
        if (i + 2 + len > pdu.udh.size())
            return;
        if (iei == 0x00 && len == 3)
            pdu.concat = {d[0], d[1], d[2], false};
        else if (iei == 0x08 && len == 4)
            pdu.concat = {(d[0] << 8) | d[1], d[2], d[3], true};
        i += 2 + len;
    }
}

// UDL, optional header, data. UDL counts septets for GSM 7-bit (header and fill bits included), octets
// otherwise; the header length octet does not count itself.
void readUserData(PduReader& r, SmsPdu& pdu)
{
    pdu.udl = r.octet("user data length");
    const int octets = pdu.alphabet == SmsAlphabet::Gsm7 ? septetOctets(pdu.udl) : pdu.udl;
    const QByteArrayView ud = r.take(octets, "user data");
    if (!r.error().isEmpty())
        return;
    int headerOctets = 0;
    if (pdu.udhi && octets > 0) {
        headerOctets = 1 + static_cast<unsigned char>(ud[0]);
        if (headerOctets > octets)
            return r.fail(QStringLiteral("PDU too short for the user data header"));
        pdu.udh = ud.sliced(1, headerOctets - 1).toByteArray();
        readConcat(pdu);
    }
    if (pdu.alphabet == SmsAlphabet::Gsm7) {
        const int skip = (headerOctets * 8 + 6) / 7;
        pdu.text = gsm7DecodePacked(ud, qMax(0, pdu.udl - skip), skip);
    } else if (pdu.alphabet == SmsAlphabet::Ucs2) {
        pdu.text = decodeUcs2(ud.sliced(headerOctets));
    } else {
        pdu.data = ud.sliced(headerOctets).toByteArray();
        pdu.text = QString::fromLatin1(pdu.data);
    }
}

void readDeliver(PduReader& r, SmsPdu& pdu)
{
    pdu.statusReport = pdu.firstOctet & 0x20;
    pdu.address = readAddress(r, false, "originator address");
    pdu.pid = r.octet("protocol identifier");
    pdu.dcs = r.octet("data coding scheme");
    pdu.alphabet = alphabetOf(pdu.dcs);
    pdu.serviceCentreTime = readTimestamp(r, "service centre time stamp", &pdu.tzQuarters);
    readUserData(r, pdu);
}

void readValidity(PduReader& r, SmsPdu& pdu)
{
    pdu.validityFormat = (pdu.firstOctet >> 3) & 0x3;
    if (pdu.validityFormat == 2) {
        pdu.validityRelative = r.octet("validity period");
    } else if (pdu.validityFormat == 3) {
        int tz = 0;
        pdu.validityAbsolute = readTimestamp(r, "validity period", &tz);
    } else if (pdu.validityFormat == 1) {
        r.take(7, "validity period");
    }
}

void readSubmit(PduReader& r, SmsPdu& pdu)
{
    pdu.rejectDuplicates = pdu.firstOctet & 0x04;
    pdu.statusReport = pdu.firstOctet & 0x20;
    pdu.messageReference = r.octet("message reference");
    pdu.address = readAddress(r, false, "destination address");
    pdu.pid = r.octet("protocol identifier");
    pdu.dcs = r.octet("data coding scheme");
    pdu.alphabet = alphabetOf(pdu.dcs);
    readValidity(r, pdu);
    readUserData(r, pdu);
}

// The optional part of a STATUS-REPORT as the parameter indicator announces it: PID, DCS, UDL/UD.
void readReportParameters(PduReader& r, SmsPdu& pdu, int pi)
{
    if (pi & 0x01)
        pdu.pid = r.octet("protocol identifier");
    if (pi & 0x02) {
        pdu.dcs = r.octet("data coding scheme");
        pdu.alphabet = alphabetOf(pdu.dcs);
    }
    if (pi & 0x04)
        readUserData(r, pdu);
}

// STATUS-REPORT: MR, RA, SCTS, DT, ST, then an optional parameter indicator saying which of PID, DCS and
// UDL/UD follow (3GPP TS 23.040 9.2.3.27). Bit 7 of TP-PI says another TP-PI octet follows; its reserved
// bits are ignored. A report read from SIM storage is padded with FF to the record's end, which reads as
// a chain of extension octets announcing every field; where the announced fields run past the PDU, the
// report stands without them.
void readStatusReport(PduReader& r, SmsPdu& pdu)
{
    pdu.statusReport = pdu.firstOctet & 0x20;
    pdu.messageReference = r.octet("message reference");
    pdu.address = readAddress(r, false, "recipient address");
    pdu.serviceCentreTime = readTimestamp(r, "service centre time stamp", &pdu.tzQuarters);
    int dischargeTz = 0;
    pdu.dischargeTime = readTimestamp(r, "discharge time", &dischargeTz);
    pdu.status = r.octet("status");
    if (!r.error().isEmpty() || r.remaining() == 0)
        return;
    const int pi = r.octet("parameter indicator");
    for (int extension = pi; (extension & 0x80) && r.remaining() > 0;)
        extension = r.octet("parameter indicator");
    const QByteArrayView rest = r.take(r.remaining(), "parameter indicator");
    PduReader optional(rest);
    SmsPdu withParameters = pdu;
    readReportParameters(optional, withParameters, pi);
    if (optional.error().isEmpty())
        pdu = withParameters;
}

// The value of each hex digit, upper or lower case; -1 for every other byte.
constexpr auto kHexValue = [] {
    std::array<qint8, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    return t;
}();

} // namespace

SmsDecodeResult decodePduHex(const QByteArray& hex)
{
    if (hex.size() % 2 != 0)
        return {{}, QStringLiteral("PDU hex text has an odd number of digits")};
    QByteArray octets(hex.size() / 2, Qt::Uninitialized);
    const auto* from = reinterpret_cast<const unsigned char*>(hex.constData());
    for (char& octet : octets) {
        const int high = kHexValue[*from++];
        const int low = kHexValue[*from++];
        if ((high | low) < 0)
            return {{}, QStringLiteral("PDU hex text holds a character that is not a hex digit")};
        octet = static_cast<char>(high << 4 | low);
    }
    return decodePdu(octets);
}

SmsDecodeResult decodePdu(const QByteArray& octets)
{
    SmsDecodeResult result;
    SmsPdu& pdu = result.pdu;
    PduReader r(octets);
    // The service centre address may be absent (length octet 00): the card then uses its default.
    pdu.smsc = readAddress(r, true, "service centre address");
    pdu.hasSmsc = !octets.isEmpty() && octets[0] != 0;
    const int tpduStart = r.position();
    pdu.firstOctet = r.octet("first octet");
    pdu.udhi = pdu.firstOctet & 0x40;
    switch (pdu.firstOctet & 0x03) {
    case 0:
        pdu.type = SmsType::Deliver;
        readDeliver(r, pdu);
        break;
    case 1:
        pdu.type = SmsType::Submit;
        readSubmit(r, pdu);
        break;
    case 2:
        pdu.type = SmsType::StatusReport;
        readStatusReport(r, pdu);
        break;
    default:
        r.fail(QStringLiteral("PDU has the reserved message type 3 in its first octet"));
    }
    pdu.tpduLength = static_cast<int>(octets.size()) - tpduStart;
    result.error = r.error();
    return result;
}

QString smsTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
