#include "DialProfile.h"

#include "d_setINI.h"

#include <QSettings>

namespace {

// "1" as a number, as the profile page reads the flags.
bool isOne(const QString& text)
{
    return text.trimmed().toInt() == 1;
}

} // namespace

DialProfile readDefaultProfile(const QString& profileFile, AutoApnChoice* autoApn)
{
    QSettings settings(profileFile, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    QString chosen = groups.value(0);
    for (const QString& group : groups) {
        settings.beginGroup(group);
        const bool isDefault = isOne(iniValueAnyCase(settings, QStringLiteral("default")));
        settings.endGroup();
        if (isDefault) {
            chosen = group;
            break;
        }
    }
    DialProfile profile;
    if (chosen.isEmpty())
        return profile;
    settings.beginGroup(chosen);
    profile.name = chosen;
    profile.authType = parseDialAuth(iniValueAnyCase(settings, QStringLiteral("authType")));
    profile.pdpType = parsePdpType(iniValueAnyCase(settings, QStringLiteral("ipType")));
    // With automatic APN the APN and its login come from the lookup (or the card's stored context);
    // otherwise the profile's own APN, user name and password are used.
    const bool automatic = isOne(iniValueAnyCase(settings, QStringLiteral("autoApn")));
    if (!automatic) {
        profile.apn = iniValueAnyCase(settings, QStringLiteral("apn"));
        profile.user = iniValueAnyCase(settings, QStringLiteral("user"));
        profile.password = iniValueAnyCase(settings, QStringLiteral("password"));
    }
    if (autoApn)
        *autoApn = {automatic, automatic ? iniValueAnyCase(settings, QStringLiteral("apn")) : QString()};
    settings.endGroup();
    return profile;
}
