#include "AppSettings.h"
#include "CardSession.h"
#include "Dialler.h"
#include "d_setINI.h"

#include <QFile>
#include <QSettings>

namespace {

struct DialProfile {
    QString apn; // empty when the APN is chosen automatically
    QString user;
    QString password;
};

// The default connection profile of Profile.ini (the first one when none is marked); keys are matched
// without regard to case, as the file is written with "passWord" and "autoApn" and read otherwise.
DialProfile defaultProfile()
{
    const QString file = QString::fromLatin1(ProfileFile);
    if (!QFile::exists(file))
        return {};
    const QStringList groups = QSettings(file, QSettings::IniFormat).childGroups();
    if (groups.isEmpty())
        return {};
    const d_setINI ini(file);
    QString chosen = groups.first();
    for (const QString& group : groups) {
        if (iniInt(ini.readValue(group, QStringLiteral("default"))) == 1) {
            chosen = group;
            break;
        }
    }
    const bool autoApn = iniInt(ini.readValue(chosen, QStringLiteral("autoApn"))) == 1;
    return {autoApn ? QString() : ini.readValue(chosen, QStringLiteral("apn")).trimmed(),
            ini.readValue(chosen, QStringLiteral("user")), ini.readValue(chosen, QStringLiteral("password"))};
}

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
    const DialProfile profile = defaultProfile();
    if (!isApn(profile.apn))
        return DEV_ERR_BAD_ARGUMENT;
    if (!profile.apn.isEmpty()) {
        if (const int set = at("AT+CGDCONT=1,\"IP\",\"" + profile.apn.toLatin1() + '"').result())
            return set;
    }
    return dialler().connect({m_options.modemPort, number, profile.apn, profile.user, profile.password});
}
