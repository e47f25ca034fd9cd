#include "DataDir.h"
#include "DataDirPlatform.h"

#include <QDir>

#include <shlobj.h>
#include <windows.h>

namespace {

QString roamingAppData()
{
    // %APPDATA% is the same known folder as the session gives it to every process; a parent that sets it
    // otherwise (a portable launcher, a test) means the program's files to go there.
    const QString fromEnvironment = qEnvironmentVariable("APPDATA");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::fromNativeSeparators(fromEnvironment);
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

} // namespace

QString defaultDataDirectory()
{
    const QString appData = roamingAppData();
    // A profile without a roaming folder (a service account): the home folder, as Qt's own fallback does.
    return (appData.isEmpty() ? QDir::homePath() : appData) + QStringLiteral("/cardsuite");
}

// The folders of a user's profile carry an access list that admits the user, SYSTEM and the administrators
// only, and what is made in them inherits it: a data folder under %APPDATA% and its files are closed to other
// users from the start. A folder chosen with $CARDSUITE_HOME keeps the access list its owner gave it, which
// may share it on purpose, so nothing is changed here.
void closeDataFolderToOthers(const QString&) {}

// Windows has no per-user runtime folder; the one-instance lock is a named kernel object of the session
// (SingleInstance), and the caller's fallback (in the user's profile) is the user's own by its access list.
QString privateRuntimeFolder(const QString& fallback)
{
    return fallback;
}
