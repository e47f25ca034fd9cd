#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What a card's reply to one command amounts to, and how single lines are told apart.

enum class AtStatus { Ok, Error, CmeError, CmsError, NoCarrier, NotSupported, Timeout, Gone, Cancelled };

struct AtReply {
    AtReply() = default;
    explicit AtReply(AtStatus s) : status(s) {}

    AtStatus status = AtStatus::Timeout;
    int code = -1;           // the +CME / +CMS ERROR number; -1 for a verbose or missing one
    QList<QByteArray> lines; // information lines in order, without echo and unsolicited codes
    bool ok() const { return status == AtStatus::Ok; }
    // The DevCommand result (devcommand.h): 0, the card's number, or a DEV_ERR_ fault.
    int result() const;
    // The first line carrying `prefix` ("+CSQ"), or an empty array.
    QByteArray line(QByteArrayView prefix) const;
};

struct AtFinal {
    AtStatus status;
    int code = -1;
};

// Final result codes:
//   OK | ERROR | +CME ERROR: <n or text> | +CMS ERROR: <n or text> | COMMAND NOT SUPPORT
//   | MODEM ERROR: <n> | NO CARRIER | BUSY | NO ANSWER | NO DIALTONE
// "+CME ERROR:" with nothing after the colon is not one (a card's unfinished line); "MODEM ERROR:" needs a
// number. A number glued to further text ("+CME ERROR: 25+CNUM: ...") still counts.
std::optional<AtFinal> atFinalResult(QByteArrayView line);

// Unsolicited result codes: +CMTI, +CMT, +CDS, +CDSI, +CBM, RING, +CRING, +CLIP, +CREG, +CGREG, +CEREG,
// +CUSD, +CIEV, +CGEV, ZTE's +ZDONR/+ZPASR/+ZUSIMR and every vendor line starting with '^'.
bool atIsUnsolicited(QByteArrayView line);
// +CMT, +CDS and +CBM carry their PDU on the following line.
bool atIsTwoLineUnsolicited(QByteArrayView line);

// The information prefix a command's reply lines carry: "AT+CSQ" -> "+CSQ", "AT^CPIN?" -> "^CPIN";
// empty for commands without one (ATE0, AT+CGMI answers a bare line on many cards).
QByteArray atReplyPrefix(QByteArrayView command);
