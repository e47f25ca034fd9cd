#include "AppSettings.h"
#include "CardSession.h"
#include "DialProfile.h"
#include "Dialler.h"

namespace {

// An APN is a domain name: letters, digits, '.', '-' and '_' (and nothing that could end an AT string).
bool isApn(const QString& apn)
{
    for (const QChar c : apn) {
        if (c.unicode() >= 128 ||
            !(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')))
            return false;
    }
    return apn.size() <= 100;
}

} // namespace

// The card's side of a connection: the SIM must be unlocked and a fixed APN is set as context 1; then the
// dialler brings the link up on the modem port. Hanging up is the dialler's alone.
int CardSession::dial(const DevDialRecord* record)
{
    if (record->operation == DEV_DIAL_HANGUP)
        return dialler().hangUp();
    if (record->operation != DEV_DIAL_CONNECT)
        return DEV_ERR_BAD_ARGUMENT;
    const QString number = devText(record->number);
    if (!isDialString(number))
        return DEV_ERR_BAD_ARGUMENT;
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (*lock != SimLock::Ready)
        return simLockResult(*lock);
    const DialProfile profile = readDefaultProfile(QString::fromLatin1(ProfileFile));
    if (!isApn(profile.apn))
        return DEV_ERR_BAD_ARGUMENT;
    if (!profile.apn.isEmpty()) {
        if (const int set = at("AT+CGDCONT=1,\"IP\",\"" + profile.apn.toLatin1() + '"').result())
            return set;
    }
    return dialler().connect({m_options.modemPort, number, profile.apn, profile.user, profile.password});
}
