#pragma once

#include "CardTypes.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

// ModemManager's D-Bus values turned into the card object's: each function is one of ModemManager's enums
// (ModemManager-enums.h, as in ModemManager 1.20) read into the 3GPP numbers the direct road gives, so the
// windows cannot tell the roads apart. Pure functions, tested without a bus.
namespace mmmap {

// MMModemLock values the program meets.
enum Lock : uint { LockUnknown = 0, LockNone = 1, LockSimPin = 2, LockSimPin2 = 3, LockSimPuk = 4, LockSimPuk2 = 5 };
// MMModemState values.
enum ModemState : int {
    StateFailed = -1,
    StateLocked = 2,
    StateUnknown = 0,
    StateDisabled = 3,
    StateEnabling = 5,
    StateEnabled = 6,
    StateRegistered = 8,
    StateConnected = 11
};
// MMModemStateFailedReason: the SIM is missing.
constexpr uint FailedSimMissing = 2;
// MMModem3gppFacility: the SIM's PIN request.
constexpr uint FacilitySim = 1U << 0;
// MMModem3gppUssdSessionState: the network waits for the user's answer.
constexpr uint UssdUserResponse = 3;
// MMSmsPduType and MMSmsState.
enum PduType : uint { PduDeliver = 1, PduSubmit = 2, PduStatusReport = 3 };
enum SmsState : uint { SmsStored = 1, SmsReceiving = 2, SmsReceived = 3, SmsSending = 4, SmsSent = 5 };

// What the SIM waits for: from the modem's lock, its state, why it failed and whether it has a SIM object.
CardSimState simState(uint lock, int modemState, uint failedReason, bool hasSim);
// The PIN request: the SIM's facility lock on, off, or the PUK the SIM waits for.
PinRequest pinRequest(uint lock, uint enabledFacilities);
// UnlockRetries (lock -> attempts left) as the PIN and PUK attempts.
PinAttempts pinAttempts(const QMap<uint, uint>& retries);
// MMModem3gppRegistrationState as the +CREG <stat> it copies (0..11); -1 for a value it does not know.
int registrationState(uint state);
// The best access technology of MMModemAccessTechnology flags as the +COPS <AcT> number; -1 when none.
int accessTechnology(uint flags);
// SignalQuality's percentage as the +CSQ <rssi> (0..31).
int rssiFromPercent(uint percent);
// MMSmsStorage as the storage the program names.
CardStorage storage(uint mmStorage);
// A message's state from its PDU type and ModemManager's state; false for what is no message of the user's
// (a status report, one still arriving or being sent).
bool messageState(uint pduType, uint smsState, CardMessageState* state);
// Whether a Messaging.Added signal announces a message that came in now. ModemManager says "received" also of
// the messages it reads out of the card's storage while it switches the modem on (the modem's state is below
// enabled then); those are old ones. An unknown state announces it, so no new message goes unsaid.
bool isArrival(bool received, int modemState);
// DeliveryState as the TP-ST of the status report (0..255); -1 while no report came.
int reportStatus(uint deliveryState);
// ModemManager's ISO 8601 time ("2026-12-13T20:30:05+08:00") as the centre's wall clock the program keeps
// ("2026-12-13 20:30:05"); empty for anything else.
QString cardTime(const QString& iso8601);
// One network of a Modem3gpp.Scan() result.
CardOperator scannedOperator(const QVariantMap& network);
// USSD: the status the program knows (+CUSD <m>) from the session state after an answer.
int ussdStatus(uint sessionState);
// A D-Bus error name from ModemManager (or the bus) as the card library's result code.
int resultOf(const QString& errorName);
// The number of a D-Bus object path's last element ("/org/freedesktop/ModemManager1/SMS/7" -> 7); -1 if none.
int pathNumber(const QString& path);

} // namespace mmmap
