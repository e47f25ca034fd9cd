#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The few SMS PDU operations a card does itself: it reads the SUBMIT PDUs it is given to send, and writes the
// DELIVER of a message addressed to its own number and the STATUS-REPORT the network returns.
namespace simpdu {

// The fields of a SUBMIT TPDU that the network side acts on.
struct Submit {
    bool statusReportRequested = false;
    bool hasUserDataHeader = false;
    QString destination; // digits, with "+" when international
    quint8 protocolId = 0;
    quint8 dataCoding = 0;
    quint8 userDataLength = 0; // septets or octets, as in the PDU
    QByteArray userData;
};

// Reads a PDU-mode SUBMIT (with its SMSC field) whose TPDU is `tpduLength` octets; nullopt when it is not one.
std::optional<Submit> parseSubmit(const QByteArray& pdu, int tpduLength, QString* error);

// A DELIVER from `sender` carrying the submit's coding and user data, with the SMSC field in front.
QByteArray deliverFrom(const Submit& submit, const QString& sender, const QString& smsc, const QDateTime& when);

// A STATUS-REPORT saying the message `reference` to `recipient` was delivered, with the SMSC field in front.
QByteArray statusReport(quint8 reference, const QString& recipient, const QString& smsc, const QDateTime& sent,
                        const QDateTime& done);

// The TPDU length of a PDU-mode hex string: all octets after the SMSC field.
int tpduLength(const QByteArray& pduHex);

// UCS2 and GSM 7-bit helpers for the phone book and USSD texts.
QByteArray ucs2Hex(const QString& text);
QString fromUcs2Hex(const QByteArray& hex, bool* ok);
QByteArray packGsm7Hex(const QString& asciiText);

} // namespace simpdu
