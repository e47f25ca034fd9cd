// The SIM's files and its PIN checks as a program reaches them past the card: APDUs through +CSIM
// (ETSI TS 102 221 VERIFY PIN and UNBLOCK PIN), elementary files through +CRSM (3GPP TS 27.007 8.18;
// files of 3GPP TS 51.011 / 31.102) and the own number (+CNUM, 27.007 7.1).
#include "SimCard.h"

namespace {

// Status words of ETSI TS 102 221 10.2.
constexpr char kOk[] = "9000";
constexpr char kBlocked[] = "6983";       // authentication method blocked
constexpr char kNoReference[] = "6A88";   // referenced data not found
constexpr char kWrongLength[] = "6700";   // wrong length
constexpr char kNoInstruction[] = "6D00"; // instruction code not supported
constexpr char kNoClass[] = "6E00";       // class not supported
constexpr quint8 kVerify = 0x20;
constexpr quint8 kUnblock = 0x2C;
constexpr quint8 kPin1 = 0x01; // key reference of the application PIN (51.011: CHV1)
constexpr quint8 kPin2 = 0x81; // second PIN (51.011: CHV2 has reference 0x02)

// 27.007 8.18 <command>: the ones the card passes on to its SIM.
constexpr int kReadBinary = 176;
constexpr int kReadRecord = 178;
constexpr int kGetResponse = 192;
constexpr int kUpdateBinary = 214;
constexpr int kUpdateRecord = 220;
constexpr int kStatus = 242;

constexpr int kEfIccid = 0x2FE2;
constexpr int kEfSpn = 0x6F46;
constexpr int kEfAd = 0x6FAD;
constexpr int kEfEcc = 0x6FB7;

// "63CX": the verification failed or was not tried, X attempts remain (a hex digit, so 10 PUK tries are "A").
QByteArray retriesLeft(int attempts)
{
    return "63C" + QByteArray::number(attempts, 16).toUpper();
}

// Digits as BCD with swapped nibbles, the first digit in the low nibble, padded with F (51.011 10.1.1, 10.3.27).
QByteArray swappedBcd(const QString& digits, int bytes)
{
    QByteArray hex;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        hex.append(i + 1 < digits.size() ? digits[i + 1].toLatin1() : 'F');
        hex.append(digits[i].toLatin1());
    }
    while (hex.size() < bytes * 2)
        hex.append('F');
    return QByteArray::fromHex(hex.left(bytes * 2));
}

// A PIN as VERIFY and UNBLOCK carry it: eight bytes of digits, padded with FF (102 221 9.5.1).
QString pinFromBlock(const QByteArray& block)
{
    QString pin;
    for (const char c : block) {
        if (quint8(c) == 0xFF)
            break;
        pin.append(QLatin1Char(c));
    }
    return pin;
}

} // namespace

std::optional<QByteArray> encodeSpnName(const QString& name)
{
    // The GSM default alphabet (23.038) shares the ASCII codes of letters, digits and most punctuation;
    // '@', '$' and '_' have codes of their own. Any other character needs the UCS2 form: 0x80, then
    // big-endian UCS2 (102 221 annex A). Both fill 16 bytes, padded with FF.
    QByteArray bytes;
    bool gsm = true;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'@')
            bytes.append('\0');
        else if (u == u'$')
            bytes.append('\x02');
        else if (u == u'_')
            bytes.append('\x11');
        else if ((u >= 0x20 && u <= 0x3F) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            bytes.append(char(u));
        else
            gsm = false;
    }
    if (!gsm) {
        bytes = QByteArray(1, '\x80');
        for (const QChar c : name)
            bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    if (bytes.size() > 16)
        return std::nullopt;
    return bytes.leftJustified(16, '\xFF');
}

std::optional<QByteArray> SimCard::elementaryFile(int fileId) const
{
    switch (fileId) {
    case kEfIccid:
        return swappedBcd(iccid, 10);
    case kEfSpn:
        if (spn.isEmpty())
            return std::nullopt; // a SIM without a service provider name has no EF_SPN
        return QByteArray(1, '\0') + encodeSpnName(spn).value_or(QByteArray(16, '\xFF'));
    case kEfAd:
        // Normal operation, no additional information, and the length of the MNC in the IMSI: the
        // scenario's home network is five digits, so two.
        return QByteArray::fromHex("00000002");
    case kEfEcc: {
        // Five emergency call codes of three bytes each (51.011 10.3.27); unused ones are all FF.
        QByteArray file;
        for (const QString& number : emergencyNumbers.mid(0, 5))
            file += swappedBcd(number, 3);
        return file.leftJustified(15, '\xFF');
    }
    default:
        return std::nullopt;
    }
}

SimReply SimCard::simFileCommand(const QByteArray& name, char kind, const Args& args)
{
    if (m_sinceStart.elapsed() < qint64(busySeconds) * 1000)
        return cmeError(14);
    if (kind == 't')
        return {};
    if (name == "+CNUM")
        return cnum();
    if (kind != '=')
        return cmeError(50);
    return name == "+CSIM" ? csim(args) : crsm(args);
}

// +CSIM=<length>,<command>: <length> counts the hex characters of <command>; the answer carries the SIM's
// response data and status word the same way.
SimReply SimCard::csim(const Args& args)
{
    bool ok = false;
    const int length = args.value(0).toInt(&ok);
    const QByteArray hex = unquote(args.value(1)).toLatin1();
    const QByteArray command = QByteArray::fromHex(hex);
    if (!ok || args.size() != 2 || length != hex.size() || hex.size() % 2 != 0 ||
        command.toHex().toUpper() != hex.toUpper() || command.size() < 4)
        return cmeError(50);
    const QByteArray response = apdu(command);
    SimReply reply;
    reply.lines = {"+CSIM: " + QByteArray::number(response.size()) + ",\"" + response + "\""};
    return reply;
}

