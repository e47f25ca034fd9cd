/*
 * Reads and writes connection profiles kept as groups of an INI file, opening a new QSettings on
 * the file in each call instead of holding one. Reads go through profile(), which finds each key
 * in any letter case and turns the "1" flags and the auth and PDP fields into typed values.
 * profiles() and dialProfileName() build on profile(). Every write (save, remove, setDefault) ends
 * in finish(), which syncs the file, limits its permissions to its owner and turns the QSettings
 * status into lastError().
 */
#include "ProfileStore.h"

#include "AppSettings.h"
#include "d_setINI.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

bool isOne(const QString& text)
{
    // Only text whose trimmed integer value is 1 counts as set: " 1 " is true, while "0", "",
    // "yes" or "true" are false because toInt() gives 0 when it cannot parse.
    return text.trimmed().toInt() == 1;
}

// The text written for every set flag, which isOne() reads back as true.
const QString kOne = QStringLiteral("1");

} // namespace

ProfileStore::ProfileStore(const QString& fileName) : m_file(fileName) {}

QList<ConnectionProfile> ProfileStore::profiles() const
{
    QList<ConnectionProfile> list;
    if (!QFileInfo::exists(m_file))
        return list;
    QSettings settings(m_file, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    // Each group is read again through profile(), which opens the file anew, so a file with n
    // groups is opened n + 1 times.
    for (const QString& group : groups)
        list.append(profile(group));
    return list;
}

bool ProfileStore::contains(const QString& name) const
{
    // Group names are compared in their exact letter case, unlike the keys inside a group.
    return QFileInfo::exists(m_file) && QSettings(m_file, QSettings::IniFormat).childGroups().contains(name);
}

ConnectionProfile ProfileStore::profile(const QString& name) const
{
    QSettings settings(m_file, QSettings::IniFormat);
    // A name that is no group gives a profile with only its name set: every lookup is empty, so
    // both flags are false.
    settings.beginGroup(name);
    ConnectionProfile p;
    p.name = name;
    // Lookups ignore letter case because save() writes "passWord" and "autoApn" while these read
    // "password" and "autoapn".
    p.user = iniValueAnyCase(settings, QStringLiteral("user"));
    p.password = iniValueAnyCase(settings, QStringLiteral("password"));
    p.autoApn = isOne(iniValueAnyCase(settings, QStringLiteral("autoapn")));
    p.apn = iniValueAnyCase(settings, QStringLiteral("apn"));
    p.authType = parseDialAuth(iniValueAnyCase(settings, QStringLiteral("authType")));
    p.pdpType = parsePdpType(iniValueAnyCase(settings, QStringLiteral("ipType")));
    p.isDefault = isOne(iniValueAnyCase(settings, QStringLiteral("default")));
    settings.endGroup();
    return p;
}

QString ProfileStore::dialProfileName() const
{
    const QList<ConnectionProfile> list = profiles();
    for (const ConnectionProfile& p : list) {
        if (p.isDefault)
            return p.name;
    }
    // With no profile marked default the first group is used; with several marked, the first of
    // them in file order.
    return list.isEmpty() ? QString() : list.first().name;
}

bool ProfileStore::save(const ConnectionProfile& profile, const QString& replacing)
{
    // The file is created before QSettings touches it; if that fails, lastError() is set and
    // nothing is written.
    if (!QFileInfo::exists(m_file) && !createPrivateFile(m_file)) {
        m_error = QStringLiteral("cannot create %1").arg(m_file);
        return false;
    }
    QSettings settings(m_file, QSettings::IniFormat);
    bool isDefault = profile.isDefault;
    if (!replacing.isEmpty() && settings.childGroups().contains(replacing)) {
        // The replaced group's flag is read before the group is removed, so renaming the default
        // profile keeps it the default even when the new data comes unmarked.
        isDefault = isDefault || this->profile(replacing).isDefault;
        settings.remove(replacing);
    }
    settings.remove(profile.name); // keys of another spelling ("password") would linger beside the new ones
    settings.beginGroup(profile.name);
    const QString empty;
    settings.setValue(QStringLiteral("ProfileName"), profile.name);
    settings.setValue(QStringLiteral("plmn"), QStringLiteral("0000"));
    settings.setValue(QStringLiteral("user"), profile.user);
    settings.setValue(QStringLiteral("passWord"), profile.password);
    settings.setValue(QStringLiteral("autoApn"), profile.autoApn ? kOne : QStringLiteral("0"));
    settings.setValue(QStringLiteral("apn"), profile.apn);
    // The number goes through text and back through parseDialAuth, so the stored value is the
    // parser's reading of the profile's value, not the raw enum.
    settings.setValue(QStringLiteral("authType"), QString::number(parseDialAuth(QString::number(profile.authType))));
    settings.setValue(QStringLiteral("default"), isDefault ? kOne : QStringLiteral("0"));
    settings.setValue(QStringLiteral("autoIp"), kOne);
    settings.setValue(QStringLiteral("autoDns"), kOne);
    settings.setValue(QStringLiteral("autoWins"), kOne);
    // The static address, DNS and WINS keys are written empty, to match the auto flags set to 1
    // above.
    for (const char* key : {"ip", "dns", "dnsSalt", "wins", "winSalt"})
        settings.setValue(QLatin1String(key), empty);
    settings.setValue(QStringLiteral("ipType"), parsePdpType(profile.pdpType));
    settings.endGroup();
    // The new group and the removal of the replaced one reach the disk together, in the single
    // sync inside finish().
    return finish(settings);
}

bool ProfileStore::remove(const QString& name)
{
    if (!QFileInfo::exists(m_file))
        return true;
    QSettings settings(m_file, QSettings::IniFormat);
    // Removing a name that is no group still syncs and succeeds; a missing file counts as already
    // removed.
    settings.remove(name);
    return finish(settings);
}

bool ProfileStore::setDefault(const QString& name)
{
    QSettings settings(m_file, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    for (const QString& group : groups) {
        settings.beginGroup(group);
        // One spelling of the key: a hand-edited "Default" beside "default" would keep the old value.
        const QStringList keys = settings.childKeys();
        for (const QString& key : keys) {
            if (key.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
                settings.remove(key);
        }
        // A name that matches no group leaves every profile marked "0".
        settings.setValue(QStringLiteral("default"), group == name ? kOne : QStringLiteral("0"));
        settings.endGroup();
    }
    return finish(settings);
}

// QSettings writes through a temporary file and a rename, so a failed write leaves the old file whole.
bool ProfileStore::finish(QSettings& settings)
{
    // sync() comes before the permission change so the file exists with its final contents, and
    // status() is read afterwards because sync() sets it.
    settings.sync();
    QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (settings.status() != QSettings::NoError) {
        m_error = settings.status() == QSettings::AccessError ? QStringLiteral("access denied")
                                                              : QStringLiteral("format error");
        return false;
    }
    // A successful write clears the message of an earlier failure.
    m_error.clear();
    return true;
}
