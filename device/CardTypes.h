#pragma once

#include "devcommand.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The values the card object hands out. Results are the card library's codes (devcommand.h: DEV_OK, the
// negative faults, the card's own +CME / +CMS numbers), so every road and window shares one table of texts
// (devResultText).

template <typename T> struct CardReply {
    int result = DEV_OK;
    T value{};
    bool ok() const { return result == DEV_OK; }
};

// Where the card keeps a message (+CPMS <mem>, as +CMTI names it).
enum class CardStorage { Sim, Phone, Other };

// A message's state on the card, as the message store keeps it (sms: SmsState).
enum class CardMessageState : int { Read = 1, Unread = 2, Sent = 3, Unsent = 4 };

// A message on the card: a single PDU, or every part of a long one once all have come.
struct CardMessage {
    CardStorage storage = CardStorage::Sim;
    QList<int> indexes; // storage index of every part, the first part's first
    CardMessageState state = CardMessageState::Unread;
    QString number; // the other party
    QString text;
    QString time; // the service centre's time stamp, "yyyy-MM-dd hh:mm:ss"; empty for a submit
    int index() const { return indexes.value(0, -1); }
    bool operator==(const CardMessage&) const = default;
};

// A status report: which sent message (TP-MR) it answers and how it fared (TP-ST, 3GPP TS 23.040 9.2.3.15:
// below 32 delivered, 32..63 still trying, 64 and above failed).
struct CardStatusReport {
    int reference = -1;
    int status = -1;
    QString time; // the discharge time, "yyyy-MM-dd hh:mm:ss"
};

// What the card announced since the last read, each read by its index.
struct CardArrivals {
    QList<CardMessage> messages; // a long message only once all its parts came
    QList<CardStatusReport> reports;
};

// One message to send.
struct OutgoingMessage {
    QString number;
    QString text;
};

// The SIM's state as the card answers +CPIN.
enum class CardSimState { Ready, Pin, Puk, Absent, Other };

// One look at the card: whether it answers, what its SIM waits for, and what it reported on its own.
struct CardState {
    CardSimState sim = CardSimState::Other;
    int reportedRssi = 99;             // the last signal (0..31) the card reported since the previous look, 99 none
    bool registrationReported = false; // the card reported a registration change since the previous look
};

// The PIN request's state (+CLCK="SC",2), or that the SIM waits for its PUK.
enum class PinRequest { Off = 1, On = 2, PukRequired = 3 };

struct PinAttempts {
    int pin = -1; // -1 when the card does not say
    int puk = -1;
};

struct CardIdentity {
    QString manufacturer; // +CGMI
    QString model;        // +CGMM
    QString revision;     // +CGMR
    QString imei;         // +CGSN
    QString imsi;         // +CIMI; empty while the SIM is locked
    QString ownNumber;    // the SIM's own number where the road knows it (ModemManager's OwnNumbers)
};

struct CardSignal {
    int rssi = 99; // 0..31, 99 unknown (+CSQ)
    int ber = 99;  // 0..7, 99 unknown
    int dbm() const { return rssi >= 0 && rssi <= 31 ? -113 + 2 * rssi : 0; }
};

// Registration states of 3GPP TS 27.007 +CREG <stat>: 0 not registered, 1 home, 2 searching, 3 denied,
// 4 unknown, 5 roaming, 6..10 the SMS-only and emergency forms.
struct CardRegistration {
    int circuitState = -1; // +CREG; -1 unknown
    int packetState = -1;  // +CGREG, or +CEREG on LTE; -1 unknown
    int lac = -1;
    int cellId = -1;
    int selectionMode = -1;    // +COPS <mode>: 0 automatic, 1 manual, 2 deregistered, 4 manual then automatic
    int accessTechnology = -1; // +COPS / +CREG <AcT>; -1 unknown (accessTechnologyName)
    QString operatorName;
    // On the home network or roaming (also SMS only) in either domain.
    bool registered() const
    {
        for (const int s : {circuitState, packetState})
            if (s == 1 || s == 5 || s == 6 || s == 7)
                return true;
        return false;
    }
};

struct CardOperator {
    int state = 0; // 0 unknown, 1 available, 2 current, 3 forbidden
    QString longName;
    QString shortName;
    QString numeric; // MCC and MNC, "46000"
    int accessTechnology = -1;
};

// An entry of the SIM phone book.
struct SimContact {
    int position = 0; // 1-based; 0 on writing = the first free position
    QString name;
    QString number;
};

// The SIM phone book's size and text limits (+CPBR=?).
struct SimContactLimits {
    int first = 0;
    int last = 0;
    int numberLength = -1; // -1 when the card does not say
    int nameLength = -1;   // in characters
};

// The network's answer to a USSD request (+CUSD <m>): 0 done, 1 it asks for a further answer, 2 ended by the
// network.
struct UssdAnswer {
    QString text;
    int status = 0;
};

Q_DECLARE_METATYPE(CardStorage)
Q_DECLARE_METATYPE(CardRegistration)
Q_DECLARE_METATYPE(CardSignal)
Q_DECLARE_METATYPE(CardSimState)
Q_DECLARE_METATYPE(UssdAnswer)
