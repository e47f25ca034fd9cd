#pragma once

#include "SmsPdu.h"

#include <QDateTime>
#include <QList>

// Building SMS-SUBMIT PDUs for +CMGS and +CMGW, and SMS-DELIVER PDUs for +CMGW (a received message put
// back into the card's storage): the alphabet is GSM 7-bit when every character has a code there, else UCS2;
// a text longer than one message is split into concatenated parts.

inline constexpr int SmsMaxParts = 255; // the part count is one octet of the concatenation header

struct SubmitRequest {
    QString number; // '+' and digits for an international number, else digits
    QString text;
    bool statusReport = false; // TP-SRR
    int validity = -1;         // relative validity period octet 0..255, -1 for none
    int reference = 0;         // concatenation reference, used when the text needs several parts
    bool sixteenBitReference = false;
};

struct SubmitPart {
    QByteArray pdu;     // octets, starting with SMSC length 00 (the card's own service centre)
    int tpduLength = 0; // what AT+CMGS=<length> expects: the octets after the SMSC field
};

enum class SubmitError { None, BadNumber, BadValidity, TooManyParts };

struct SubmitResult {
    QList<SubmitPart> parts;
    SubmitError kind = SubmitError::None;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

SubmitResult encodeSubmitPdus(const SubmitRequest& request);

struct DeliverRequest {
    QString sender; // '+' and digits, digits, or a name of up to 11 GSM 7-bit characters (alphanumeric sender)
    QString text;
    QDateTime time; // the service centre time stamp, in its own offset from UTC
    int reference = 0;
};

// The parts of a received message as SMS-DELIVER PDUs (TS 23.040 9.2.2.1), each starting with SMSC length 00.
// Fails with BadNumber for a sender that is neither a number nor a GSM 7-bit name of up to 11 characters.
SubmitResult encodeDeliverPdus(const DeliverRequest& request);

// The parts a text is cut into, each within one message's room: 160 septets (153 or 152 with a
// concatenation header) in GSM 7-bit, 70 UTF-16 units (67 or 66) in UCS2. An escape pair and a
// surrogate pair always stay in one part. The alphabet chosen is stored in `alphabet`.
QList<QString> splitSmsText(const QString& text, bool sixteenBitReference, SmsAlphabet* alphabet);
