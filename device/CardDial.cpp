#include "AppSettings.h"
#include "CardSession.h"
#include "DialProfile.h"
#include "Dialler.h"
#include "PppDialler.h"

// The card's side of a connection: the SIM must be unlocked and a fixed APN is set as context 1; then the
// dialler brings the link up on the modem port. Hanging up is the dialler's alone.
int CardSession::dial(const DevDialRecord* record)
{
    if (record->operation == DEV_DIAL_HANGUP)
        return dialler().hangUp();
    if (record->operation != DEV_DIAL_CONNECT)
        return DEV_ERR_BAD_ARGUMENT;
    PppDialler::clearCancel();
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
    if (!PppDialler::validApn(profile.apn))
        return DEV_ERR_BAD_ARGUMENT;
    if (!profile.apn.isEmpty()) {
        // The APN is a string in the +CSCS character set, like every other.
        if (const int set = useCharset("IRA"))
            return set;
        if (const int set = at("AT+CGDCONT=1,\"IP\",\"" + profile.apn.toLatin1() + '"').result())
            return set;
    }
    if (PppDialler::cancelRequested())
        return DEV_ERR_CANCELLED;
    return dialler().connect({m_options.modemPort, number, profile.apn, profile.user, profile.password});
}
