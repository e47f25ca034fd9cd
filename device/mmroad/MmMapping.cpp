#include "MmMapping.h"

#include "devcommand.h"

#include <QDateTime>
#include <QHash>

namespace mmmap {

CardSimState simState(uint lock, int modemState, uint failedReason, bool hasSim)
{
    if (modemState == StateFailed && failedReason == FailedSimMissing)
        return CardSimState::Absent;
    switch (lock) {
    case LockNone:
        return hasSim ? CardSimState::Ready : CardSimState::Absent;
    case LockSimPin:
        return CardSimState::Pin;
    case LockSimPuk:
        return CardSimState::Puk;
    case LockUnknown:
        // ModemManager has not looked yet (the modem is still starting); a locked modem is one that asks.
        return modemState == StateLocked ? CardSimState::Pin : CardSimState::Other;
    default:
        return CardSimState::Other; // PIN2, PUK2 and the personalisation codes
    }
}

PinRequest pinRequest(uint lock, uint enabledFacilities)
{
    if (lock == LockSimPuk)
        return PinRequest::PukRequired;
    // A SIM that asks for its PIN has the request on, whatever the facility list says before it is unlocked.
    return lock == LockSimPin || (enabledFacilities & FacilitySim) ? PinRequest::On : PinRequest::Off;
}

PinAttempts pinAttempts(const QMap<uint, uint>& retries)
{
    PinAttempts attempts;
    if (retries.contains(LockSimPin))
        attempts.pin = static_cast<int>(retries.value(LockSimPin));
    if (retries.contains(LockSimPuk))
        attempts.puk = static_cast<int>(retries.value(LockSimPuk));
    return attempts;
}

int registrationState(uint state)
{
    // ModemManager's values are those of +CREG <stat> (idle 0, home 1, searching 2, denied 3, unknown 4, roaming 5,
    // the SMS-only, emergency and CSFB forms 6..10) and 11 for "attached for RLOS".
    return state <= 11 ? static_cast<int>(state) : -1;
}

int accessTechnology(uint flags)
{
    // From the best technology down, each flag's +COPS <AcT>; the IoT and 5G forms count as what the program names.
    static const struct {
        uint flag;
        int act;
    } order[] = {
        {1U << 15, 7}, // 5G NR: the program's newest name is LTE
        {1U << 14, 7}, // LTE
        {1U << 16, 7}, // LTE Cat-M
        {1U << 17, 7}, // LTE NB-IoT
        {1U << 9, 6},  // HSPA+
        {1U << 8, 6},  // HSPA
        {1U << 7, 5},  // HSUPA
        {1U << 6, 4},  // HSDPA
        {1U << 5, 2},  // UMTS
        {1U << 4, 3},  // EDGE
        {1U << 3, 0},  // GPRS
        {1U << 1, 0},  // GSM
        {1U << 2, 1},  // GSM Compact
    };
    if (flags == 0xFFFFFFFFU)
        return -1; // "any" is no answer
    for (const auto& o : order)
        if (flags & o.flag)
            return o.act;
    return -1;
}

int rssiFromPercent(uint percent)
{
    // ModemManager scales +CSQ's 0..31 to 0..100 (rssi * 100 / 31); this is its inverse, rounded.
    if (percent > 100)
        percent = 100;
    return static_cast<int>((percent * 31 + 50) / 100);
}

CardStorage storage(uint mmStorage)
{
    switch (mmStorage) {
    case 1: // SM
        return CardStorage::Sim;
    case 2: // ME
    case 3: // MT (SIM and phone together; the phone is where new ones go)
        return CardStorage::Phone;
    default:
        return CardStorage::Other;
    }
}

bool messageState(uint pduType, uint smsState, CardMessageState* state)
{
    if (pduType == PduDeliver && smsState == SmsReceived) {
        // ModemManager keeps no read flag: a received message is the user's to read.
        *state = CardMessageState::Unread;
        return true;
    }
    if (pduType == PduSubmit && (smsState == SmsStored || smsState == SmsSent)) {
        *state = smsState == SmsSent ? CardMessageState::Sent : CardMessageState::Unsent;
        return true;
    }
    return false;
}

int reportStatus(uint deliveryState)
{
    // Values below 0x100 are the TP-ST of the report itself; 0x100 is "none yet", above it the CDMA causes.
    return deliveryState < 0x100 ? static_cast<int>(deliveryState) : -1;
}

QString cardTime(const QString& iso8601)
{
    // The centre's own clock, as the direct road shows it: the zone is dropped, not converted.
    if (iso8601.size() < 19 || iso8601.at(10) != QLatin1Char('T'))
        return {};
    const QDateTime t = QDateTime::fromString(iso8601.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

CardOperator scannedOperator(const QVariantMap& network)
{
    CardOperator op;
    op.state = static_cast<int>(network.value(QStringLiteral("status")).toUInt());
    if (op.state < 0 || op.state > 3)
        op.state = 0;
    op.longName = network.value(QStringLiteral("operator-long")).toString();
    op.shortName = network.value(QStringLiteral("operator-short")).toString();
    op.numeric = network.value(QStringLiteral("operator-code")).toString();
    op.accessTechnology = accessTechnology(network.value(QStringLiteral("access-technology")).toUInt());
    return op;
}

int ussdStatus(uint sessionState)
{
    return sessionState == UssdUserResponse ? 1 : 0;
}

int resultOf(const QString& errorName)
{
    static const QString me = QStringLiteral("org.freedesktop.ModemManager1.Error.MobileEquipment.");
    static const QString message = QStringLiteral("org.freedesktop.ModemManager1.Error.Message.");
    // ModemManager names each +CME and +CMS number; the ones a user meets get the card's own number back.
    static const QHash<QString, int> named = {
        {me + QStringLiteral("PhoneFailure"), DEV_ERR_PHONE_FAILURE},
        {me + QStringLiteral("NotAllowed"), DEV_CME_NOT_ALLOWED},
        {me + QStringLiteral("NotSupported"), DEV_CME_NOT_SUPPORTED},
        {me + QStringLiteral("PhSimPin"), DEV_CME_PH_SIM_PIN_REQUIRED},
        {me + QStringLiteral("SimNotInserted"), DEV_CME_SIM_NOT_INSERTED},
        {me + QStringLiteral("SimPin"), DEV_CME_SIM_PIN_REQUIRED},
        {me + QStringLiteral("SimPuk"), DEV_CME_SIM_PUK_REQUIRED},
        {me + QStringLiteral("SimFailure"), DEV_CME_SIM_FAILURE},
        {me + QStringLiteral("SimBusy"), DEV_CME_SIM_BUSY},
        {me + QStringLiteral("SimWrong"), DEV_CME_SIM_WRONG},
        {me + QStringLiteral("IncorrectPassword"), DEV_CME_INCORRECT_PASSWORD},
        {me + QStringLiteral("SimPin2"), DEV_CME_SIM_PIN2_REQUIRED},
        {me + QStringLiteral("SimPuk2"), DEV_CME_SIM_PUK2_REQUIRED},
        {me + QStringLiteral("MemoryFull"), DEV_CME_MEMORY_FULL},
        {me + QStringLiteral("InvalidIndex"), DEV_CME_INVALID_INDEX},
        {me + QStringLiteral("NotFound"), DEV_CME_NOT_FOUND},
        {me + QStringLiteral("TextTooLong"), DEV_CME_TEXT_TOO_LONG},
        {me + QStringLiteral("InvalidChars"), DEV_CME_INVALID_CHARACTERS},
        {me + QStringLiteral("DialStringTooLong"), DEV_CME_DIAL_STRING_TOO_LONG},
        {me + QStringLiteral("NoNetwork"), DEV_CME_NO_NETWORK},
        {me + QStringLiteral("NetworkTimeout"), DEV_CME_NETWORK_TIMEOUT},
        {me + QStringLiteral("NetworkNotAllowed"), DEV_CME_EMERGENCY_ONLY},
        {me + QStringLiteral("NetworkPin"), DEV_CME_NETWORK_PIN_REQUIRED},
        {me + QStringLiteral("Unknown"), DEV_CME_UNKNOWN},
        {me + QStringLiteral("ServiceOptionNotSupported"), DEV_CME_SERVICE_OPTION_NOT_SUPPORTED},
        {message + QStringLiteral("MeFailure"), DEV_CMS_ME_FAILURE},
        {message + QStringLiteral("NotAllowed"), DEV_CMS_NOT_ALLOWED},
        {message + QStringLiteral("NotSupported"), DEV_CMS_NOT_SUPPORTED},
        {message + QStringLiteral("InvalidPduParameter"), DEV_CMS_INVALID_PDU_PARAMETER},
        {message + QStringLiteral("SimNotInserted"), DEV_CMS_SIM_NOT_INSERTED},
        {message + QStringLiteral("SimPin"), DEV_CMS_SIM_PIN_REQUIRED},
        {message + QStringLiteral("SimFailure"), DEV_CMS_SIM_FAILURE},
        {message + QStringLiteral("SimBusy"), DEV_CMS_SIM_BUSY},
        {message + QStringLiteral("SimPuk"), DEV_CMS_SIM_PUK_REQUIRED},
        {message + QStringLiteral("MemoryFailure"), DEV_CMS_MEMORY_FAILURE},
        {message + QStringLiteral("InvalidIndex"), DEV_CMS_INVALID_MEMORY_INDEX},
        {message + QStringLiteral("MemoryFull"), DEV_CMS_MEMORY_FULL},
        {message + QStringLiteral("SmscAddressUnknown"), DEV_CMS_SMSC_UNKNOWN},
        {message + QStringLiteral("NoNetwork"), DEV_CMS_NO_NETWORK},
        {message + QStringLiteral("NetworkTimeout"), DEV_CMS_NETWORK_TIMEOUT},
        {message + QStringLiteral("Unknown"), DEV_CMS_UNKNOWN},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Unsupported"), DEV_ERR_NOT_SUPPORTED},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Cancelled"), DEV_ERR_CANCELLED},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Aborted"), DEV_ERR_CANCELLED},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Core.Unauthorized"), DEV_ERR_PERMISSION},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Core.InvalidArgs"), DEV_ERR_BAD_ARGUMENT},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Serial.ResponseTimeout"), DEV_ERR_TIMEOUT},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Connection.NoCarrier"), DEV_ERR_NO_CARRIER},
        {QStringLiteral("org.freedesktop.ModemManager1.Error.Connection.Busy"), DEV_ERR_NO_CARRIER},
        {QStringLiteral("org.freedesktop.DBus.Error.NoReply"), DEV_ERR_TIMEOUT},
        {QStringLiteral("org.freedesktop.DBus.Error.Timeout"), DEV_ERR_TIMEOUT},
        {QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), DEV_ERR_NO_CARD},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), DEV_ERR_NO_CARD},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), DEV_ERR_NOT_SUPPORTED},
        {QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), DEV_ERR_PERMISSION},
        {QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), DEV_ERR_NO_CARD},
        {QStringLiteral("org.freedesktop.DBus.Error.NoServer"), DEV_ERR_NO_CARD},
    };
    if (errorName.isEmpty())
        return DEV_OK;
    return named.value(errorName, DEV_ERR_CARD_ERROR);
}

bool isArrival(bool received, int modemState)
{
    return received && (modemState == StateUnknown || modemState == StateFailed || modemState >= StateEnabled);
}

int pathNumber(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    bool ok = false;
    const int n = path.mid(slash + 1).toInt(&ok);
    return slash >= 0 && ok && n >= 0 ? n : -1;
}

} // namespace mmmap