// CLA INS P1 P2 [Lc data]: the UICC class (00) and the GSM SIM's (A0) both reach the PIN checks.
QByteArray SimCard::apdu(const QByteArray& command)
{
    const quint8 cla = quint8(command[0]);
    const quint8 ins = quint8(command[1]);
    quint8 reference = quint8(command[3]);
    if (cla != 0x00 && cla != 0xA0)
        return kNoClass;
    if (cla == 0xA0 && reference == 0x02)
        reference = kPin2;
    const QByteArray data = command.mid(5);
    if (command.size() > 4 && quint8(command[4]) != data.size())
        return kWrongLength;
    if (ins == kVerify)
        return verify(reference, data);
    if (ins == kUnblock)
        return unblock(reference, data);
    return kNoInstruction;
}

// VERIFY without data asks how things stand: 63CX while the PIN is still to be given, 9000 when no
// verification is needed (the request is off, or the PIN was given), 6983 when the PIN is blocked.
QByteArray SimCard::verify(quint8 reference, const QByteArray& data)
{
    if (reference == kPin2)
        return data.isEmpty() ? retriesLeft(3) : QByteArray(kNoReference); // the card keeps no PIN2 to compare
    if (reference != kPin1)
        return kNoReference;
    if (simState == SimState::NeedPuk || simState == SimState::Blocked)
        return kBlocked;
    if (data.isEmpty())
        return simState == SimState::NeedPin ? retriesLeft(pinLeft) : QByteArray(kOk);
    if (data.size() != 8)
        return kWrongLength;
    if (!checkPin(pinFromBlock(data)))
        return simState == SimState::NeedPuk ? QByteArray(kBlocked) : retriesLeft(pinLeft);
    simState = SimState::Ready;
    return kOk;
}

// UNBLOCK PIN without data tells the PUK attempts left; with the PUK and a new PIN (eight bytes each) it
// sets the new PIN and clears the block.
QByteArray SimCard::unblock(quint8 reference, const QByteArray& data)
{
    if (reference == kPin2)
        return data.isEmpty() ? retriesLeft(10) : QByteArray(kNoReference);
    if (reference != kPin1)
        return kNoReference;
    if (simState == SimState::Blocked)
        return kBlocked;
    if (data.isEmpty())
        return retriesLeft(pukLeft);
    if (data.size() != 16)
        return kWrongLength;
    if (!checkPuk(pinFromBlock(data.left(8))))
        return simState == SimState::Blocked ? QByteArray(kBlocked) : retriesLeft(pukLeft);
    pin = pinFromBlock(data.mid(8));
    simState = SimState::Ready;
    return kOk;
}

// +CRSM=<command>,<fileid>[,<P1>,<P2>,<P3>[,<data>[,<pathid>]]] answers +CRSM: <sw1>,<sw2>[,<response>]
// with the status word in decimal. The files the card has are readable without the PIN (their access
// condition is "always").
SimReply SimCard::crsm(const Args& args)
{
    bool ok = false;
    const int command = args.value(0).toInt(&ok);
    const int fileId = args.value(1).toInt();
    SimReply reply;
    if (!ok || args.size() < 2)
        return cmeError(50);
    const auto file = elementaryFile(fileId);
    QByteArray status;
    QByteArray data;
    if (command == kReadBinary) {
        const int offset = args.value(2).toInt() * 256 + args.value(3).toInt();
        const int wanted = args.value(4).toInt();
        const int left = file ? int(file->size()) - offset : 0;
        if (!file)
            status = "106,130"; // 6A82: file not found
        else if (offset < 0 || left <= 0)
            status = "107,0"; // 6B00: offset past the end
        else if (wanted > left)
            status = "108," + QByteArray::number(left); // 6Cxx: wrong length, xx would fit
        else
            status = "144,0", data = file->mid(offset, wanted == 0 ? left : wanted).toHex().toUpper();
    } else if (command == kReadRecord) {
        status = file ? "105,129" : "106,130"; // 6981: the files here are transparent, not records
    } else if (command == kUpdateBinary || command == kUpdateRecord) {
        status = file ? "105,130" : "106,130"; // 6982: the card's files are read-only to the program
    } else if (command == kGetResponse || command == kStatus) {
        status = "109,0"; // 6D00
    } else {
        return cmeError(50);
    }
    reply.lines = {"+CRSM: " + status + (data.isEmpty() ? QByteArray() : ",\"" + data + "\"")};
    return reply;
}

// +CNUM: [<alpha>],<number>,<type>: the subscriber's own number, kept on the SIM (EF_MSISDN), so it needs
// the PIN. The alpha tag follows +CSCS; the number is a dialling string of the format <type> names and
// comes as digits whatever the character set, as cards answer it and ModemManager reads it.
SimReply SimCard::cnum()
{
    if (const auto error = simNotReady(false))
        return cmeError(*error);
    SimReply reply;
    if (!ownNumber.isEmpty())
        reply.lines = {"+CNUM: \"\",\"" + ownNumber.toLatin1() + "\"," +
                       QByteArray(ownNumber.startsWith(QLatin1Char('+')) ? "145" : "129")};
    return reply;
}
