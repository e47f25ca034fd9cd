#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Parsers of the information lines cards answer (3GPP TS 27.007 / 27.005 and vendor forms). Pure functions:
// they take the reply lines of one command (AtReply::lines) and never talk to a card.

// ---- SIM ----
enum class SimLock { Ready, SimPin, SimPuk, SimPin2, SimPuk2, PhoneSimPin, NetworkPin, Other };
std::optional<SimLock> parseCpin(QByteArrayView line);
std::optional<bool> parseClck(QByteArrayView line);

struct PinCounts {
    int pin = -1;
    int puk = -1;
    int pin2 = -1;
    int puk2 = -1;
};
PinCounts parseCpinr(const QList<QByteArray>& lines);

// Vendor commands for the remaining attempts, with their field orders.
enum class PinCountForm { HuaweiCpin, ZtePinPuk, SierraCpinc, UbloxUpincnt, QuectelQpinc, SimcomSpic };
std::optional<PinCounts> parseVendorPinCounts(PinCountForm form, const QList<QByteArray>& lines);

// ---- Messages ----
struct CmglEntry {
    int index = -1;
    int stat = -1;  // 0 received unread, 1 received read, 2 stored unsent, 3 stored sent
    int length = 0; // TPDU octets
    QByteArray pdu; // hex, service centre field included
};
struct CmglResult {
    QList<CmglEntry> entries;
    QStringList errors; // records that could not be read, each named
};
CmglResult parseCmgl(const QList<QByteArray>& lines);
std::optional<int> parseCmgs(QByteArrayView line);
// +CMGR: <stat>,[<alpha>],<length> and the PDU: the message at `index`, or nullopt when the reply holds none.
std::optional<CmglEntry> parseCmgr(const QList<QByteArray>& lines, int index);

struct StorageIndex {
    QByteArray storage;
    int index = -1;
};
// +CMTI: <mem>,<index> and +CDSI: <mem>,<index>
std::optional<StorageIndex> parseStorageIndex(QByteArrayView line, QByteArrayView prefix);

struct ServiceCentre {
    QString number;
    int type = 129;
};
std::optional<ServiceCentre> parseCsca(QByteArrayView line, bool ucs2);

// ---- Network ----
struct SignalQuality {
    int rssi = 99;
    int ber = 99;
    int dbm() const { return rssi >= 0 && rssi <= 31 ? -113 + 2 * rssi : 0; }
};
std::optional<SignalQuality> parseCsq(QByteArrayView line);

struct Registration {
    int mode = -1; // the <n> of a solicited reply; -1 for an unsolicited code
    int state = -1;
    int lac = -1;
    int cellId = -1;
    int act = -1;
    bool solicited() const { return mode >= 0; }
};
// A +CREG / +CGREG / +CEREG line in any of its forms: the reply to the read command (<n> first) or the
// unsolicited code (no <n>), each with or without location and access technology. The form is told by
// the line's shape; `solicited` only settles the one shape both forms share (four unquoted numbers).
std::optional<Registration> parseCreg(QByteArrayView line, QByteArrayView prefix, bool solicited);
// The registration a read command's reply lines give: the solicited line, where an unsolicited code of the
// same name arrived in the middle of the reply; else the last unsolicited one.
std::optional<Registration> parseRegistrationReply(const QList<QByteArray>& lines, QByteArrayView prefix);
// Registered on the home network or roaming (also for SMS only, 3GPP TS 27.007 <stat> 1, 5, 6, 7).
bool isRegistered(int state);

struct OperatorSelection {
    int mode = -1;
    int format = -1;
    QString name;
    int act = -1;
};
std::optional<OperatorSelection> parseCops(QByteArrayView line, bool ucs2);

struct NetworkOperator {
    int state = 0;
    QString longName;
    QString shortName;
    QString numeric;
    int act = -1;
};
QList<NetworkOperator> parseCopsList(const QList<QByteArray>& lines, bool ucs2);

// ---- Phone book ----
struct PhonebookEntry {
    int index = -1;
    QString number;
    int type = 129;
    QString name;
};
QList<PhonebookEntry> parseCpbr(const QList<QByteArray>& lines, bool ucs2);
struct IndexRange {
    int first = 0;
    int last = 0;
    int numberLength = -1; // +CPBR=? only: <nlength>, <tlength>; -1 when not given
    int nameLength = -1;
};
std::optional<IndexRange> parseCpbrRange(QByteArrayView line);

// ---- USSD ----
struct UssdReply {
    int status = -1; // <m>: 0 done, 1 further action, 2 ended by the network, 3 other client, 4, 5
    QString text;
    int dcs = -1;
};
std::optional<UssdReply> parseCusd(QByteArrayView line);
// The text of a +CUSD string for its CBS data coding scheme (TS 23.038 clause 5).
QString decodeUssdText(const QByteArray& str, int dcs);

// ---- Identity ----
// A bare identity line (+CGMI, +CGMM, +CGMR, +CGSN, +CIMI): some cards prefix it ("+CGMI: Huawei").
QString parseIdentityLine(const QList<QByteArray>& lines, QByteArrayView prefix);
