#include "ApnDatabase.h"
#include "AtReplies.h"
#include "CardSession.h"
#include "CardTerms.h"
#include "Dialler.h"
#include "Log.h"

// An automatic APN comes from the provider database for the SIM's operator (its IMSI, else the registered
// network): the one the user chose when it is still listed, else the first, with the user name and password
// the database gives for it (an operator's APN takes its own login, or none). When the operator is not
// listed, the card's own stored context is used, with no login.
void CardSession::lookUpApn(ConnectionProfile& profile, const QString& preferred)
{
    const AtReply cimi = at("AT+CIMI");
    const QString imsi = cimi.ok() ? parseIdentityLine(cimi.lines, "+CIMI") : QString();
    QString network;
    const QList<ApnEntry> apns = ApnDatabase::lookupSim(
        imsi,
        [this] {
            const CardReply<QString> numeric = networkNumeric();
            return numeric.ok() ? numeric.value : QString();
        },
        &network);
    if (apns.isEmpty()) {
        writeLog(
            QStringLiteral("dial: no APN known for the SIM's network %1; the card's own context is used").arg(network));
        return;
    }
    const ApnEntry* chosen = &apns.first();
    for (const ApnEntry& e : apns) {
        if (e.apn == preferred) {
            chosen = &e;
            break;
        }
    }
    profile.apn = chosen->apn;
    profile.user = chosen->user;
    profile.password = chosen->password;
    writeLog(QStringLiteral("dial: APN %1 of %2 for the network %3").arg(profile.apn, chosen->provider, network));
}

// The profile the dialler gets: a fixed one as it is; an automatic one becomes the fixed profile of the APN the
// look-up finds, or of the card's own stored context. Either way it starts without the profile's own login,
// which belongs to a fixed APN.
ConnectionProfile CardSession::resolvedProfile(const ConnectionProfile& profile)
{
    if (!profile.autoApn)
        return profile;
    ConnectionProfile fixed = profile;
    fixed.autoApn = false;
    fixed.apn = fixed.user = fixed.password = QString();
    lookUpApn(fixed, profile.apn);
    return fixed;
}

// The card's side of a connection: the SIM must be unlocked and a fixed APN is set as context 1; then the
// dialler brings the link up on the modem port. Hanging up is the dialler's alone.
int CardSession::dial(const ConnectionProfile& connection, const QString& number)
{
    if (const int rc = start())
        return rc;
    clearDialCancel();
    if (!isDialString(number))
        return DEV_ERR_BAD_ARGUMENT;
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (*lock != SimLock::Ready)
        return simLockResult(*lock);
    const ConnectionProfile profile = resolvedProfile(connection);
    if (!isValidApn(profile.apn))
        return DEV_ERR_BAD_ARGUMENT;
    // Context 1 is set when the profile names its APN or an IP type other than IPv4; otherwise the card's
    // stored context stays. An empty APN asks the network for the subscription's own (3GPP TS 27.007).
    if (!profile.apn.isEmpty() || profile.pdpType != QLatin1String(PdpIpv4)) {
        // The APN is a string in the +CSCS character set, like every other.
        if (const int set = useCharset("IRA"))
            return set;
        const QByteArray context =
            "AT+CGDCONT=1,\"" + profile.pdpType.toLatin1() + "\",\"" + profile.apn.toLatin1() + '"';
        if (const int set = at(context).result())
            return set;
    }
    if (dialCancelRequested())
        return DEV_ERR_CANCELLED;
    return dialler().connect({m_options.modemPort, number, profile});
}
