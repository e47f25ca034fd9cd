#include "ApnDatabase.h"
#include "AtReplies.h"
#include "CardSession.h"
#include "DialProfile.h"
#include "Dialler.h"
#include "Log.h"
#include "PppDialler.h"

// An automatic APN comes from the provider database for the SIM's operator (its IMSI, else the registered
// network): the one the user chose when it is still listed, else the first, with the user name and password
// the database gives for it (an operator's APN takes its own login, or none). When the operator is not
// listed, the card's own stored context is used, with no login.
void CardSession::lookUpApn(DialProfile& profile, const QString& preferred)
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

namespace {

// The dialler's view of a profile. An automatic APN starts empty: the look-up gives the APN and its login, or
// leaves the card's own stored context, with no login; the profile's own login belongs to a fixed APN.
DialProfile dialProfileOf(const ConnectionProfile& profile)
{
    DialProfile dial{profile.name, profile.apn, profile.user, profile.password, profile.authType, profile.pdpType};
    if (profile.autoApn)
        dial.apn = dial.user = dial.password = QString();
    return dial;
}

} // namespace

// The card's side of a connection: the SIM must be unlocked and a fixed APN is set as context 1; then the
// dialler brings the link up on the modem port. Hanging up is the dialler's alone.
int CardSession::dial(const ConnectionProfile& connection, const QString& number)
{
    if (const int rc = start())
        return rc;
    PppDialler::clearCancel();
    if (!isDialString(number))
        return DEV_ERR_BAD_ARGUMENT;
    int rc = DEV_OK;
    const auto lock = simLock(&rc);
    if (!lock)
        return rc;
    if (*lock != SimLock::Ready)
        return simLockResult(*lock);
    DialProfile profile = dialProfileOf(connection);
    if (connection.autoApn)
        lookUpApn(profile, connection.apn);
    if (!PppDialler::validApn(profile.apn))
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
    if (PppDialler::cancelRequested())
        return DEV_ERR_CANCELLED;
    return dialler().connect(
        {m_options.modemPort, number, profile.apn, profile.user, profile.password, profile.authType, profile.pdpType});
}
