#include "DialProfile.h"

#include <QSettings>

namespace {

QString valueAnyCase(const QSettings& settings, const QString& key)
{
    const QStringList keys = settings.childKeys();
    for (const QString& candidate : keys) {
        if (candidate.compare(key, Qt::CaseInsensitive) == 0)
            return settings.value(candidate).toString();
    }
    return {};
}

} // namespace

DialProfile readDefaultProfile(const QString& profileFile, AutoApnChoice* autoApn)
{
    QSettings settings(profileFile, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    QString chosen = groups.value(0);
    for (const QString& group : groups) {
        settings.beginGroup(group);
        const bool isDefault = valueAnyCase(settings, QStringLiteral("default")) == QLatin1String("1");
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
    profile.user = valueAnyCase(settings, QStringLiteral("user"));
    profile.password = valueAnyCase(settings, QStringLiteral("password"));
    profile.authType = valueAnyCase(settings, QStringLiteral("authType")).toInt();
    // With automatic APN the card's stored context is kept; otherwise the profile's own APN is set.
    const bool automatic = valueAnyCase(settings, QStringLiteral("autoApn")) == QLatin1String("1");
    if (!automatic)
        profile.apn = valueAnyCase(settings, QStringLiteral("apn"));
    if (autoApn)
        *autoApn = {automatic, automatic ? valueAnyCase(settings, QStringLiteral("apn")) : QString()};
    settings.endGroup();
    return profile;
}
