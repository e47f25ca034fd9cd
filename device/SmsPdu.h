#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// SMS PDUs as the card stores and reports them (3GPP TS 23.040, PDU mode of TS 27.005): the service
// centre address field followed by one TPDU. Decoding goes by the message type indicator as a mobile
// sees its own storage: DELIVER (received), SUBMIT (written or sent by us), STATUS-REPORT.

enum class SmsType { Deliver, Submit, StatusReport };
enum class SmsAlphabet { Gsm7, EightBit, Ucs2 };

struct SmsAddress {
    QString number; // digits with a leading '+' for international numbers, or the alphanumeric name
    int toa = 0x81; // type of address octet
    bool operator==(const SmsAddress&) const = default;
};

// Concatenation information element (8-bit or 16-bit reference).
struct SmsConcat {
    int reference = 0;
    int total = 0;
    int sequence = 0;
    bool sixteenBit = false;
    bool present() const { return total > 0; }
};

struct SmsPdu {
    SmsType type = SmsType::Deliver;
    bool hasSmsc = false;
    SmsAddress smsc;
    int firstOctet = 0;
    SmsAddress address; // originator (DELIVER), destination (SUBMIT) or recipient (STATUS-REPORT)
    int messageReference = 0;
    int pid = 0;
    int dcs = 0;
    SmsAlphabet alphabet = SmsAlphabet::Gsm7;
    QDateTime serviceCentreTime; // DELIVER and STATUS-REPORT; carries the sender's UTC offset
    int tzQuarters = 0;
    QDateTime dischargeTime; // STATUS-REPORT
    int status = 0;          // STATUS-REPORT TP-ST
    int validityFormat = 0;  // SUBMIT TP-VPF: 0 none, 2 relative, 1 enhanced, 3 absolute
    int validityRelative = -1;
    QDateTime validityAbsolute;
    bool statusReport = false; // TP-SRR (SUBMIT), TP-SRI (DELIVER), TP-SRQ (STATUS-REPORT)
    bool rejectDuplicates = false;
    bool udhi = false;
    QByteArray udh; // the header's elements, without the length octet
    SmsConcat concat;
    int udl = 0;
    QString text;    // GSM 7-bit and UCS2 user data; 8-bit data as Latin-1
    QByteArray data; // 8-bit user data
    int tpduLength = 0;
};

struct SmsDecodeResult {
    SmsPdu pdu;
    QString error; // empty on success; names the field that did not fit
    bool ok() const { return error.isEmpty(); }
};

// Decodes a PDU given as hex text (as +CMGL and +CMT carry it) or as raw octets.
SmsDecodeResult decodePduHex(const QByteArray& hex);
SmsDecodeResult decodePdu(const QByteArray& octets);

// The time text of the message records: the sender's local time as the PDU gives it.
QString smsTimeText(const QDateTime& when);
